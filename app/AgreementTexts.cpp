/*
 * Loads each agreement template from resources once and fills its "%@" placeholders in order. The
 * display form turns the stored "\r" line breaks back into "\n".
 */
#include "app/AgreementTexts.h"

#include <QFile>

#include "platform/system/Log.h"

namespace {

// The texts are kept with "\n" for editing; the app's texts separate lines with "\r".
QString loadText(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(halvery::lcApp).noquote() << QStringLiteral("could not read %1").arg(resource);
    // A missing resource gives an empty template, so every agreement filled from it is empty too.
    return {};
  }
  QString text = QString::fromUtf8(file.readAll());
  // Only one trailing newline is dropped, so the filled text does not end in a stray "\r"; any
  // further ones stay and become "\r".
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return text;
}

}  // namespace

QString fillPlaceholders(const QString& text, const QStringList& values) {
  static const QString placeholder = QStringLiteral("%@");
  QString result;
  result.reserve(text.size() + 64);
  qsizetype from = 0;
  qsizetype next = 0;
  while (true) {
    // The search runs over the template, not the result, so a "%@" inside a filled value is never
    // replaced.
    const qsizetype at = text.indexOf(placeholder, from);
    if (at < 0) break;
    result += QStringView(text).mid(from, at - from);
    // Placeholders beyond the values become nothing, and values beyond the placeholders are
    // ignored: "%@ and %@" with {"A"} gives "A and ".
    if (next < values.size()) result += values.at(next);
    ++next;
    from = at + placeholder.size();
  }
  result += QStringView(text).mid(from);
  return result;
}

QString ndaStringWithSender(const QString& sender, const QString& receiver) {
  // The static keeps the first load for the whole process, an empty one from a failed read
  // included.
  static const QString text = loadText(QStringLiteral(":/texts/nda.txt"));
  return fillPlaceholders(text, {sender, receiver});
}

QString icaStringWithCreationDate(const QString& creationDate, const QString& company,
                                  const QString& consultant, const QString& scope, const QString& amount,
                                  const QString& dueDate, const QString& numberOfDaysToAccept) {
  static const QString text = loadText(QStringLiteral(":/texts/ica.txt"));
  return fillPlaceholders(text,
                          {creationDate, company, consultant, scope, amount, dueDate, numberOfDaysToAccept});
}

QString agreementTextForDisplay(const QString& agreement) {
  QString shown = agreement;
  // Every tab becomes one blank, wherever it stands.
  shown.replace(u'\r', u'\n').replace(u'\t', u' ');
  return shown;
}
