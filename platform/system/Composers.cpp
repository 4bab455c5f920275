#include "platform/system/Composers.h"

#include <QDesktopServices>

namespace halvery {

namespace {

// Everything but the unreserved characters encoded, so "&", "+", "=" and "#"
// in a text never end or change a parameter.
QString encoded(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString query(const QList<QPair<QString, QString>>& items) {
  QStringList pairs;
  for (const auto& [name, value] : items) pairs << name + u'=' + encoded(value);
  return pairs.join(u'&');
}

}  // namespace

bool openURL(const QUrl& url) {
  return url.isValid() && QDesktopServices::openUrl(url);
}

QUrl MailComposer::mailtoURL() const {
  QStringList recipients;
  for (const QString& recipient : m_recipients)
    recipients << QString::fromLatin1(QUrl::toPercentEncoding(recipient.trimmed(), "@"));
  QList<QPair<QString, QString>> items;
  if (!m_subject.isEmpty()) items.append({QStringLiteral("subject"), m_subject});
  if (!m_body.isEmpty()) {
    QString body = m_body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    items.append({QStringLiteral("body"), body.replace(u'\n', QStringLiteral("\r\n"))});
  }
  QString address = QStringLiteral("mailto:") + recipients.join(u',');
  if (!items.isEmpty()) address += u'?' + query(items);
  return QUrl(address, QUrl::StrictMode);
}

QUrl ShareSheet::shareURL() const {
  const QString link = m_url.toString(QUrl::FullyEncoded);
  if (m_service == ServiceType::Facebook) {
    return QUrl(QStringLiteral("https://www.facebook.com/sharer/sharer.php?") +
                    query({{QStringLiteral("u"), link}, {QStringLiteral("quote"), m_text}}),
                QUrl::StrictMode);
  }
  return QUrl(QStringLiteral("https://twitter.com/intent/tweet?") +
                  query({{QStringLiteral("text"), m_text}, {QStringLiteral("url"), link}}),
              QUrl::StrictMode);
}

}  // namespace halvery
