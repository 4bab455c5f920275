// A movie file's length read from its header, and files that say nothing.

#include <gtest/gtest.h>

#include <QBuffer>

#include "common/MovieFiles.h"
#include "platform/media/MovieFile.h"

using halvery_test::movieBox;
using halvery_test::quickTimeMovie;

namespace {

// Wraps the bytes in a read-only QBuffer so the parser reads them as a device. The buffer points
// at this local copy, which lives until the parser returns.
std::optional<double> durationOf(QByteArray data) {
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return halvery::movieDurationSeconds(buffer);
}

}  // namespace

TEST(MovieFile, LengthComesFromTheMovieHeaderOfEitherVersion) {
  // The second argument of quickTimeMovie picks the other header version. Both calls must return
  // the exact seconds that were written in.
  EXPECT_DOUBLE_EQ(*durationOf(quickTimeMovie(21.5)), 21.5);
  EXPECT_DOUBLE_EQ(*durationOf(quickTimeMovie(95.0, true)), 95.0);
}

TEST(MovieFile, AFileThatIsNoMovieHasNoLength) {
  const QByteArray movie = quickTimeMovie(10);
  const QByteArray ftypOnly = movieBox("ftyp", QByteArray("qt  \0\0\0\0qt  ", 12));
  QByteArray lying = movie;
  lying[3] = '\x7f';  // the first box claims more than the file holds
  // This is a header body of full length but all zeros. It is long enough to parse, but its
  // timescale reads zero, so no length can be derived from it.
  QByteArray noTimescale = movieBox("moov", movieBox("mvhd", QByteArray(4 + 16 + 80, '\0')));
  const struct {
    const char* what;
    QByteArray data;
  } cases[] = {
      {"empty", {}},
      {"a picture", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\0')},
      {"no movie box", ftypOnly},
      {"a box larger than the file", lying},
      {"a header cut short", movieBox("moov", movieBox("mvhd", QByteArray(10, '\0')))},
      {"a timescale of zero", noTimescale},
      {"a movie cut in its header", movie.left(movie.size() - 50)},
  };
  // Every case must give an empty optional. The label names the case that failed.
  for (const auto& c : cases) EXPECT_FALSE(durationOf(c.data)) << c.what;
}
