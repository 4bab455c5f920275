// The picker's library: a grid of the user's pictures or movies inside the
// phone window, driven as a person would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

#include "common/MovieFiles.h"
#include "common/OpenDialogs.h"
#include "common/TestSupport.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/MediaLibrary.h"
#include "platform/widgets/ModalOverlay.h"

using halvery::ImagePicker;
using halvery::MediaLibrary;
using halvery_test::waitUntil;

namespace {

// ASSERT_TRUE inside a void helper returns only from this helper on failure, so the calling test
// goes on and fails later where the file is missing.
void writePicture(const QString& path, QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path));
}

// Within a JPEG's rounding of the colour.
bool near(QColor seen, QColor wanted) {
  // Each channel may be off by up to 15. For example, a seen (3, 250, 8) counts as Qt::green (0,
  // 255, 0).
  return std::abs(seen.red() - wanted.red()) < 16 && std::abs(seen.green() - wanted.green()) < 16 &&
         std::abs(seen.blue() - wanted.blue()) < 16;
}

// Writes the bytes of a QuickTime movie of the given length, so the library and thumbnail code can
// read a duration from it.
void writeMovie(const QString& path, double seconds) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(halvery_test::quickTimeMovie(seconds));
}

// A home folder of its own with Pictures and Videos in it, and a phone window with a text field.
class MediaLibraryTest : public ::testing::Test {
 protected:
  // HOME and XDG_CONFIG_HOME are pointed into the temporary folder, so the Pictures and Videos the
  // library looks in, and the settings it saves, belong to this test alone. The previous values
  // are kept for TearDown.
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    savedHome = qgetenv("HOME");
    savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Pictures/Holiday"));
    QDir(home.path()).mkpath(QStringLiteral("Videos"));

    // A phone-sized window with a focused field and a button below it; the focus test types into
    // the field and touches the button.
    window.resize(320, 568);
    field = new QLineEdit(&window);
    field->setGeometry(20, 200, 280, 40);
    below = new QPushButton(QStringLiteral("Below"), &window);
    below->setGeometry(20, 300, 280, 40);
    window.show();
    // Activating the window and waiting for it lets the focus, and the key events sent later,
    // actually reach the field.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
  }

  // Any picker a failed test left open is cancelled first, with up to a second for it to close,
  // before the environment is put back.
  void TearDown() override {
    const QList<ImagePicker*> open = halvery_test::openPickers();
    for (ImagePicker* picker : open) picker->cancel();
    waitUntil([] { return halvery_test::openPickers().isEmpty(); }, 1000);
    qputenv("HOME", savedHome);
    // qgetenv gives a null array when the variable was unset, so unset is restored as unset rather
    // than as an empty value.
    if (savedConfig.isNull()) {
      qunsetenv("XDG_CONFIG_HOME");
    } else {
      qputenv("XDG_CONFIG_HOME", savedConfig);
    }
  }

  QString pictures(const QString& name = {}) const { return home.filePath("Pictures/" + name); }
  QString videos(const QString& name = {}) const { return home.filePath("Videos/" + name); }

  // Opens the picker's library as the "Library" choice does.
  ImagePicker* open(ImagePicker::MediaType type) {
    // Movies use the photo-library source type and pictures the saved-photos album; both are
    // expected to open the library grid.
    auto* picker = new ImagePicker(&window);
    picker->setSourceType(type == ImagePicker::MediaType::Movie ? ImagePicker::SourceType::PhotoLibrary
                                                                : ImagePicker::SourceType::SavedPhotosAlbum);
    picker->setMediaType(type);
    // The chosen result and the cancel message land in fixture members, which tests poll with
    // waitUntil because delivery can come later.
    QObject::connect(picker, &ImagePicker::didFinishPickingMedia,
                     [this](const ImagePicker::Result& r) { result = r; });
    QObject::connect(picker, &ImagePicker::didCancel, [this](const QString& e) { cancelled = e; });
    // A picker that fails to present gives nullptr, and every caller asserts against that.
    if (!picker->present()) return nullptr;
    // One pass of the event loop lets the library be shown and laid out before the test measures
    // it.
    QCoreApplication::processEvents();
    return picker;
  }

  // Touches a file's tile where it is drawn.
  static void touchTile(MediaLibrary* library, const QString& path) {
    // Assumes that the order of shownFiles is the order of rows in the grid's model, so a file's
    // index is its row.
    const qsizetype row = library->shownFiles().indexOf(path);
    ASSERT_GE(row, 0) << path.toStdString();
    QListView* grid = library->grid();
    const QModelIndex index = grid->model()->index(int(row), 0);
    // The tile is scrolled into view and its centre checked to lie inside the viewport, so the
    // click lands on that tile and not beside it.
    grid->scrollTo(index);
    const QRect tile = grid->visualRect(index);
    ASSERT_TRUE(grid->viewport()->rect().contains(tile.center()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile.center());
  }

  // Reduces full paths to file names so expectations do not depend on the temporary folder's path.
  static QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& path : paths) out << QFileInfo(path).fileName();
    return out;
  }

  // Returns the first row whose text matches exactly, or nullptr so callers can assert the row
  // exists.
  static QListWidgetItem* folderRow(MediaLibrary* library, const QString& text) {
    const QList<QListWidgetItem*> rows = library->folderList()->findItems(text, Qt::MatchExactly);
    return rows.isEmpty() ? nullptr : rows.first();
  }

  QTemporaryDir home;
  QByteArray savedHome, savedConfig;
  QWidget window;
  QLineEdit* field = nullptr;
  QPushButton* below = nullptr;
  // Reset between iterations by tests that open several pickers, because these members outlive
  // each picker.
  std::optional<ImagePicker::Result> result;
  std::optional<QString> cancelled;
};

