/*
 * Tests a KeychainStore that keeps named byte values either in a file under a given folder or in a
 * system secret service. The file-backed tests write, overwrite and remove entries, then reopen
 * the same store name and folder to see what persisted. They also check owner-only permission bits
 * through stat, and overwrite the file with junk to see reads fall back to nullopt while a later
 * write works again. The secret-service round trip runs only where such a service is available,
 * and is skipped otherwise.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/storage/KeychainStore.h"

using halvery::KeychainStore;

namespace {
// Returns the permission bits of path, masked with 07777 so the file-type bits drop out, or 0 when
// stat fails; a missing file therefore never matches 0600 or 0700.
mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}
}  // namespace

TEST(KeychainStore, FileStoreRoundTripOverwriteRemove) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("keychain");
  // Nine bytes with a NUL, non-text bytes and 0xff, built with an explicit length so that
  // QByteArray does not stop at the first zero byte; values must come back byte for byte.
  const QByteArray binary("\x00\x01secret\xff", 9);
  {
    KeychainStore store("halvery-test", folder, KeychainStore::Backend::File);
    EXPECT_EQ(store.data("loginInfo"), std::nullopt);
    ASSERT_TRUE(store.setData("loginInfo", "first"));
    ASSERT_TRUE(store.setData("other", binary));
    ASSERT_TRUE(store.setData("loginInfo", "second"));
    EXPECT_EQ(store.data("loginInfo"), QByteArray("second"));
    // An empty value is a stored entry and reads back as an empty array, unlike an absent key,
    // which reads as nullopt.
    ASSERT_TRUE(store.setData("empty", QByteArray()));
    EXPECT_EQ(store.data("empty"), QByteArray());
  }

  // The first store has gone out of scope, so this one sees only what reached the file.
  KeychainStore reopened("halvery-test", folder, KeychainStore::Backend::File);
  EXPECT_EQ(reopened.data("loginInfo"), QByteArray("second"));
  EXPECT_EQ(reopened.data("other"), binary);
  EXPECT_TRUE(reopened.remove("loginInfo"));
  EXPECT_EQ(reopened.data("loginInfo"), std::nullopt);
  EXPECT_EQ(reopened.data("other"), binary);
  // Removing a key that was never stored still reports success.
  EXPECT_TRUE(reopened.remove("never-stored"));

  // A store of another name is a separate file.
  KeychainStore neighbour("halvery-other", folder, KeychainStore::Backend::File);
  EXPECT_EQ(neighbour.data("other"), std::nullopt);
}

TEST(KeychainStore, FileAndFolderAreOwnerOnly) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("keychain");
  KeychainStore store("halvery-test", folder, KeychainStore::Backend::File);
  ASSERT_TRUE(store.setData("loginInfo", "secret"));
  // Checked again after the overwrite below, so a rewritten file must keep owner-only mode as
  // well.
  EXPECT_EQ(modeOf(store.filePath()), mode_t(0600));
  EXPECT_EQ(modeOf(folder), mode_t(0700));
  ASSERT_TRUE(store.setData("loginInfo", "secret 2"));
  EXPECT_EQ(modeOf(store.filePath()), mode_t(0600));
}

TEST(KeychainStore, UnreadableFileReadsAsEmpty) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("keychain");
  KeychainStore store("halvery-test", folder, KeychainStore::Backend::File);
  ASSERT_TRUE(store.setData("loginInfo", "secret"));
  QFile file(store.filePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("garbage");
  file.close();
  // The junk contents make every key read as absent, and the next write succeeds on top of them.
  EXPECT_EQ(store.data("loginInfo"), std::nullopt);
  ASSERT_TRUE(store.setData("loginInfo", "fresh"));
  EXPECT_EQ(store.data("loginInfo"), QByteArray("fresh"));
}

TEST(KeychainStore, SecretServiceRoundTripWhereOneRuns) {
  if (!KeychainStore::secretServiceAvailable()) GTEST_SKIP() << "no secret service on this machine";
  KeychainStore store("halvery-test", {}, KeychainStore::Backend::SecretService);
  const QByteArray binary("\x00\x01secret\xff", 9);
  ASSERT_TRUE(store.setData("roundtrip", binary));
  EXPECT_EQ(store.data("roundtrip"), binary);
  EXPECT_TRUE(store.remove("roundtrip"));
  EXPECT_EQ(store.data("roundtrip"), std::nullopt);
}
