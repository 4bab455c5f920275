/*
 * Tests of the favourites row: the price tier text with its badge and LinkedIn mark, elision of a
 * long name and tagline, the delete-mode slide, the right-hand button column under each pair of
 * hidden states, the delegate call each button makes, the row made from the storyboard, and
 * profile photos fetched through the image cache. Most tests build the row without a cache. The
 * photo fixture serves a small PNG and a failing path from a loopback server, and waits for the
 * cache to answer its own request before it checks what the row shows.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVUser.h"
#include "app/network_test_server.h"
#include "discovery/HVFavouritesCell.h"
#include "discovery/HVRowViews.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// Bounds each wait on the loopback server's answers.
constexpr int kTimeoutMs = 15000;

TEST(FavouritesCell, PriceTierBadgeAndLinkedInMark) {
  HVFavouritesCell cell{nullptr};
  cell.setNumberOfDollarSigns(3, 0, false);
  EXPECT_EQ(cell.hourlyRateLabel()->text(), QStringLiteral("$$$"));
  const QFontMetricsF metrics(cell.hourlyRateLabel()->font());
  // The label is sized to its text, rounded up to whole pixels: an advance of 21.3 gives a width
  // of 22.
  EXPECT_EQ(cell.hourlyRateLabel()->width(), static_cast<int>(std::ceil(metrics.horizontalAdvance("$$$"))));
  EXPECT_TRUE(cell.badgeView()->isHidden());
  EXPECT_TRUE(cell.linkedInIcon()->isHidden());

  cell.setNumberOfDollarSigns(2, 4, true);
  const QRect rate = cell.hourlyRateLabel()->geometry();
  EXPECT_EQ(cell.hourlyRateLabel()->text(), QStringLiteral("$$"));
  EXPECT_FALSE(cell.badgeView()->isHidden());
  EXPECT_EQ(cell.badgeView()->imageName(), QStringLiteral("Dewdrop-4"));
  // right() is the last pixel inside the label, so right() + 1 + 3 leaves a 3 px gap. The badge is
  // raised 2 px and is a square as tall as the rate label.
  EXPECT_EQ(cell.badgeView()->geometry(),
            QRect(rate.right() + 1 + 3, rate.y() - 2, rate.height(), rate.height()));
  EXPECT_EQ(cell.linkedInIcon()->geometry(),
            QRect(cell.badgeView()->geometry().right() + 1 + 5, rate.y() - 2, rate.height(), rate.height()));

  // With no dollars and no badge, the mark sits 5 px from the empty label's x, as if the label
  // took no width.
  cell.setNumberOfDollarSigns(0, 0, true);
  EXPECT_EQ(cell.hourlyRateLabel()->text(), QString());
  EXPECT_EQ(cell.linkedInIcon()->x(), cell.hourlyRateLabel()->x() + 5);
}

TEST(FavouritesCell, ALongNameAndTaglineStayInTheirLines) {
  HVFavouritesCell cell{nullptr};
  cell.setAttributedTitleWithNameString(QStringLiteral("Maximiliana Featherstonehaugh-Worthington"),
                                        QStringLiteral("12 MILES AWAY"));
  const QString tagline =
      QStringLiteral("Award-winning brand designer and illustrator for growing companies across the country");
  cell.descriptionLabel()->setText(tagline);
  QLabel* title = cell.userNameLabel();
  // The wrapped name with its distance line must fit the label's height, or the second line would
  // be clipped.
  EXPECT_LE(title->heightForWidth(title->width()), title->height()) << "the distance line still shows";
  auto* shown = dynamic_cast<halvery::ElidedLabel*>(cell.descriptionLabel());
  ASSERT_NE(shown, nullptr);
  const QStringList lines = shown->shownLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().endsWith(QChar(0x2026)));
  // The elided line, measured with integer metrics, must fit within the label's width.
  EXPECT_LE(QFontMetrics(shown->font()).horizontalAdvance(lines.first()), shown->width());
}

TEST(FavouritesCell, DeleteModeSlidesTheContentOnce) {
  HVFavouritesCell cell{nullptr};
  // Hiding when nothing is shown must leave the container where it is.
  cell.hideDeleteButton(true);  // not in delete mode: nothing moves
  EXPECT_EQ(cell.containerView()->x(), 0);
  EXPECT_EQ(halvery::viewAlpha(cell.deleteButton()), 0.0);

  // Called twice, the content still slides only once: it ends at 60, not 120.
  cell.showDeleteButton(true);
  cell.showDeleteButton(false);
  EXPECT_TRUE(cell.deleteShowing());
  EXPECT_EQ(cell.containerView()->x(), 60);
  EXPECT_EQ(halvery::viewAlpha(cell.deleteButton()), 1.0);

  cell.hideDeleteButton(false);
  cell.hideDeleteButton(false);
  EXPECT_FALSE(cell.deleteShowing());
  EXPECT_EQ(cell.containerView()->x(), 0);
  EXPECT_EQ(halvery::viewAlpha(cell.deleteButton()), 0.0);
}

// The button column for each pair of states, whatever came before: a reused
// row never keeps the column of an earlier fill.
TEST(FavouritesCell, TheButtonColumnFollowsBothStatesInAnyOrder) {
  struct Column {
    bool messageShown, hireShown;
    QRect message, location;
  };
  // The column is 50 px wide at x 270 and 120 tall. It holds three 40 px slots, or two 60 px
  // halves, or the location button alone over the full height.
  const Column threeSlots{true, true, QRect(270, 0, 50, 40), QRect(270, 40, 50, 40)};
  const Column twoHalves{true, false, QRect(270, 0, 50, 60), QRect(270, 60, 50, 60)};
  const Column locationOnly{false, false, QRect(), QRect(270, 0, 50, 120)};
  struct Step {
    bool hireAndMessageHidden, hireHidden;
    const Column& column;
  };
  // Every sequence of fills visits every state from every state.
  const Step sequence[] = {
      {false, false, threeSlots},  {false, true, twoHalves},    {true, true, locationOnly},
      {false, false, threeSlots},  {true, false, locationOnly}, {false, true, twoHalves},
      {true, false, locationOnly}, {true, true, locationOnly},  {false, true, twoHalves},
      {false, false, threeSlots},  {true, true, locationOnly},  {false, false, threeSlots},
  };
  HVImageCache cache;  // composes the images on a canvas
  HVFavouritesCell cell(&cache);
  cell.show();
  int i = 0;
  for (const Step& step : sequence) {
    // A fill sets both states, as the lists do.
    cell.setHireHidden(step.hireHidden);
    cell.setHireAndMessageHidden(step.hireAndMessageHidden);
    // The step index names the failing step in the output.
    SCOPED_TRACE(i++);
    EXPECT_EQ(cell.hireAndMessageHidden(), step.hireAndMessageHidden);
    EXPECT_EQ(cell.hireHidden(), step.hireHidden);
    EXPECT_EQ(cell.messageButton()->isVisible(), step.column.messageShown);
    EXPECT_EQ(cell.bookButton()->isVisible(), step.column.hireShown);
    EXPECT_EQ(cell.locationButton()->geometry(), step.column.location);
    if (step.column.messageShown) {
      EXPECT_EQ(cell.messageButton()->geometry(), step.column.message);
    }
    if (step.column.hireShown) {
      EXPECT_EQ(cell.bookButton()->geometry(), QRect(270, 80, 50, 40));
    }
    // Shared slots show the plain images; the stretched buttons their images on a canvas.
    const bool plain = step.column.location.height() == 40;
    EXPECT_EQ(cell.locationButton()->imageName().isEmpty(), !plain);
  }
}

TEST(FavouritesCell, EachButtonReportsItsOwnOperation) {
  HVFavouritesCell cell{nullptr};
  cell.resize(320, 120);
  cell.show();
  // Turns on delete mode so the delete button is among those clicked.
  cell.showDeleteButton(false);
  // Records each delegate call and the row it names. The comma operator appends to both lists.
  struct Calls : HVFavouritesCellDelegate {
    void favouritesCellBookPressed(HVFavouritesRow* c) override { seen << QStringLiteral("book"), rows << c; }
    void favouritesCellMessagePressed(HVFavouritesRow* c) override {
      seen << QStringLiteral("message"), rows << c;
    }
    void favouritesCellLocationPressed(HVFavouritesRow* c) override {
      seen << QStringLiteral("location"), rows << c;
    }
    void favouritesCellTapped(HVFavouritesRow* c) override { seen << QStringLiteral("tapped"), rows << c; }
    void favouritesCellDeletePressed(HVFavouritesRow* c) override {
      seen << QStringLiteral("delete"), rows << c;
    }
    QStringList seen;
    QList<HVFavouritesRow*> rows;
  } calls;
  cell.setDelegate(&calls);
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(cell.messageButton()),
                                  static_cast<QAbstractButton*>(cell.locationButton()),
                                  static_cast<QAbstractButton*>(cell.bookButton()),
                                  static_cast<QAbstractButton*>(cell.deleteButton())}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // One call per click, in click order, and none of them is a tap.
  EXPECT_EQ(calls.seen, (QStringList{"message", "location", "book", "delete"}));
  for (HVFavouritesRow* row : calls.rows) EXPECT_EQ(row, &cell);

  // Lists of other libraries make the row by its identifier.
  HVContext context;
  // Registration must happen before the storyboard can build the row by its identifier.
  HVFavouritesCell::registerInStoryboard(context.storyboard());
  std::unique_ptr<QWidget> made(
      context.storyboard().instantiateWithIdentifier(QStringLiteral("HVFavouritesCell")));
  auto* row = dynamic_cast<HVFavouritesRow*>(made.get());
  ASSERT_NE(row, nullptr);
  // A row built this way gets the list's row size.
  EXPECT_EQ(row->rowWidget()->size(), QSize(320, 120));
}

class FavouritesCellPicture : public ::testing::Test {
 protected:
  // Encodes a 30x30 blue PNG for /photo.png. /missing.png answers 404.
  void SetUp() override {
    QImage photo(30, 30, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    QBuffer buffer(&m_png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    server.answer("/photo.png", {200, m_png.toStdString(), "image/png"});
    server.answer("/missing.png", {404, "gone", "text/plain"});
  }

  std::shared_ptr<HVUser> userWithPhoto(const QString& path) {
    auto user = std::make_shared<HVUser>();
    user->photoURL = server.url(path);
    return user;
  }

  // Waits until the cache has handed out `url` (its other askers come first).
  void waitForDelivery(const QString& url) {
    bool delivered = false;
    // This request is queued behind the row's own, so when it is answered the row's callback has
    // already run.
    cache.getImageWithURL(QUrl(url), [&delivered](const QImage&) { delivered = true; });
    ASSERT_TRUE(halvery_test::waitUntil([&] { return delivered; }, kTimeoutMs));
  }

  QByteArray m_png;
  halvery_test::LoopbackServer server;
  HVImageCache cache;
  // Declared last, so the row is destroyed before the cache and the server it uses.
  HVFavouritesCell cell{&cache};
};

TEST_F(FavouritesCellPicture, APhotoGoesOnlyIntoTheRowStillShowingItsUser) {
  cell.show();
  const auto first = userWithPhoto(QStringLiteral("/photo.png"));
  cell.showPictureOfUser(first);
  // The placeholder shows while the photo is loading.
  EXPECT_EQ(cell.profileImageView()->imageName(), QStringLiteral("Profile-Blank"));
  // Reused for someone without a photo before the first photo arrives.
  const auto second = std::make_shared<HVUser>();
  cell.showPictureOfUser(second);
  waitForDelivery(first->photoURL);
  // The late photo is dropped because the row now shows another user.
  EXPECT_EQ(cell.profileImageView()->imageName(), QStringLiteral("Profile-Blank"));

  // Shown again for the first user: the photo (now cached) goes in at once.
  cell.showPictureOfUser(first);
  // A blue pixel shows the cached photo went in during the call, with no wait.
  EXPECT_EQ(cell.profileImageView()->image().pixelColor(5, 5), QColor(Qt::blue));
}

// A new row is filled before the list shows it: a photo the cache holds goes in all the same.
TEST_F(FavouritesCellPicture, ANewRowTakesAHeldPhotoBeforeItIsShown) {
  const auto user = userWithPhoto(QStringLiteral("/photo.png"));
  waitForDelivery(user->photoURL);
  HVFavouritesCell fresh{&cache};
  // Never shown, so the row is still hidden when it is filled.
  ASSERT_TRUE(fresh.isHidden());
  fresh.showPictureOfUser(user);
  EXPECT_EQ(fresh.profileImageView()->image().pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(FavouritesCellPicture, ARowOffScreenOrAPhotoThatFailsKeepsThePlaceholder) {
  cell.show();
  const auto missing = userWithPhoto(QStringLiteral("/missing.png"));
  cell.showPictureOfUser(missing);
  waitForDelivery(missing->photoURL);
  // A 404 answer leaves the placeholder in place.
  EXPECT_EQ(cell.profileImageView()->imageName(), QStringLiteral("Profile-Blank"));

  // A row put away for reuse takes no photo.
  cache.dumpCache();
  const auto user = userWithPhoto(QStringLiteral("/photo.png"));
  cell.showPictureOfUser(user);
  // The row is hidden after asking and before the answer comes back.
  cell.hide();
  waitForDelivery(user->photoURL);
  EXPECT_EQ(cell.profileImageView()->imageName(), QStringLiteral("Profile-Blank"));
}

}  // namespace