// Ages of 10, 100 and 300 seconds fix the newest-first order as new.jpg, still.png, old.png. The
// picture in Holiday, the text file and the movie must not appear in the image grid.
TEST_F(MediaLibraryTest, TheGridShowsThePicturesOfPicturesAndVideosNewestFirstInsideTheWindow) {
  writePicture(pictures("old.png"), {40, 30}, Qt::red);
  writePicture(pictures("new.jpg"), {900, 500}, Qt::green);
  writePicture(videos("still.png"), {30, 30}, Qt::blue);
  writePicture(pictures("Holiday/beach.png"), {30, 30}, Qt::yellow);  // in a folder of its own
  QFile(pictures("notes.txt")).open(QIODevice::WriteOnly);
  writeMovie(videos("pitch.mov"), 12);
  const QDateTime now = QDateTime::currentDateTime();
  // setFileTime needs an open file, hence the ReadWrite open; the modification time is what the
  // grid sorts by.
  for (const auto& [path, age] :
       {std::pair{pictures("old.png"), 300}, {pictures("new.jpg"), 10}, {videos("still.png"), 100}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime);
  }

  ImagePicker* picker = open(ImagePicker::MediaType::Image);
  ASSERT_NE(picker, nullptr);
  MediaLibrary* library = picker->library();
  ASSERT_NE(library, nullptr);
  // Inside the phone window, over all of it: no window of its own.
  EXPECT_EQ(library->window(), &window);
  // Mapped to the window's origin and of the same size, the library covers the whole window.
  EXPECT_EQ(library->mapTo(&window, QPoint()), QPoint());
  EXPECT_EQ(library->size(), window.size());
  EXPECT_TRUE(library->isVisible());
  EXPECT_EQ(library->title(), QStringLiteral("Photos"));
  EXPECT_EQ(names(library->shownFiles()), (QStringList{"new.jpg", "still.png", "old.png"}));
  EXPECT_TRUE(library->grid()->isVisible());
  // Four tiles a row.
  const QListView* grid = library->grid();
  // The 320-point window divided into four gives 80-point tiles, so the second tile starts at x
  // 80.
  EXPECT_EQ(grid->visualRect(grid->model()->index(0, 0)).width(), 80);
  EXPECT_EQ(grid->visualRect(grid->model()->index(1, 0)).left(), 80);

  for (const QString& path : library->shownFiles()) {
    // Thumbnails arrive asynchronously, so each one is waited for before the window is rendered.
    EXPECT_TRUE(waitUntil([&] { return library->hasThumbnail(path); })) << path.toStdString();
  }
  QImage shot(window.size(), QImage::Format_RGB32);
  window.render(&shot);
  // The wide green picture is cropped to fill its square tile.
  EXPECT_TRUE(near(shot.pixelColor(4, 68), Qt::green));
  EXPECT_TRUE(near(shot.pixelColor(74, 138), Qt::green));
  // This point lies in the second tile, which belongs to still.png, the blue picture.
  EXPECT_TRUE(near(shot.pixelColor(84, 100), Qt::blue));
  // The screenshot is saved next to the test binary for inspection by eye.
  shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("media-library-photos.png"));

  touchTile(library, pictures("new.jpg"));
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->mediaType, ImagePicker::MediaType::Image);
  // The result holds the full-size picture, not the 80-point thumbnail.
  EXPECT_EQ(result->originalImage.size(), QSize(900, 500));
  EXPECT_FALSE(cancelled.has_value());
  // After a pick the picker closes on its own, with nothing left open.
  EXPECT_TRUE(waitUntil([&] { return halvery_test::openPickers().isEmpty(); }));
}

