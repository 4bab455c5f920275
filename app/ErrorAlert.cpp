/*
 * Builds the shared error alert from a list, one text or a failed request; each shows the alert
 * and returns it without waiting.
 */
#include "app/ErrorAlert.h"

#include "app/requests/HVRequest.h"
#include "platform/system/Log.h"
#include "platform/widgets/AlertView.h"

QString joinedErrorMessage(const QStringList& errors) {
  // An empty list gives an empty message, and a list of one has no separator.
  return errors.join(QLatin1Char('\r'));
}

halvery::AlertView* displayErrors(const QStringList& errors) {
  auto* alert = new halvery::AlertView(QStringLiteral("The Following Errors Occurred"),
                                       joinedErrorMessage(errors), nullptr, QStringLiteral("OK"), {});
  alert->show();
  return alert;
}

halvery::AlertView* displayErrors(const QString& error) {
  qCWarning(halvery::lcApp).noquote()
      << QStringLiteral("displayErrors: recieved string instead of array in %1-->%2")
             .arg(QStringLiteral("Extensions"))
             .arg(20);
  // The warning is logged before the list of one is shown.
  return displayErrors(QStringList{error});
}

halvery::AlertView* displayErrors(const HVRequestError& error) {
  // An ended session gives null with nothing shown; any other failure shows its texts, an empty
  // list included.
  if (error.failure == HVFailure::SessionEnded) return nullptr;
  return displayErrors(error.texts);
}
