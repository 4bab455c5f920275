#pragma once
// Stands in for the desktop's browser and mail client: while it lives, the
// addresses QDesktopServices::openUrl is given for its schemes are recorded
// instead of opened. Schemes it does not take go to the platform, which has
// no program for them on the offscreen platform of the tests.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace halvery_test {

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  explicit UrlRecorder(const QStringList& schemes) : m_schemes(schemes) {
    for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlRecorder() override {
    for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url); }

  std::vector<QUrl> opened;

 private:
  QStringList m_schemes;
};

}  // namespace halvery_test
