/*
 * Thin wrappers over QUrl::toPercentEncoding that build encoded texts and "name=value&name=value"
 * form strings from pairs.
 */
#include "platform/system/PercentEncoding.h"

#include <QUrl>

namespace halvery {

QString percentEncoded(const QString& text, const QByteArray& keep) {
  // The encoded bytes are all ASCII, so reading them as Latin-1 loses nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

QString formEncoded(const QList<QPair<QString, QString>>& pairs) {
  QString out;
  for (const auto& [name, value] : pairs) {
    if (!out.isEmpty()) out += u'&';
    out += percentEncoded(name) + u'=' + percentEncoded(value);
  }
  return out;
}

}  // namespace halvery
