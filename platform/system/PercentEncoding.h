#pragma once
// Texts written into addresses and form bodies: every byte of their UTF-8 form
// but ASCII letters, digits and "-._~" as %XX, so that "&", "=", "+" and "#" in
// a text never end or change a parameter.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace halvery {

// `keep` names further bytes left as they are ("@" in a mail address).
QString percentEncoded(const QString& text, const QByteArray& keep = {});
// Each name and value encoded, joined with "=" and "&".
QString formEncoded(const QList<QPair<QString, QString>>& pairs);

}  // namespace halvery
