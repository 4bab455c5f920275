#pragma once
// The system browser for tests of a sign-in through a web page: it takes the
// addresses the app asks to open (it is the URL handler of http while it
// lives) and, when told to, follows one with a network client as a person
// would, picking the demo account on the development LinkedIn page, through
// the redirects to the app's loopback listener.

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class BrowserStandIn : public QObject {
  Q_OBJECT

 public:
  // With `followAtOnce`, each opened address is followed as `account` right away.
  explicit BrowserStandIn(QString account = {}, bool followAtOnce = true);
  ~BrowserStandIn() override;

  // Follows `url` as the account; the last address reached (the app's
  // listener, after the redirect) lands in `reached`.
  void follow(const QUrl& url, const QString& account);
  // Sends the app's listener an answer of our own making.
  void visit(const QUrl& url);

  QList<QUrl> opened;
  QList<QUrl> reached;
  int pending = 0;

 public slots:
  void openUrl(const QUrl& url);

 private:
  QString m_account;
  bool m_followAtOnce;
  QNetworkAccessManager m_network;
};
