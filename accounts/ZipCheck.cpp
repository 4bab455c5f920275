/*
 * Asks the geocoder about the typed ZIP and turns its answer into one problem text for the
 * completion, empty when the ZIP passes.
 */
#include "accounts/ZipCheck.h"

#include "platform/maps/Geocoder.h"

namespace accounts {

void checkZipCode(halvery::Geocoder* geocoder, const QString& zip, QObject* context,
                  std::function<void(const QString& problem)> completion) {
  // Without a geocoder the completion runs at once, before checkZipCode returns.
  if (!geocoder) {
    completion(QString());
    return;
  }
  geocoder->geocodeAddressString(zip, context,
                                 [completion = std::move(completion)](
                                     const QList<halvery::Placemark>& placemarks, const QString& error) {
                                   // The geocoder's error is shown only when it also found
                                   // nothing; any placemark makes the ZIP pass even beside an
                                   // error, and no placemarks with no error gives the unknown-ZIP
                                   // message.
                                   if (!error.isEmpty() && placemarks.isEmpty()) {
                                     completion(error);
                                   } else {
                                     completion(placemarks.isEmpty() ? kUnknownZipMessage : QString());
                                   }
                                 });
}

}  // namespace accounts
