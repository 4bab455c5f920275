/*
 * Keeps the signed-in user's place, taken either from the device's position or from the ZIP code,
 * and saves it to the backend. updateUserLocation picks the mode and starts either position
 * updates or a ZIP lookup. Positions are reverse-geocoded and ZIP codes geocoded; only a placemark
 * in the United States with a city and a state is written. Two counters, m_modeChoices and
 * m_positions, let each geocoder answer check that no newer choice or position has replaced it.
 * writeLocationData sets the user's fields, sends them, and tells the delegate once the backend
 * has saved them.
 */
#include "app/session/HVSessionLocation.h"

#include <QPointer>

#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVUser.h"
#include "app/requests/HVAccountRequests.h"
#include "platform/maps/Geocoder.h"
#include "platform/maps/LocationManager.h"
#include "platform/system/Log.h"

namespace {

const QString kCurrentLocation = QStringLiteral("current_location");
const QString kAddress = QStringLiteral("address");

}  // namespace

void HVSessionLocation::forget(const HVSessionListener* listener) {
  if (m_delegate && static_cast<const HVSessionListener*>(m_delegate) == listener) m_delegate = nullptr;
}

// The context's manager is configured and connected only the first time it is asked for; later
// calls just return it. A null manager is never configured.
halvery::LocationManager* HVSessionLocation::locationManager() {
  halvery::LocationManager* manager = m_context.locationManager;
  if (manager && !m_locationManagerReady) {
    m_locationManagerReady = true;
    manager->setDesiredAccuracy(halvery::LocationManager::kAccuracyNearestTenMeters);
    manager->setDistanceFilter(50.0);
    connect(manager, &halvery::LocationManager::didUpdateLocations, this,
            [this, manager](const QList<halvery::GeoCoordinate>& locations) {
              locationManagerDidUpdateLocations(manager, locations);
            });
    connect(manager, &halvery::LocationManager::didFailWithError, this,
            [this, manager](const QString& error) { locationManagerDidFailWithError(manager, error); });
  }
  return manager;
}

void HVSessionLocation::updateUserLocation(const std::shared_ptr<HVUser>& user, const QString& locationMode) {
  if (!user) return;
  QString mode = locationMode;
  // An empty mode falls back to the device's position when location use is authorized, and
  // otherwise to the address.
  if (mode.isEmpty()) {
    const bool authorized = m_context.locationManager && m_context.locationManager->authorizationStatus() ==
                                                             halvery::LocationManager::Authorized;
    mode = authorized ? kCurrentLocation : kAddress;
  }
  user->locationMode = mode;
  // Each call raises the counter, so a ZIP answer started under an earlier call sees a different
  // value and writes nothing.
  ++m_modeChoices;  // answers to earlier ZIP lookups no longer write
  if (mode == kCurrentLocation) {
    halvery::LocationManager* manager = locationManager();
    if (manager) manager->startUpdatingLocation();
    // A user without a place (the backend keeps one it could not place at 0, 0) is placed at its ZIP
    // code, unless a position is on its way: then that places it, or failing that the ZIP code.
    if (!user->hasPosition() &&
        (!manager || manager->authorizationStatus() != halvery::LocationManager::Authorized))
      geocodeZIPOfUser(user, true);
    return;
  }
  // Updates are stopped only if this area set up the manager and so may have started them.
  if (m_locationManagerReady && m_context.locationManager) m_context.locationManager->stopUpdatingLocation();
  geocodeZIPOfUser(user, false);
}

namespace {
// A place in the United States with a known city and state.
bool qualifies(const halvery::Placemark& placemark) {
  const auto address = placemark.addressDictionary();
  return placemark.isoCountryCode == u"US" && address.contains(QStringLiteral("City")) &&
         address.contains(QStringLiteral("State"));
}
}  // namespace

