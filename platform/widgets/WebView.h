#pragma once
// A web view that shows one page and tells its delegate how the page's loads
// end. Pages load without local cache and keep nothing on disk.

#include <QUrl>
#include <QWidget>

#include "platform/system/WeakDelegate.h"

class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace halvery {

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual void webViewDidFinishLoad(WebView* webView) = 0;
  // A page that could not be loaded: no answer, a network error or a timeout.
  // A load stopped by a newer one is no failure.
  virtual void webViewDidFailLoadWithError(WebView* webView, const QString& error) = 0;
};

class WebView : public QWidget {
  Q_OBJECT

 public:
  explicit WebView(QWidget* parent = nullptr);
  ~WebView() override;

  // A QObject delegate is held weakly.
  void setDelegate(WebViewDelegate* delegate) { m_delegate.set(delegate); }

  // Loads `url`; a load that makes no progress for `timeoutMs` fails. An
  // invalid address fails at once (reported from the event loop).
  void loadRequest(const QUrl& url, int timeoutMs);
  void stopLoading();
  bool isLoading() const { return m_loading; }
  QUrl url() const;
  // The page's title once it has one.
  QString title() const;

 signals:
  void loadFinished();
  void loadFailed(const QString& error);

 private:
  void fail(const QString& error);
  void finish();

  WeakDelegate<WebViewDelegate> m_delegate;
  QWebEngineProfile* m_profile = nullptr;
  QWebEnginePage* m_page = nullptr;
  QWebEngineView* m_view = nullptr;
  QTimer* m_timeout = nullptr;
  bool m_loading = false;
};

}  // namespace halvery
