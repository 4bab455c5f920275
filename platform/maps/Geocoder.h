#pragma once
// Forward geocoding of an address (a US ZIP code) and reverse geocoding of a
// position, answered on the device from the built-in ZIP code directory.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

#include "platform/maps/GeoCoordinate.h"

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

// Where a geocoder finds its places.
class PlaceSource {
 public:
  virtual ~PlaceSource() = default;
  virtual QList<Placemark> placemarksForAddress(const QString& address) const = 0;
  virtual QList<Placemark> placemarksForLocation(const GeoCoordinate& location) const = 0;
};

// Every US ZIP code with its place and state (and the territories' codes with
// their own countries); a position in the United States answers its nearest
// ZIP code's place. Places elsewhere find nothing.
class PostalPlaceSource : public PlaceSource {
 public:
  // An address is a ZIP code of five digits, maybe followed by "-" and four more.
  QList<Placemark> placemarksForAddress(const QString& address) const override;
  QList<Placemark> placemarksForLocation(const GeoCoordinate& location) const override;
};

class Geocoder : public QObject {
  Q_OBJECT
 public:
  // Placemarks (maybe none) or a readable error.
  using Completion = std::function<void(const QList<Placemark>& placemarks, const QString& error)>;

  // Without a source the geocoder answers from the built-in ZIP code directory.
  explicit Geocoder(const PlaceSource* source = nullptr, QObject* parent = nullptr);

  // Each call is a lookup of its own; the completion runs later on the main
  // thread, and not at all once `context` (when given) is gone.
  void geocodeAddressString(const QString& address, QObject* context, Completion completion);
  void reverseGeocodeLocation(const GeoCoordinate& location, QObject* context, Completion completion);

 private:
  void answer(std::function<QList<Placemark>()> lookUp, QObject* context, Completion completion);

  const PlaceSource* m_source;
};

}  // namespace halvery
