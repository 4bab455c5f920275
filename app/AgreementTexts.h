#pragma once
// The two agreement templates (confidentiality and consulting), filled in and
// made ready to show.

#include <QString>
#include <QStringList>

// Puts the values into the "%@" placeholders in text order, literally.
QString fillPlaceholders(const QString& text, const QStringList& values);
QString ndaStringWithSender(const QString& sender, const QString& receiver);
QString icaStringWithCreationDate(const QString& creationDate, const QString& company,
                                  const QString& consultant, const QString& scope, const QString& amount,
                                  const QString& dueDate, const QString& numberOfDaysToAccept);
// A filled agreement as a text view shows it: a line at each "\r", and the tab
// that follows some section numbers set as the blank that follows the others
// (a text view would stretch it to its next tab stop).
QString agreementTextForDisplay(const QString& agreement);
