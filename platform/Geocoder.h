#pragma once
// Forward geocoding of an address (a ZIP code) and reverse geocoding of a
// position over HTTP, against the geocoding address of the settings.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

#include "platform/LocationManager.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace halvery {

struct Placemark {
  GeoCoordinate location;
  QString locality;            // city
  QString administrativeArea;  // state
  QString postalCode;
  QString isoCountryCode;  // "US"
  QString country;         // "United States"

  // The placemark's address by the platform's keys ("City", "State", "ZIP",
  // "Country", "CountryCode"); a key is present only when its text is not empty.
  QMap<QString, QString> addressDictionary() const;
};

class Geocoder : public QObject {
  Q_OBJECT
 public:
  // Placemarks (maybe none) or a readable error.
  using Completion = std::function<void(const QList<Placemark>& placemarks, const QString& error)>;

  // `network` may be shared; without one the geocoder makes its own.
  explicit Geocoder(QUrl serviceURL, QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);

  // Each call is a lookup of its own; the completion runs on the main thread,
  // and not at all once `context` (when given) is gone.
  void geocodeAddressString(const QString& address, QObject* context, Completion completion);
  void reverseGeocodeLocation(const GeoCoordinate& location, QObject* context, Completion completion);

  QUrl serviceURL() const { return serviceURL_; }

  // The placemarks of a service reply body; `error` is set when it cannot be read.
  static QList<Placemark> parseReply(const QByteArray& body, QString* error);

 private:
  void lookUp(const QString& name, const QString& value, QObject* context, Completion completion);

  QUrl serviceURL_;
  QNetworkAccessManager* network_;
};

}  // namespace halvery
