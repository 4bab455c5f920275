/*
 * Checks that the settings store writes its values to an ini file in a folder that does not yet
 * exist and reads them back after a fresh open, with empty defaults for absent keys.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/storage/UserDefaults.h"

using halvery::UserDefaults;

TEST(UserDefaults, ValuesSurviveAReopen) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sub/defaults.ini");
  {
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.boolForKey("hasLaunched"));
    EXPECT_EQ(defaults.stringForKey("missing"), "");
    EXPECT_EQ(defaults.intForKey("missing"), 0);
    defaults.setBool("hasLaunched", true);
    defaults.setString("token", "abc");
    defaults.setInt("expires", 5184000);
    defaults.setBool("HasViewedTutorial", true);
    // A key that is set and then removed must be absent after the reopen.
    defaults.remove("HasViewedTutorial");
    EXPECT_TRUE(defaults.sync());
  }

  UserDefaults reopened(path);
  EXPECT_TRUE(reopened.boolForKey("hasLaunched"));
  EXPECT_EQ(reopened.stringForKey("token"), "abc");
  EXPECT_EQ(reopened.intForKey("expires"), 5184000);
  EXPECT_FALSE(reopened.contains("HasViewedTutorial"));
  EXPECT_FALSE(reopened.boolForKey("HasViewedTutorial"));
}
