#pragma once
// A position source of the system's kind that answers only when the test says:
// by itself it never answers, as the sources of most desktops do.

#include <QDateTime>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

namespace halvery_test {

class ScriptedPositionSource : public QGeoPositionInfoSource {
 public:
  explicit ScriptedPositionSource(QObject* parent = nullptr) : QGeoPositionInfoSource(parent) {}

  QGeoPositionInfo lastKnownPosition(bool = false) const override { return m_last; }
  PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
  int minimumUpdateInterval() const override { return 0; }
  Error error() const override { return m_error; }
  void startUpdates() override { running = true; }
  void stopUpdates() override { running = false; }
  void requestUpdate(int) override {}

  void givePosition(double latitude, double longitude) {
    m_last = QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc());
    emit positionUpdated(m_last);
  }
  void fail(Error error) {
    m_error = error;
    emit errorOccurred(error);
  }

  bool running = false;  // asked for updates and not told to stop

 private:
  QGeoPositionInfo m_last;
  Error m_error = NoError;
};

}  // namespace halvery_test
