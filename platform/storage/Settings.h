#pragma once
// The settings of the build: one INI file plus environment overrides.
//
// Each key "group/name" can be overridden by the environment variable
// HALVERY_GROUP_NAME (upper case, "/" as "_"). The defaults point at the local
// backend on loopback and at its development stand-ins of the outside services.

#include <QString>
#include <QUrl>

#include <optional>

namespace halvery {

struct Settings {
  QUrl backendBaseURL;            // backend/base_url: scheme and host (and port)
  QString mapKey;                 // map/key
  QString paymentPublishableKey;  // payment/publishable_key
  QUrl paymentTokenURL;           // payment/token_url
  QString linkedInClientID;       // linkedin/client_id
  QString linkedInClientSecret;   // linkedin/client_secret (never logged)
  QUrl linkedInRedirectURL;       // linkedin/redirect_url
  QUrl linkedInAuthorizationURL;  // linkedin/authorization_url
  QUrl linkedInTokenURL;          // linkedin/token_url
  QUrl directionsURL;             // directions/url
  QString reachabilityHost;       // reachability/host (host or host:port)
  QString contactEmail;           // contact/email
  QUrl webSiteURL;                // web/site
  QUrl facebookPageURL;           // social/facebook
  QUrl twitterPageURL;            // social/twitter
  QString shareTextFacebook;      // share/facebook_text
  QString shareTextTwitter;       // share/twitter_text
  QString shareTextMessage;       // share/message_text
  // location/latitude and location/longitude: a fixed device position.
  std::optional<double> fixedLatitude;
  std::optional<double> fixedLongitude;
  // location/timeout, in seconds: how long the system's position source may
  // take to give a first position before location counts as not permitted.
  int positionTimeoutMs = 10000;
  // images/cache_mb, in megabytes: how much of the downloaded photos the image
  // cache keeps decoded; past it the least recently used go.
  static constexpr qint64 kDefaultImageCacheBytes = 64LL * 1024 * 1024;
  qint64 imageCacheBytes = kDefaultImageCacheBytes;

  // The defaults alone, with every address relative to `backend`.
  static Settings defaults(const QUrl& backend = QUrl(QStringLiteral("http://127.0.0.1:8765")));
  // Reads `file` (when it exists) over the defaults, then the environment.
  // An empty `file` means HALVERY_SETTINGS or, without it, halvery.ini in the
  // app's configuration folder.
  static Settings load(const QString& file = {});

  // Empty when usable, else a readable error (a backend that is not on
  // loopback must use https).
  QString validate() const;
};

bool isLoopbackHost(const QString& host);

}  // namespace halvery
