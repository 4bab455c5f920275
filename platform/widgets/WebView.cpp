#include "platform/widgets/WebView.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>

namespace halvery {

WebView::WebView(QWidget* parent) : QWidget(parent) {
  // A profile of its own, in memory only and without an HTTP cache: every
  // page comes fresh from the network and nothing of it stays behind.
  m_profile = new QWebEngineProfile(this);
  m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
  m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  m_page = new QWebEnginePage(m_profile, this);
  m_view = new QWebEngineView(this);
  m_view->setPage(m_page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);

  m_timeout = new QTimer(this);
  m_timeout->setSingleShot(true);
  connect(m_timeout, &QTimer::timeout, this, [this] {
    if (!m_loading) return;
    m_loading = false;
    m_page->triggerAction(QWebEnginePage::Stop);
    fail(QStringLiteral("The request timed out."));
  });
  // Any progress restarts the wait: only a load that stalls times out.
  connect(m_page, &QWebEnginePage::loadProgress, this, [this] {
    if (m_loading) m_timeout->start();
  });
  connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loading = true;
        m_timeout->start();
        return;
      case QWebEngineLoadingInfo::LoadSucceededStatus:
        finish();
        return;
      case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped by a newer load or by stopLoading: not a failure.
        m_loading = false;
        m_timeout->stop();
        return;
      case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    if (!m_loading) return;  // already reported (a timeout)
    // The server answered: its page shows, whatever its status code.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
      finish();
      return;
    }
    m_loading = false;
    m_timeout->stop();
    // Chromium's "aborted" is a load cancelled in favour of another one.
    constexpr int kAborted = -3;
    if (info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain && info.errorCode() == kAborted)
      return;
    fail(info.errorString().isEmpty() ? QStringLiteral("The page could not be loaded.") : info.errorString());
  });
}

WebView::~WebView() {
  // The page must go before its profile.
  m_timeout->stop();
  delete m_view;
  delete m_page;
}

void WebView::loadRequest(const QUrl& url, int timeoutMs) {
  m_timeout->setInterval(std::max(1, timeoutMs));
  if (!url.isValid() || url.scheme().isEmpty()) {
    QTimer::singleShot(0, this, [this] { fail(QStringLiteral("The address is not valid.")); });
    return;
  }
  m_loading = true;
  m_timeout->start();
  m_page->load(url);
}

void WebView::stopLoading() {
  m_loading = false;
  m_timeout->stop();
  m_page->triggerAction(QWebEnginePage::Stop);
}

QUrl WebView::url() const {
  return m_page->url();
}

QString WebView::title() const {
  return m_page->title();
}

void WebView::finish() {
  m_loading = false;
  m_timeout->stop();
  emit loadFinished();
  if (WebViewDelegate* delegate = m_delegate.get()) delegate->webViewDidFinishLoad(this);
}

void WebView::fail(const QString& error) {
  emit loadFailed(error);
  if (WebViewDelegate* delegate = m_delegate.get()) delegate->webViewDidFailLoadWithError(this, error);
}

}  // namespace halvery
