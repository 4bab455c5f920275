/*
 * Looks up places over HTTP with one GET per request to the service URL, carrying a single query
 * parameter, either an address or a "lat,lng" pair. The JSON reply's results array is turned into
 * Placemark values that go to the caller's completion. Forward and reverse lookups both pass
 * through lookUp. parseReply is static, so a reply body can be read without a network. The network
 * manager is either shared by the caller or created as this object's child.
 */
#include "platform/Geocoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace halvery {

QMap<QString, QString> Placemark::addressDictionary() const {
  QMap<QString, QString> address;
  // Empty fields are skipped, so a placemark with no postal code has no "ZIP" key at all.
  auto put = [&](const char* key, const QString& value) {
    if (!value.isEmpty()) address.insert(QString::fromLatin1(key), value);
  };
  put("City", locality);
  put("State", administrativeArea);
  put("ZIP", postalCode);
  put("Country", country);
  put("CountryCode", isoCountryCode);
  return address;
}

Geocoder::Geocoder(QUrl serviceURL, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), serviceURL_(std::move(serviceURL)), network_(network) {
  // Parented to the geocoder, so an own manager is deleted with it; a shared one is left to its
  // owner.
  if (!network_) network_ = new QNetworkAccessManager(this);
}

void Geocoder::geocodeAddressString(const QString& address, QObject* context, Completion completion) {
  lookUp(QStringLiteral("address"), address, context, std::move(completion));
}

void Geocoder::reverseGeocodeLocation(const GeoCoordinate& location, QObject* context,
                                      Completion completion) {
  // Example: 40.7128, -74.006 becomes "40.712800,-74.006000".
  const QString latlng =
      QString::asprintf("%f,%f", location.latitude, location.longitude);  // six places, never localized
  lookUp(QStringLiteral("latlng"), latlng, context, std::move(completion));
}

void Geocoder::lookUp(const QString& name, const QString& value, QObject* context, Completion completion) {
  QUrl url = serviceURL_;
  // setQuery replaces any query already in the service URL. The value is percent-encoded, so the
  // comma of a position is sent as %2C and spaces in an address survive.
  url.setQuery(name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)), QUrl::StrictMode);
  QNetworkRequest request(url);
  // A reply that exceeds 30 seconds finishes with a transport error and takes the unreachable path
  // below.
  request.setTransferTimeout(30000);
  QNetworkReply* reply = network_->get(request);
  QPointer<QObject> guard(context);
  // A null QPointer cannot tell "no context given" from "context destroyed"; this flag keeps the
  // first case running the completion.
  const bool hasContext = context != nullptr;
  connect(
      reply, &QNetworkReply::finished, this, [reply, guard, hasContext, completion = std::move(completion)] {
        // Queued before any return, so the reply is freed on every path.
        reply->deleteLater();
        if (hasContext && !guard) return;
        // Transport failures only; an HTTP error status still carries a JSON body.
        if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
          // Not Qt's text: it carries the address, and with it the place looked up.
          completion({}, QStringLiteral("The geocoding service could not be reached."));
          return;
        }
        QString error;
        const QList<Placemark> placemarks = parseReply(reply->readAll(), &error);
        completion(placemarks, error);
      });
}

QList<Placemark> Geocoder::parseReply(const QByteArray& body, QString* error) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
  // Invalid JSON or a top level that is not an object gives no placemarks and an error.
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error) *error = QStringLiteral("The geocoding reply could not be read.");
    return {};
  }
  QList<Placemark> placemarks;
  // A missing or non-array "results" reads as an empty array, giving no placemarks and no error.
  for (const QJsonValue& value : doc.object().value(QStringLiteral("results")).toArray()) {
    const QJsonObject o = value.toObject();
    Placemark p;
    // Missing coordinates read as 0.0.
    p.location = {o.value(QStringLiteral("latitude")).toDouble(),
                  o.value(QStringLiteral("longitude")).toDouble()};
    p.locality = o.value(QStringLiteral("locality")).toString();
    p.administrativeArea = o.value(QStringLiteral("administrative_area")).toString();
    p.postalCode = o.value(QStringLiteral("postal_code")).toString();
    p.isoCountryCode = o.value(QStringLiteral("iso_country_code")).toString();
    p.country = o.value(QStringLiteral("country")).toString();
    placemarks.append(p);
  }
  if (error) error->clear();
  return placemarks;
}

}  // namespace halvery