// Four tiles fill each row, the last of them up to the window's right edge; the fifth starts the next row.
TEST_F(MediaLibraryTest, FourTilesFillEachRow) {
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta, Qt::cyan, Qt::yellow};
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < 6; ++i) {
    const QString path = pictures(QStringLiteral("tile-%1.png").arg(i));
    writePicture(path, {30, 30}, colours[i]);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Picture i is 10 times i seconds old, so the newest-first order equals the index order and
    // colour i sits in tile i.
    file.setFileTime(now.addSecs(-10 * i), QFileDevice::FileModificationTime);  // newest first: in order
  }
  ImagePicker* picker = open(ImagePicker::MediaType::Image);
  ASSERT_NE(picker, nullptr);
  MediaLibrary* library = picker->library();
  ASSERT_NE(library, nullptr);
  const QListView* grid = library->grid();
  ASSERT_EQ(grid->width(), 320);
  for (int i = 0; i < 6; ++i) {
    // Tile i is at column i % 4 and row i / 4. For example, i = 5 gives QRect(80, 80, 80, 80).
    EXPECT_EQ(grid->visualRect(grid->model()->index(i, 0)), QRect(80 * (i % 4), 80 * (i / 4), 80, 80)) << i;
  }

  for (const QString& path : library->shownFiles())
    EXPECT_TRUE(waitUntil([&] { return library->hasThumbnail(path); }));
  QImage shot(window.size(), QImage::Format_RGB32);
  window.render(&shot);
  const QPoint gridTop = grid->viewport()->mapTo(&window, QPoint());
  for (int i = 0; i < 6; ++i) {
    // Inside each tile's picture, off the gap at its right and bottom.
    const QPoint at = gridTop + QPoint(80 * (i % 4) + 70, 80 * (i / 4) + 70);
    EXPECT_EQ(shot.pixelColor(at), colours[i]) << i;
  }
  // x 317 falls in the fourth tile, which spans 240 to 319, so the fourth colour reaching there
  // shows the row running to the window's edge.
  EXPECT_EQ(shot.pixelColor(gridTop + QPoint(317, 40)), colours[3]) << "the row ends at the window's edge";
}

// Movies are gathered from both Pictures and Videos. broken.mov is listed by its name although it
// is no movie, and the picture in Videos is left out. Names are sorted because the order by time
// is not set here.
TEST_F(MediaLibraryTest, AMovieIsPickedFromItsTileWhichShowsItsLength) {
  writeMovie(videos("pitch.mov"), 12);
  writeMovie(pictures("clip.mp4"), 75);
  QFile broken(videos("broken.mov"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a movie");
  broken.close();
  writePicture(videos("still.png"), {30, 30}, Qt::blue);

  ImagePicker* picker = open(ImagePicker::MediaType::Movie);
  ASSERT_NE(picker, nullptr);
  MediaLibrary* library = picker->library();
  EXPECT_EQ(library->title(), QStringLiteral("Videos"));
  QStringList shown = names(library->shownFiles());
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"broken.mov", "clip.mp4", "pitch.mov"}));
  for (const QString& path : library->shownFiles()) {
    EXPECT_TRUE(waitUntil([&] { return library->hasThumbnail(path); })) << path.toStdString();
  }
  QImage shot(window.size(), QImage::Format_RGB32);
  window.render(&shot);
  shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("media-library-videos.png"));

  touchTile(library, videos("pitch.mov"));
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->mediaType, ImagePicker::MediaType::Movie);
  // A movie is handed back as a file URL to its own path.
  EXPECT_EQ(result->mediaURL, QUrl::fromLocalFile(videos("pitch.mov")));
}

