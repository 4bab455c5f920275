/*
 * Checks that records made with halvery::makeShared from a RecordChunks pool share chunks, and
 * that a chunk goes back only when the last record in it is destroyed, even after the pool object
 * is gone. Both tests measure RecordChunks::chunksHeld() against its value at the start, so chunks
 * held elsewhere don't count.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/HVBooking.h"
#include "app/HVRecordStream.h"
#include "app/HVUser.h"
#include "app/RecordChunks.h"

using halvery::RecordChunks;

namespace {

// A record that can tell whether its memory was overwritten, and notes when it is destroyed.
struct Marked {
  // Every byte gets n modulo 256 (record 299 holds 43), so intact() fails if another record was
  // placed over this one's memory.
  Marked(int n, int* destroyed) : number(n), destroyed(destroyed) {
    pattern.fill(static_cast<std::uint8_t>(n));
  }
  // Counts each destructor run, so the test sees that dropping a record's last pointer really
  // destroyed it.
  ~Marked() { ++*destroyed; }
  bool intact() const {
    for (const auto byte : pattern)
      if (byte != static_cast<std::uint8_t>(number)) return false;
    return true;
  }
  int number;
  int* destroyed;
  std::array<std::uint8_t, 1000> pattern{};
};

struct Large {
  // Twice kChunkBytes, so it can never fit in a shared chunk.
  std::array<char, 2 * RecordChunks::kChunkBytes> bytes{};
};

}  // namespace

TEST(RecordChunks, ChunksGoBackWithTheirLastRecordAndNotBefore) {
  const std::size_t before = RecordChunks::chunksHeld();
  int destroyed = 0;
  std::vector<std::shared_ptr<Marked>> records;
  std::shared_ptr<Large> large;
  {
    RecordChunks chunks;
    for (int i = 0; i < 300; ++i) records.push_back(halvery::makeShared<Marked>(chunks, i, &destroyed));
    large = halvery::makeShared<Large>(chunks);  // more than a chunk: one of its own
    large->bytes.back() = 'x';
  }
  // The pool object is already gone here; its chunks stay because the records still point into
  // them.
  const std::size_t held = RecordChunks::chunksHeld() - before;
  EXPECT_GE(held, 5u);  // 300 records of over 1 KB: at least five 64 KB chunks, and the large one

  // Every record but a few scattered ones goes; the chunks of those few stay, intact.
  const std::vector<int> kept{0, 150, 299};
  for (int i = 0; i < 300; ++i) {
    if (std::find(kept.begin(), kept.end(), i) == kept.end()) records[i].reset();
  }
  large.reset();
  EXPECT_EQ(destroyed, 297);
  // Each of the three survivors can hold at most the chunk it sits in, and the large record's
  // chunk went back with it.
  EXPECT_LE(RecordChunks::chunksHeld() - before, kept.size());
  for (const int i : kept) EXPECT_TRUE(records[i]->intact()) << i;

  records.clear();
  EXPECT_EQ(destroyed, 300);
  EXPECT_EQ(RecordChunks::chunksHeld(), before);
}

TEST(RecordChunks, UsersAndProjectsOfAReplyOutliveItsList) {
  const std::size_t before = RecordChunks::chunksHeld();
  QByteArray reply = R"({"status":"success","response":[)";
  for (int i = 0; i < 400; ++i) {
    if (i) reply += ',';
    reply +=
        QStringLiteral(R"({"id":%1,"name":"User %1 Name","latitude":40.5,"longitude":-74.5,)"
                       R"("open_bookings":[{"id":%2,"title":"Project %1","latitude":41,"longitude":-73}]})")
            .arg(i)
            .arg(i * 10)
            .toUtf8();
  }
  reply += "]}";
  std::shared_ptr<HVUser> user;
  std::shared_ptr<HVBooking> project;
  {
    auto users = HVRecordStream::usersOfReply(reply);
    ASSERT_TRUE(users.has_value());
    ASSERT_EQ(users->size(), 400);
    EXPECT_GT(RecordChunks::chunksHeld(), before);
    user = users->at(123);
    project = users->at(321)->openBookings->at(0);
  }
  // Only the chunks under the held user and project may remain, so at most two.
  EXPECT_LE(RecordChunks::chunksHeld() - before, 2u);
  EXPECT_EQ(user->fullName, "User 123 Name");
  EXPECT_EQ(user->openBookings->at(0)->title, "Project 123");
  EXPECT_EQ(user->openBookings->at(0)->demander(), user);
  // 3210 is 321 times 10, the id the reply gave that user's project.
  EXPECT_EQ(project->bookingID, 3210);
  EXPECT_EQ(project->title, "Project 321");
  EXPECT_EQ(project->demander(), nullptr);  // its user is gone
  user.reset();
  project.reset();
  EXPECT_EQ(RecordChunks::chunksHeld(), before);
}