void HVSessionLocation::geocodeZIPOfUser(const std::shared_ptr<HVUser>& user, bool onlyWithoutPlace) {
  // No geocoder, or a blank ZIP code, means no lookup is sent.
  if (!m_context.geocoder || user->userZIP.trimmed().isEmpty()) return;  // nothing to look up
  // The counter value is taken now. Any later updateUserLocation call raises it, and this answer
  // is then ignored.
  const std::uint64_t choice = m_modeChoices;
  m_context.geocoder->geocodeAddressString(
      user->userZIP, this,
      [this, user, choice, onlyWithoutPlace](const QList<halvery::Placemark>& placemarks, const QString&) {
        if (choice != m_modeChoices) return;                  // a newer choice of place was made
        if (onlyWithoutPlace && user->hasPosition()) return;  // the device's position came first
        for (const halvery::Placemark& placemark : placemarks) {
          if (!qualifies(placemark)) continue;
          // Only the first qualifying placemark is written; with none, nothing changes.
          writeLocationData(placemark.location, placemark.addressDictionary(), user);
          return;
        }
      });
}

void HVSessionLocation::locationManagerDidUpdateLocations(halvery::LocationManager*,
                                                          const QList<halvery::GeoCoordinate>& locations) {
  const std::shared_ptr<HVUser>& me = m_session.loggedInUser();
  if (!m_session.loggedIn() || !me || me->locationMode != kCurrentLocation) return;
  if (locations.isEmpty() || !m_context.geocoder) return;
  // Only the newest position of the batch is looked up.
  const halvery::GeoCoordinate position = locations.last();
  // Each position gets a number, so an answer for an older position is ignored once a newer one
  // was sent.
  const std::uint64_t positionNumber = ++m_positions;
  m_context.geocoder->reverseGeocodeLocation(
      position, this,
      [this, position, positionNumber](const QList<halvery::Placemark>& placemarks, const QString&) {
        // A newer position, or a switch to the ZIP code or a sign-out meanwhile, makes it stale.
        const std::shared_ptr<HVUser> me = m_session.loggedInUser();
        if (positionNumber != m_positions || !m_session.loggedIn() || !me ||
            me->locationMode != kCurrentLocation) {
          return;
        }
        for (const halvery::Placemark& placemark : placemarks) {
          if (!qualifies(placemark)) continue;
          writeLocationData(position, placemark.addressDictionary(), me);
          return;
        }
        // A position outside the United States places nobody; one who has no place yet gets the ZIP code's.
        if (!me->hasPosition()) geocodeZIPOfUser(me, true);
      });
}

void HVSessionLocation::locationManagerDidFailWithError(halvery::LocationManager* manager,
                                                        const QString& error) {
  // Failures are only logged, with the manager's address printed through %p.
  qCWarning(halvery::lcLocation).noquote()
      << QStringLiteral("locationManager:%1 didFailWithError:%2")
             .arg(QString::asprintf("%p", static_cast<void*>(manager)), error);
}

void HVSessionLocation::writeLocationData(const halvery::GeoCoordinate& location,
                                          const QMap<QString, QString>& address,
                                          const std::shared_ptr<HVUser>& user) {
  if (!user) return;
  // The user's fields change before the request, so they hold the new place even if saving fails.
  user->userLatitude = location.latitude;
  user->userLongitude = location.longitude;
  user->userCity = address.value(QStringLiteral("City"));
  user->userState = address.value(QStringLiteral("State"));
  QPointer<HVSessionLocation> self(this);
  // decimal gives six places, e.g. a latitude of 40.7128 is sent as "40.712800".
  const HVUserSetDetails request{hvCredentialsOf(*user),
                                 {{QStringLiteral("latitude"), decimal(location.latitude)},
                                  {QStringLiteral("longitude"), decimal(location.longitude)},
                                  {QStringLiteral("location_mode"), user->locationMode},
                                  {QStringLiteral("user_city"), user->userCity},
                                  {QStringLiteral("state"), user->userState}}};
  m_context.handler->send(request, [self, user](const HVOutcome<HVSavedAccount>& outcome) {
    if (!self) return;
    if (!outcome) {
      qCWarning(halvery::lcLocation).noquote()
          << QStringLiteral("errors setting the location: %1").arg(errorText(outcome.errors()));
      return;
    }
    // The delegate hears of the change only after the backend has saved the details.
    if (self->m_delegate) self->m_delegate->locationChanged(user);
  });
}