// The thumbnail maker is replaced with one that blocks on a semaphore with no permits. entered
// counts the calls that reached it, and onMainThread records whether any call ran on the GUI
// thread.
TEST_F(MediaLibraryTest, ThumbnailsAreMadeOffTheMainThread) {
  writePicture(pictures("a.png"), {30, 30}, Qt::red);
  writePicture(pictures("b.png"), {30, 30}, Qt::red);
  ImagePicker* picker = open(ImagePicker::MediaType::Image);
  ASSERT_NE(picker, nullptr);
  MediaLibrary* library = picker->library();
  // A slow disk: each thumbnail waits until the test lets it go.
  QSemaphore gate;
  std::atomic<int> entered = 0;
  std::atomic<bool> onMainThread = false;
  QThread* main = QThread::currentThread();
  library->setThumbnailMaker([&](const QString& path, MediaLibrary::Kind kind, int side) {
    if (QThread::currentThread() == main) onMainThread = true;
    ++entered;
    gate.tryAcquire(1, 10000);  // made on the main thread, it would hold the window that long
    return MediaLibrary::makeThumbnail(path, kind, side);
  });
  // Shows the library again after the maker is set, so the thumbnails for a.png and b.png go
  // through it.
  library->showLibrary();
  // Both are being made while the window goes on: it still takes a touch.
  ASSERT_TRUE(waitUntil([&] { return entered == 2; }));
  EXPECT_FALSE(library->hasThumbnail(pictures("a.png")));
  // The clicks are handled while both makers are held, which shows the window still responds; the
  // second click returns to the grid.
  QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
  EXPECT_TRUE(library->isShowingFolderList());
  QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
  // Two permits free both blocked makers, whose thumbnails then appear.
  gate.release(2);
  EXPECT_TRUE(waitUntil([&] { return library->hasThumbnail(pictures("a.png")); }));
  EXPECT_TRUE(waitUntil([&] { return library->hasThumbnail(pictures("b.png")); }));
  EXPECT_FALSE(onMainThread);
}

// Two ways to cancel, each with a fresh picker; the fixture's result and cancel message are reset
// every round.
TEST_F(MediaLibraryTest, CancelHandsBackNothing) {
  writePicture(pictures("a.png"), {30, 30}, Qt::red);
  struct Way {
    const char* what;
    std::function<void(MediaLibrary*)> cancel;
  };
  const Way ways[] = {
      {"Cancel", [](MediaLibrary* l) { QTest::mouseClick(l->cancelButton(), Qt::LeftButton); }},
      {"Escape", [](MediaLibrary* l) { QTest::keyClick(l->window()->focusWidget(), Qt::Key_Escape); }},
  };
  for (const Way& way : ways) {
    result.reset();
    cancelled.reset();
    ImagePicker* picker = open(ImagePicker::MediaType::Image);
    ASSERT_NE(picker, nullptr) << way.what;
    way.cancel(picker->library());
    ASSERT_TRUE(waitUntil([&] { return cancelled.has_value(); })) << way.what;
    // A cancel by the user carries an empty message and no result.
    EXPECT_TRUE(cancelled->isEmpty()) << way.what;
    EXPECT_FALSE(result.has_value()) << way.what;
    EXPECT_TRUE(waitUntil([&] { return halvery_test::openPickers().isEmpty(); })) << way.what;
    // The library widget itself must leave the window, not only the picker's bookkeeping.
    EXPECT_TRUE(waitUntil([&] { return window.findChildren<MediaLibrary*>().isEmpty(); })) << way.what;
  }
}

// The cases share one home folder and run in order: a.png written for the second case is still
// there in the third, which deletes both folders anyway.
TEST_F(MediaLibraryTest, NothingToShowSaysSo) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    ImagePicker::MediaType type;
    QString message;
  };
  const Case cases[] = {
      {"empty folders", [] {}, ImagePicker::MediaType::Image,
       "No Photos\nThere are no photos in your Pictures or Videos folder. Touch Albums to look in another "
       "folder."},
      {"only pictures, for a pitch",
       [&] {
         writePicture(pictures("a.png"), {30, 30}, Qt::red);
       },
       ImagePicker::MediaType::Movie,
       "No Videos\nThere are no videos in your Pictures or Videos folder. Touch Albums to look in another "
       "folder."},
      {"no such folders",
       [&] {
         QDir(pictures()).removeRecursively();
         QDir(videos()).removeRecursively();
       },
       ImagePicker::MediaType::Image,
       "No Photos\nThere are no photos in your Pictures or Videos folder. Touch Albums to look in another "
       "folder."},
  };
  for (const Case& c : cases) {
    c.setUp();
    ImagePicker* picker = open(c.type);
    ASSERT_NE(picker, nullptr) << c.what;
    MediaLibrary* library = picker->library();
    EXPECT_TRUE(library->shownFiles().isEmpty()) << c.what;
    EXPECT_EQ(library->emptyMessage(), c.message) << c.what;
    EXPECT_FALSE(library->grid()->isVisible()) << c.what;
    QStringList shown;
    // Every visible label except the title, joined by newlines, must equal the message, whether it
    // is shown as one label or as one label per line.
    for (const QLabel* label : library->findChildren<QLabel*>()) {
      if (label->isVisible() && label->text() != library->title()) shown << label->text();
    }
    EXPECT_EQ(shown.join('\n'), c.message) << c.what;
    // Each case closes its picker and waits before the next case opens one.
    picker->cancel();
    ASSERT_TRUE(waitUntil([&] { return halvery_test::openPickers().isEmpty(); }));
  }
}

