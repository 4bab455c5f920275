/*
 * Stands in for the system browser. While it lives, every http address the app opens through
 * QDesktopServices reaches openUrl and is recorded, then, if set, fetched with the account added
 * as a query item. Each fetch raises pending, and its finished handler records the final URL and
 * lowers pending, so zero means every fetch has ended.
 */
#include "BrowserStandIn.h"

#include <QDesktopServices>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

BrowserStandIn::BrowserStandIn(QString account, bool followAtOnce)
    : m_account(std::move(account)), m_followAtOnce(followAtOnce) {
  QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

BrowserStandIn::~BrowserStandIn() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void BrowserStandIn::openUrl(const QUrl& url) {
  opened.append(url);
  if (m_followAtOnce) follow(url, m_account);
}

void BrowserStandIn::follow(const QUrl& url, const QString& account) {
  QUrl withAccount = url;
  QUrlQuery query(url);
  query.addQueryItem(QStringLiteral("account"), account);
  withAccount.setQuery(query);
  visit(withAccount);
}

void BrowserStandIn::visit(const QUrl& url) {
  ++pending;
  QNetworkReply* reply = m_network.get(QNetworkRequest(url));
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reached.append(reply->url());
    --pending;
    reply->deleteLater();
  });
}
