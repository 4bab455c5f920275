#pragma once
// What every area of the session stands on: the session it belongs to (for
// the signed-in user and the other areas, through the session's own
// operations) and the context it takes its services from. Areas are made and
// owned by the session only.

#include <QObject>
#include <QString>
#include <QStringList>

class HVContext;
class HVLoginModel;

class HVSessionArea : public QObject {
 public:
  HVSessionArea(HVLoginModel& session, HVContext& context) : m_session(session), m_context(context) {}

 protected:
  // A request parameter's decimal: six places.
  static QString decimal(double value) { return QString::asprintf("%f", value); }
  // The log form of an error list: the texts joined, never a request.
  static QString errorText(const QStringList& errors) {
    return QStringLiteral("(%1)").arg(errors.join(QStringLiteral(", ")));
  }

  HVLoginModel& m_session;
  HVContext& m_context;
};