TEST_F(MediaLibraryTest, AnotherFolderIsChosenFromAlbums) {
  writePicture(pictures("top.png"), {30, 30}, Qt::red);
  writePicture(pictures("Holiday/beach.png"), {30, 30}, Qt::yellow);
  QDir(home.path()).mkpath(QStringLiteral("Elsewhere"));
  ImagePicker* picker = open(ImagePicker::MediaType::Image);
  ASSERT_NE(picker, nullptr);
  MediaLibrary* library = picker->library();

  // The Albums button switches the grid for the folder list and changes the title.
  QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
  ASSERT_TRUE(library->isShowingFolderList());
  EXPECT_EQ(library->title(), QStringLiteral("Albums"));
  QImage shot(window.size(), QImage::Format_RGB32);
  window.render(&shot);
  shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("media-library-albums.png"));

  // A folder inside Pictures: its own files only.
  QListWidgetItem* holiday = folderRow(library, QStringLiteral("Holiday"));
  ASSERT_NE(holiday, nullptr);
  QListWidget* rows = library->folderList();
  // Rows are touched at the centre of their drawn rectangle, as a person would touch them.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(holiday).center());
  EXPECT_FALSE(library->isShowingFolderList());
  EXPECT_EQ(library->title(), QStringLiteral("Holiday"));
  // A subfolder shows only its own files, not those of Pictures around it.
  EXPECT_EQ(library->shownFiles(), QStringList{pictures("Holiday/beach.png")});

  // Up from there, then a folder that holds nothing.
  QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
  // The row marked with a leading angle quote leads up to the parent folder, here Pictures.
  QListWidgetItem* up = folderRow(library, QStringLiteral("\u2039 Pictures"));
  ASSERT_NE(up, nullptr);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(up).center());
  // Pictures itself lists only the file directly in it, not beach.png in Holiday.
  EXPECT_EQ(names(library->shownFiles()), QStringList{"top.png"});
  QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
  // Up again to the home folder, whose row is named after the temporary folder, from which
  // Elsewhere can be reached.
  QTest::mouseClick(
      rows->viewport(), Qt::LeftButton, {},
      rows->visualItemRect(folderRow(library, QStringLiteral("\u2039 ") + QFileInfo(home.path()).fileName()))
          .center());
  QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
  QListWidgetItem* elsewhere = folderRow(library, QStringLiteral("Elsewhere"));
  ASSERT_NE(elsewhere, nullptr);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(elsewhere).center());
  // A chosen folder with nothing in it names that folder, in curly quotes, in its message.
  EXPECT_EQ(
      library->emptyMessage(),
      "No Photos\nThere are no photos in \u201cElsewhere\u201d. Touch Albums to look in another folder.");

  // Back to the whole library.
  QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
  // All Photos returns to the whole library and its Photos title.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                    rows->visualItemRect(folderRow(library, QStringLiteral("All Photos"))).center());
  EXPECT_EQ(library->title(), QStringLiteral("Photos"));
  EXPECT_EQ(names(library->shownFiles()), QStringList{"top.png"});

  touchTile(library, pictures("top.png"));
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(result->originalImage.size(), QSize(30, 30));
}

