/*
 * Checks Settings: its defaults, loading from an INI file with environment variables taking
 * precedence over the file, and validate, which returns an empty result only for a usable
 * configuration. ScopedEnv sets a variable for one block and restores its earlier state on
 * destruction, so no test leaks environment changes into another.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "platform/storage/Settings.h"

using halvery::Settings;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  // Records whether the variable was set as well as its value, since qgetenv gives an empty array
  // both for an unset variable and for one set to empty.
  ScopedEnv(const char* name, const QByteArray& value)
      : m_name(name), m_hadOld(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    // Puts the old value back, or removes the variable if it had none.
    if (m_hadOld)
      qputenv(m_name, m_old);
    else
      qunsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_hadOld;
  QByteArray m_old;
};

}  // namespace

TEST(Settings, BackendOffLoopbackMustUseHttps) {
  struct Case {
    const char* address;
    bool usable;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8765", true},
      {"http://127.0.0.2:8765", true},
      {"http://localhost:8765", true},
      {"http://[::1]:8765", true},
      {"https://api.halvery.example", true},
      {"https://10.0.0.5:8443", true},
      {"http://api.halvery.example", false},
      {"http://10.0.0.5:8765", false},
      {"http://127.0.0.1.attacker.example", false},
      {"http://localhost.attacker.example", false},
      {"ftp://127.0.0.1", false},
      {"127.0.0.1:8765", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // A fresh copy of the defaults for each case, so only the base URL differs.
    Settings s = Settings::defaults();
    s.backendBaseURL = QUrl(QString::fromLatin1(c.address));
    EXPECT_EQ(s.validate().isEmpty(), c.usable) << c.address;
  }
  EXPECT_TRUE(Settings::defaults().validate().isEmpty());
  // LinkedIn's client is configured, never built in.
  EXPECT_TRUE(Settings::defaults().linkedInClientID.isEmpty());
  EXPECT_TRUE(Settings::defaults().linkedInClientSecret.isEmpty());
}

TEST(Settings, FileOverDefaultsAndEnvironmentOverFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("halvery.ini");
  {
    QSettings file(path, QSettings::IniFormat);
    file.setValue("backend/base_url", "https://api.halvery.example");
    file.setValue("map/key", "from-file");
    file.setValue("contact/email", "file@halvery.example");
  }
  ScopedEnv mapKey("HALVERY_MAP_KEY", "from-env");

  // File values override the defaults, and HALVERY_MAP_KEY overrides the file's map key.
  const Settings s = Settings::load(path);
  EXPECT_EQ(s.backendBaseURL, QUrl("https://api.halvery.example"));
  EXPECT_EQ(s.mapKey, "from-env");
  EXPECT_EQ(s.contactEmail, "file@halvery.example");
  // Unset addresses follow the backend they were read with.
  EXPECT_EQ(s.directionsURL, QUrl("https://api.halvery.example/dev/directions/json"));
  // The file sets no payment key, so the default one stays.
  EXPECT_EQ(s.paymentPublishableKey, Settings::defaults().paymentPublishableKey);

  ScopedEnv backend("HALVERY_BACKEND_BASE_URL", "http://203.0.113.7:8765");
  const Settings remote = Settings::load(path);
  EXPECT_EQ(remote.backendBaseURL, QUrl("http://203.0.113.7:8765"));
  // An http backend off loopback, taken from the environment, loads as given but fails validation.
  EXPECT_FALSE(remote.validate().isEmpty());
}

TEST(Settings, ImageCacheBoundInMegabytes) {
  struct Case {
    const char* value;
    qint64 bytes;
  };
  // Values are megabytes and may be fractional: 0.5 gives 0.5 × 1024 × 1024 = 524288 bytes. 0
  // stays zero, while a negative or non-numeric value falls back to the default.
  const Case cases[] = {
      {"16", 16LL * 1024 * 1024},
      {"0.5", 512LL * 1024},
      {"0", 0},
      {"-1", Settings::kDefaultImageCacheBytes},
      {"lots", Settings::kDefaultImageCacheBytes},
  };
  for (const Case& c : cases) {
    ScopedEnv bound("HALVERY_IMAGES_CACHE_MB", c.value);
    // The file does not exist, so only the environment and the defaults apply.
    EXPECT_EQ(Settings::load(QStringLiteral("/nonexistent/halvery.ini")).imageCacheBytes, c.bytes) << c.value;
  }
  EXPECT_EQ(Settings::defaults().imageCacheBytes, Settings::kDefaultImageCacheBytes);
}
