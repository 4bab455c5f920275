#pragma once
// Whether a typed ZIP code names a place, asked of the geocoder before a form
// that holds one is sent, so that an account is never placed nowhere.

#include <QString>

#include <functional>

class QObject;

namespace halvery {
class Geocoder;
}

namespace accounts {

inline const QString kUnknownZipMessage = QStringLiteral("Please enter a valid ZIP");

// `completion` gets an empty text when the ZIP names a place, else the message
// to show (the geocoder's own when it could not be asked). Without a geocoder
// every ZIP passes. The completion does not run once `context` is gone.
void checkZipCode(halvery::Geocoder* geocoder, const QString& zip, QObject* context,
                  std::function<void(const QString& problem)> completion);

}  // namespace accounts