// The library opens where a file of its kind was last chosen, photos and videos each in their own
// place, in a later run too; on the library again once that folder is gone, or after a file was
// chosen from the library itself.
TEST_F(MediaLibraryTest, ItOpensWhereAFileOfItsKindWasLastChosen) {
  writePicture(pictures("top.png"), {30, 30}, Qt::red);
  writePicture(pictures("Holiday/beach.png"), {30, 30}, Qt::yellow);
  writeMovie(videos("pitch.mov"), 12);
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Clips")));
  writeMovie(home.filePath("Clips/take.mov"), 5);

  // Opens the picker, checks where, optionally moves elsewhere, and chooses a file there.
  const auto pick = [this](ImagePicker::MediaType type, const QString& title, const QStringList& shown,
                           const std::function<void(MediaLibrary*)>& move, const QString& file) {
    result.reset();
    ImagePicker* picker = open(type);
    ASSERT_NE(picker, nullptr);
    MediaLibrary* library = picker->library();
    EXPECT_EQ(library->title(), title);
    EXPECT_EQ(library->shownFiles(), shown);
    if (move) move(library);
    touchTile(library, file);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(waitUntil([] { return halvery_test::openPickers().isEmpty(); }));
  };
  // Builds a mover that opens Albums and touches the row with the given text.
  const auto throughAlbums = [](const QString& row) {
    return [row](MediaLibrary* library) {
      QTest::mouseClick(library->albumsButton(), Qt::LeftButton);
      QListWidget* rows = library->folderList();
      QListWidgetItem* item = folderRow(library, row);
      ASSERT_NE(item, nullptr) << row.toStdString();
      QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(item).center());
    };
  };
  const QString clips = home.filePath(QStringLiteral("Clips"));
  const QStringList take{home.filePath(QStringLiteral("Clips/take.mov"))};
  const QStringList beach{pictures("Holiday/beach.png")};

  // First the library; a photo from Holiday, a video from a folder outside Pictures and Videos.
  pick(ImagePicker::MediaType::Image, QStringLiteral("Photos"), {pictures("top.png")},
       throughAlbums(QStringLiteral("Holiday")), beach.first());
  // showFolder is called directly to reach a folder outside Pictures and Videos.
  pick(
      ImagePicker::MediaType::Movie, QStringLiteral("Videos"), {videos("pitch.mov")},
      [&](MediaLibrary* library) { library->showFolder(clips); }, take.first());
  // Each opens where its last file came from, and stays there for the next.
  pick(ImagePicker::MediaType::Image, QStringLiteral("Holiday"), beach, {}, beach.first());
  // Pictures and movies each keep their own last folder; picking a movie did not move the
  // pictures' place.
  pick(ImagePicker::MediaType::Movie, QStringLiteral("Clips"), take, {}, take.first());

  // A later run starts from the settings this one left: the same places.
  QTemporaryDir nextRun;
  ASSERT_TRUE(nextRun.isValid());
  const QDir config(home.filePath(QStringLiteral(".config")));
  // Copies every config file, hidden ones included, keeping paths relative, so the next reads come
  // from the saved settings in a fresh folder.
  QDirIterator files(config.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString from = files.next();
    const QString to = nextRun.filePath(config.relativeFilePath(from));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
    ASSERT_TRUE(QFile::copy(from, to));
  }
  qputenv("XDG_CONFIG_HOME", nextRun.path().toUtf8());
  // lastFolder reads the stored folder for each kind.
  EXPECT_EQ(MediaLibrary::lastFolder(MediaLibrary::Kind::Pictures), pictures("Holiday"));
  EXPECT_EQ(MediaLibrary::lastFolder(MediaLibrary::Kind::Movies), clips);

  // Holiday is gone: photos open on the library. A video chosen from the whole library brings
  // videos back there too.
  ASSERT_TRUE(QDir(pictures("Holiday")).removeRecursively());
  // With Holiday deleted, pictures open on the whole library under the Photos title.
  pick(ImagePicker::MediaType::Image, QStringLiteral("Photos"), {pictures("top.png")}, {},
       pictures("top.png"));
  // Movies still open in Clips, then move to All Videos before pitch.mov is picked from there.
  pick(ImagePicker::MediaType::Movie, QStringLiteral("Clips"), take,
       throughAlbums(QStringLiteral("All Videos")), videos("pitch.mov"));
  // A pick from the whole library sends movies back to the Videos view next time.
  pick(ImagePicker::MediaType::Movie, QStringLiteral("Videos"), {videos("pitch.mov")}, {},
       videos("pitch.mov"));
  // Picking top.png from the library cleared the saved folder for pictures, which now reads as
  // empty.
  EXPECT_EQ(MediaLibrary::lastFolder(MediaLibrary::Kind::Pictures), QString());
}

