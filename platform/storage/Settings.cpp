/*
 * Builds the settings by taking each key from the first of three sources that has it: an
 * environment variable, the INI file, then a built-in default. load resolves the backend base URL
 * first and rebuilds the defaults from it, so every default service address follows a backend
 * moved by the file or the environment. The other keys are then read one by one. validate checks
 * only the backend address.
 */
#include "platform/storage/Settings.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace halvery {

namespace {

// For example, "map/key" becomes HALVERY_MAP_KEY.
QString envName(const QString& key) {
  QString name = key.toUpper();
  name.replace(u'/', u'_');
  return QStringLiteral("HALVERY_") + name;
}

// The value of `key`: the environment first, then the file, then `fallback`.
QString value(const QSettings* file, const QString& key, const QString& fallback) {
  const QByteArray env = qgetenv(envName(key).toUtf8().constData());
  // An empty variable counts as unset, so the environment cannot override a value with an empty
  // string.
  if (!env.isEmpty()) return QString::fromUtf8(env);
  // With no file (null), only the environment and the fallback apply.
  if (file && file->contains(key)) return file->value(key).toString();
  return fallback;
}

QUrl resolved(const QUrl& base, const QString& path) {
  return base.resolved(QUrl(path));
}

}  // namespace

Settings Settings::defaults(const QUrl& backend) {
  Settings s;
  s.backendBaseURL = backend;
  s.mapKey = QStringLiteral("halvery-local-map-key");
  s.paymentPublishableKey = QStringLiteral("pk_test_halvery_local");
  s.paymentTokenURL = resolved(backend, QStringLiteral("/dev/stripe/v1/tokens"));
  // The LinkedIn client identifier, secret and redirect come only from the
  // environment or the settings file (scripts/run makes local ones).
  s.linkedInAuthorizationURL = resolved(backend, QStringLiteral("/dev/linkedin/oauth/v2/authorization"));
  s.linkedInTokenURL = resolved(backend, QStringLiteral("/dev/linkedin/oauth/v2/accessToken"));
  s.directionsURL = resolved(backend, QStringLiteral("/dev/directions/json"));
  s.reachabilityHost =
      backend.host() + u':' + QString::number(backend.port(backend.scheme() == u"https" ? 443 : 80));
  s.contactEmail = QStringLiteral("hello@halvery.example");
  s.webSiteURL = QUrl(QStringLiteral("https://halvery.example"));
  s.facebookPageURL = QUrl(QStringLiteral("https://www.facebook.com/halvery"));
  s.twitterPageURL = QUrl(QStringLiteral("https://twitter.com/halvery"));
  s.shareTextFacebook = QStringLiteral(
      "I joined @halvery, where independent pros connect with people who need their skills. Be your own "
      "boss, "
      "choose your work, build financial independence. Join me at halvery.example");
  s.shareTextTwitter = QStringLiteral(
      "I found my next projects on @halvery, the marketplace for independent professionals. Join me at "
      "halvery.example!");
  s.shareTextMessage = QStringLiteral(
      "Hi! Have a look at halvery.example: you can offer your professional expertise to people near you, "
      "supplement your income on your own terms, and find great people to work with. See you!");
  return s;
}

Settings Settings::load(const QString& fileName) {
  QString path = fileName;
  if (path.isEmpty()) path = QString::fromUtf8(qgetenv("HALVERY_SETTINGS"));
  if (path.isEmpty()) {
    path =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/halvery.ini");
  }
  std::unique_ptr<QSettings> file;
  // When there is no file, f stays null and values come from the environment and the defaults
  // alone.
  if (QFileInfo::exists(path)) file = std::make_unique<QSettings>(path, QSettings::IniFormat);
  const QSettings* f = file.get();

  const Settings base = defaults();
  const QUrl backend(value(f, QStringLiteral("backend/base_url"), base.backendBaseURL.toString()));
  const Settings d = defaults(backend);
  auto text = [&](const char* key, const QString& def) { return value(f, QString::fromLatin1(key), def); };
  // URL keys use the same text lookup and are parsed from the resulting string.
  auto url = [&](const char* key, const QUrl& def) { return QUrl(text(key, def.toString())); };

  Settings s;
  s.backendBaseURL = backend;
  s.mapKey = text("map/key", d.mapKey);
  s.paymentPublishableKey = text("payment/publishable_key", d.paymentPublishableKey);
  s.paymentTokenURL = url("payment/token_url", d.paymentTokenURL);
  // The defaults leave the client ID, secret and redirect empty, so they stay empty unless they
  // are set.
  s.linkedInClientID = text("linkedin/client_id", d.linkedInClientID);
  s.linkedInClientSecret = text("linkedin/client_secret", d.linkedInClientSecret);
  s.linkedInRedirectURL = url("linkedin/redirect_url", d.linkedInRedirectURL);
  s.linkedInAuthorizationURL = url("linkedin/authorization_url", d.linkedInAuthorizationURL);
  s.linkedInTokenURL = url("linkedin/token_url", d.linkedInTokenURL);
  s.directionsURL = url("directions/url", d.directionsURL);
  s.reachabilityHost = text("reachability/host", d.reachabilityHost);
  s.contactEmail = text("contact/email", d.contactEmail);
  s.webSiteURL = url("web/site", d.webSiteURL);
  s.facebookPageURL = url("social/facebook", d.facebookPageURL);
  s.twitterPageURL = url("social/twitter", d.twitterPageURL);
  s.shareTextFacebook = text("share/facebook_text", d.shareTextFacebook);
  s.shareTextTwitter = text("share/twitter_text", d.shareTextTwitter);
  s.shareTextMessage = text("share/message_text", d.shareTextMessage);
  bool okLat = false;
  bool okLon = false;
  const double lat = text("location/latitude", {}).toDouble(&okLat);
  const double lon = text("location/longitude", {}).toDouble(&okLon);
  // The fixed position is kept only when both numbers parse; an unset key reads as an empty string
  // and fails to parse, so one coordinate alone is ignored.
  if (okLat && okLon) {
    s.fixedLatitude = lat;
    s.fixedLongitude = lon;
  }
  bool okTimeout = false;
  const double timeout = text("location/timeout", {}).toDouble(&okTimeout);
  // Seconds become milliseconds within 0 to 3600: 2.5 gives 2500. Anything out of range or
  // unparsable keeps the default of 10000.
  if (okTimeout && timeout >= 0 && timeout <= 3600) s.positionTimeoutMs = int(timeout * 1000);
  bool okCache = false;
  const double cacheMB = text("images/cache_mb", {}).toDouble(&okCache);
  // Megabytes become bytes: 0.5 gives 524288. Negative values, values over 1048576 MB, or
  // unparsable ones keep the 64 MB default.
  if (okCache && cacheMB >= 0 && cacheMB <= 1024 * 1024) s.imageCacheBytes = qint64(cacheMB * 1024 * 1024);
  return s;
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QString Settings::validate() const {
  // A URL with no host, such as one parsed from an empty string, is rejected here.
  if (!backendBaseURL.isValid() || backendBaseURL.host().isEmpty()) {
    return QStringLiteral("The backend address \"%1\" is not a valid address.")
        .arg(backendBaseURL.toString());
  }
  const QString scheme = backendBaseURL.scheme();
  if (scheme != u"https" && !(scheme == u"http" && isLoopbackHost(backendBaseURL.host()))) {
    return QStringLiteral("The backend address must use https unless it is on this machine (loopback).");
  }
  return {};
}

}  // namespace halvery
