/*
 * Answers geocoding requests from a PlaceSource, by default a shared PostalPlaceSource built on
 * the ZIP code directory. The two public lookups each wrap their query in a function and pass it
 * to answer, which queues it on the geocoder. The queued call runs the query and hands its
 * placemarks to the completion with an empty error, unless a context was given and has since been
 * destroyed. PostalPlaceSource turns a directory entry into a Placemark through placemarkOf, which
 * picks the country from the state code.
 */
#include "platform/maps/Geocoder.h"

#include <QPointer>
#include <QRegularExpression>

#include "platform/maps/GeoData.h"

namespace halvery {

QMap<QString, QString> Placemark::addressDictionary() const {
  QMap<QString, QString> address;
  // Empty values are skipped, so a field with no text adds no key at all.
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

// ----- PostalPlaceSource

namespace {

// ZIP codes of the territories and freely associated states belong to their
// own countries; all others to the United States.
Placemark placemarkOf(const PostalDirectory::Entry& entry) {
  struct Country {
    const char* state;
    const char* iso;
    const char* name;
  };
  static const Country others[] = {
      {"PR", "PR", "Puerto Rico"},
      {"VI", "VI", "U.S. Virgin Islands"},
      {"GU", "GU", "Guam"},
      {"AS", "AS", "American Samoa"},
      {"MP", "MP", "Northern Mariana Islands"},
      {"FM", "FM", "Micronesia"},
      {"MH", "MH", "Marshall Islands"},
      {"PW", "PW", "Palau"},
  };
  Placemark placemark;
  placemark.location = entry.position;
  placemark.locality = entry.city;
  placemark.administrativeArea = entry.state;
  placemark.postalCode = entry.zip;
  placemark.isoCountryCode = QStringLiteral("US");
  placemark.country = QStringLiteral("United States");
  // The state codes in the table are distinct, so at most one row replaces the United States
  // defaults set above.
  for (const Country& other : others) {
    if (entry.state == QLatin1StringView(other.state)) {
      placemark.isoCountryCode = QString::fromLatin1(other.iso);
      placemark.country = QString::fromLatin1(other.name);
    }
  }
  return placemark;
}

}  // namespace

QList<Placemark> PostalPlaceSource::placemarksForAddress(const QString& address) const {
  // For example, " 12345-6789 " is trimmed, matches, and looks up "12345"; the four-digit suffix
  // is ignored. "1234" or "12345-67" return no placemarks.
  static const QRegularExpression zipShape(QStringLiteral("^(\\d{5})(-\\d{4})?$"));
  const QRegularExpressionMatch match = zipShape.match(address.trimmed());
  if (!match.hasMatch()) return {};
  const auto entry = PostalDirectory::builtIn().entryForZIP(match.capturedView(1));
  if (!entry) return {};
  return {placemarkOf(*entry)};
}

QList<Placemark> PostalPlaceSource::placemarksForLocation(const GeoCoordinate& location) const {
  const auto entry = PostalDirectory::builtIn().nearestEntry(location);
  if (!entry) return {};
  return {placemarkOf(*entry)};
}

// ----- Geocoder

Geocoder::Geocoder(const PlaceSource* source, QObject* parent) : QObject(parent), m_source(source) {
  if (!m_source) {
    // A function-local static shared by every geocoder built without a source; it lives until the
    // program exits, so the stored pointer stays usable.
    static const PostalPlaceSource builtIn;
    m_source = &builtIn;
  }
}

void Geocoder::geocodeAddressString(const QString& address, QObject* context, Completion completion) {
  answer([source = m_source, address] { return source->placemarksForAddress(address); }, context,
         std::move(completion));
}

void Geocoder::reverseGeocodeLocation(const GeoCoordinate& location, QObject* context,
                                      Completion completion) {
  answer([source = m_source, location] { return source->placemarksForLocation(location); }, context,
         std::move(completion));
}

void Geocoder::answer(std::function<QList<Placemark>()> lookUp, QObject* context, Completion completion) {
  // Later, as the platform's geocoder answers: callers may rely on returning first.
  QPointer<QObject> guard(context);
  // A null QPointer alone cannot tell "no context given" from "context destroyed", so whether one
  // was given is captured separately.
  const bool hasContext = context != nullptr;
  QMetaObject::invokeMethod(
      this,
      [guard, hasContext, lookUp = std::move(lookUp), completion = std::move(completion)] {
        // The lookup runs only here, so a call whose context is gone skips the lookup as well as
        // the completion.
        if (hasContext && !guard) return;
        completion(lookUp(), QString());
      },
      Qt::QueuedConnection);
}

}  // namespace halvery