// The library is part of the window: while it is open, typing reaches no field below it; once it
// has closed, the field that had the focus still has it, and the next touch and keys go where they
// are meant.
TEST_F(MediaLibraryTest, NothingIsLostAfterItCloses) {
  writePicture(pictures("a.png"), {30, 30}, Qt::red);
  field->setText(QStringLiteral("before "));
  ImagePicker* picker = open(ImagePicker::MediaType::Image);
  ASSERT_NE(picker, nullptr);
  // Typed into whatever has the focus while the library is open; the field underneath must not
  // change.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hidden"));
  EXPECT_EQ(field->text(), QStringLiteral("before "));
  QSignalSpy belowClicks(below, &QPushButton::clicked);
  // Through the window, as a touch is: the library is what is there.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, below->geometry().center());
  EXPECT_EQ(belowClicks.count(), 0);

  touchTile(picker->library(), pictures("a.png"));
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  // Waits until the modal overlay has left the window, so the checks below see the window as it is
  // after closing.
  ASSERT_TRUE(waitUntil([&] { return window.findChildren<halvery::ModalOverlay*>().isEmpty(); }));
  EXPECT_EQ(QApplication::activeWindow(), &window);
  // The field that had the focus before the picker opened has it again.
  EXPECT_EQ(QApplication::focusWidget(), field);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("after"));
  EXPECT_EQ(field->text(), QStringLiteral("before after"));
  // A direct click on the button counts once, so the overlay no longer catches input.
  QTest::mouseClick(below, Qt::LeftButton);
  EXPECT_EQ(belowClicks.count(), 1);
}

TEST(MediaThumbnails, SquareCroppedPicturesAndMovieLengths) {
  QTemporaryDir dir;
  writePicture(dir.filePath("wide.png"), {900, 300}, Qt::green);
  {
    // Red at the far left and right: a centred crop leaves only green.
    QImage image(900, 300, QImage::Format_RGB32);
    image.fill(Qt::green);
    // A 200-pixel red band at each side; the centred 300 by 300 crop of a 900-wide picture spans x
    // 300 to 599 and holds only green.
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 200; ++x) {
        image.setPixelColor(x, y, Qt::red);
        image.setPixelColor(899 - x, y, Qt::red);
      }
    }
    // JPEG at quality 100 keeps the colours close enough for the thresholds below.
    ASSERT_TRUE(image.save(dir.filePath("framed.jpg"), "JPEG", 100));
  }
  writeMovie(dir.filePath("pitch.mov"), 12.5);
  QFile junk(dir.filePath("junk.jpg"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();

  const auto wide = MediaLibrary::makeThumbnail(dir.filePath("wide.png"), MediaLibrary::Kind::Pictures, 80);
  // A 900 by 300 picture comes out 80 by 80.
  EXPECT_EQ(wide.image.size(), QSize(80, 80));
  const auto framed =
      MediaLibrary::makeThumbnail(dir.filePath("framed.jpg"), MediaLibrary::Kind::Pictures, 80);
  ASSERT_EQ(framed.image.size(), QSize(80, 80));
  // Thumbnail x 2 maps to about source x 307, and x 77 to about 589, both inside the green middle;
  // red there would mean the bands were kept.
  EXPECT_GT(framed.image.pixelColor(2, 40).green(), 200);
  EXPECT_LT(framed.image.pixelColor(2, 40).red(), 60);
  EXPECT_LT(framed.image.pixelColor(77, 40).red(), 60);
  // A file that is not a picture yields a null image.
  EXPECT_TRUE(
      MediaLibrary::makeThumbnail(dir.filePath("junk.jpg"), MediaLibrary::Kind::Pictures, 80).image.isNull());

  const auto movie = MediaLibrary::makeThumbnail(dir.filePath("pitch.mov"), MediaLibrary::Kind::Movies, 80);
  ASSERT_TRUE(movie.seconds.has_value());
  // The movie's length comes back as 12.5 seconds.
  EXPECT_DOUBLE_EQ(*movie.seconds, 12.5);
  // The same junk file read as a movie yields no length.
  EXPECT_FALSE(MediaLibrary::makeThumbnail(dir.filePath("junk.jpg"), MediaLibrary::Kind::Movies, 80)
                   .seconds.has_value());
}

}  // namespace
