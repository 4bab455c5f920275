/*
 * Builds the addresses that hand a mail or a share to another desktop program and opens them. The
 * composers' present() calls openURL with the address built here, and every text in it is encoded
 * by PercentEncoding's helpers.
 */
#include "platform/system/Composers.h"

#include <QDesktopServices>

#include "platform/system/PercentEncoding.h"

namespace halvery {

bool openURL(const QUrl& url) {
  return url.isValid() && QDesktopServices::openUrl(url);
}

QUrl MailComposer::mailtoURL() const {
  QStringList recipients;
  // Each recipient is trimmed and percent-encoded except "@", so a comma inside one address cannot
  // split the list that is joined with "," below.
  for (const QString& recipient : m_recipients) recipients << percentEncoded(recipient.trimmed(), "@");
  QList<QPair<QString, QString>> items;
  if (!m_subject.isEmpty()) items.append({QStringLiteral("subject"), m_subject});
  if (!m_body.isEmpty()) {
    QString body = m_body;
    // Breaks become LF first, then each LF becomes CR LF, so "a\r\nb\rc" ends as "a\r\nb\r\nc"
    // with no doubled CR.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    items.append({QStringLiteral("body"), body.replace(u'\n', QStringLiteral("\r\n"))});
  }
  QString address = QStringLiteral("mailto:") + recipients.join(u',');
  // Without subject and body, the address is "mailto:" plus the recipients alone.
  if (!items.isEmpty()) address += u'?' + formEncoded(items);
  return QUrl(address, QUrl::StrictMode);
}

QUrl ShareSheet::shareURL() const {
  // Any service other than Facebook gets the Twitter address below.
  const QString link = m_url.toString(QUrl::FullyEncoded);
  if (m_service == ServiceType::Facebook) {
    return QUrl(QStringLiteral("https://www.facebook.com/sharer/sharer.php?") +
                    formEncoded({{QStringLiteral("u"), link}, {QStringLiteral("quote"), m_text}}),
                QUrl::StrictMode);
  }
  return QUrl(QStringLiteral("https://twitter.com/intent/tweet?") +
                  formEncoded({{QStringLiteral("text"), m_text}, {QStringLiteral("url"), link}}),
              QUrl::StrictMode);
}

}  // namespace halvery
