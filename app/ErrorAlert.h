#pragma once
// The error alert every screen opens when a request or a form fails.

#include <QString>
#include <QStringList>

struct HVRequestError;

namespace halvery {
class AlertView;
}

// The messages, each separated from the one before by "\r".
QString joinedErrorMessage(const QStringList& errors);
// Opens the alert "The Following Errors Occurred" with the joined messages and "OK"
// (an empty list gives an empty message); returns at once.
halvery::AlertView* displayErrors(const QStringList& errors);
// A single text is shown as a list of one (and logged as the caller's slip).
halvery::AlertView* displayErrors(const QString& error);
// A failed request's texts; none for a session the backend has ended, which the
// session says once for every request (null then).
halvery::AlertView* displayErrors(const HVRequestError& error);
