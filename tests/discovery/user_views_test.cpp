/*
 * Tests the user list cell and the user info window, driving each through its setters and checking
 * text, image names, visibility and exact geometry. Two small delegate structs count each
 * callback, so a test can show that a click reaches exactly one handler. The cell tests cover the
 * dollar-tier label with its badge and mark, laid out left to right, the favourite images, the
 * title, and names and taglines that must fit their lines. The window tests cover the favourite
 * images, the projects badge that reaches above the card by kBadgeOverhang, and how the title
 * moves down to clear that badge and back.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "discovery/HVUserCell.h"
#include "discovery/HVUserInfoWindow.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/ImageView.h"

namespace {

// Each counter starts at zero and only goes up, once per callback.
struct CellTaps : HVUserCellDelegate {
  int pitch = 0, favourite = 0;
  void userCellWatchPitchButtonPressed(HVUserCell*) override { ++pitch; }
  void userCellFavouriteButtonPressed(HVUserCell*) override { ++favourite; }
};

// window counts presses on the card itself, so the tests can check that a button click does not
// also count as a window press.
struct WindowTaps : HVUserWindowDelegate {
  int window = 0, pitch = 0, favourite = 0;
  void userWindowPressed(HVUserInfoWindow*) override { ++window; }
  void userWindowWatchPitchButtonPressed(HVUserInfoWindow*) override { ++pitch; }
  void userWindowFavouriteButtonPressed(HVUserInfoWindow*) override { ++favourite; }
};

}  // namespace

TEST(HVUserCell, PriceTierBadgeAndLinkedInMark) {
  HVUserCell cell(QStringLiteral("identifier"));
  // Measures one "$" at tier 1; the cases below scale by this width. For example, if one sign is 8
  // wide, "$$$" must be between 21 and 24 wide, which allows one point less per sign for rounding.
  const int dollarWidth = [&] {
    cell.setNumberOfDollarSigns(1, 0, false);
    return cell.hourlyRateLabel()->width();
  }();
  ASSERT_GT(dollarWidth, 0);
  // Tier -1 gives empty text with nothing shown, and tier 0 with a badge still shows the badge.
  struct Case {
    int tier, badge;
    bool linked;
    QString text;
    bool badgeShown, markShown;
    int markLeftOf;  // 0: the rate label, 1: the badge
  } cases[] = {
      {3, 0, true, "$$$", false, true, 0}, {5, 4, false, "$$$$$", true, false, 0},
      {2, 1, true, "$$", true, true, 1},   {0, 2, false, "", true, false, 0},
      {-1, 0, false, "", false, false, 0},
  };
  for (const auto& c : cases) {
    cell.setNumberOfDollarSigns(c.tier, c.badge, c.linked);
    const QRect rate = cell.hourlyRateLabel()->geometry();
    EXPECT_EQ(cell.hourlyRateLabel()->text(), c.text) << c.tier;
    // The rate label stays at x 10, y 60 and height 20; only its width follows the text.
    EXPECT_EQ(rate, QRect(10, 60, rate.width(), 20));
    EXPECT_GE(rate.width(), c.text.size() * dollarWidth - c.text.size()) << c.tier;
    EXPECT_LE(rate.width(), c.text.size() * dollarWidth) << c.tier;
    EXPECT_EQ(cell.dewDropView()->isVisibleTo(&cell), c.badgeShown) << c.tier;
    if (c.badgeShown) {
      // The badge is 20 by 20 at y 58, three points after the label. For example, a label at x 10
      // that is 24 wide has right() 33, so the badge sits at x 37.
      EXPECT_EQ(cell.dewDropView()->geometry(), QRect(rate.right() + 1 + 3, 58, 20, 20)) << c.tier;
      EXPECT_EQ(cell.dewDropView()->imageName(), QStringLiteral("Dewdrop-%1").arg(c.badge));
    }
    EXPECT_EQ(cell.linkedInIcon()->isVisibleTo(&cell), c.markShown) << c.tier;
    if (c.markShown) {
      // The mark goes five points after whichever item ends the row: the badge when it is shown,
      // as in the tier 2 case, and otherwise the rate label.
      const int left = c.markLeftOf == 1 ? cell.dewDropView()->geometry().right() + 1 : rate.right() + 1;
      EXPECT_EQ(cell.linkedInIcon()->geometry(), QRect(left + 5, 58, 20, 20)) << c.tier;
    }
  }
  // Tier 0 (a demander): an empty label 0 wide, so a badge starts at x 13.
  cell.setNumberOfDollarSigns(0, 1, false);
  EXPECT_EQ(cell.hourlyRateLabel()->width(), 0);
  EXPECT_EQ(cell.dewDropView()->x(), 13);
}

TEST(HVUserCell, FavouriteStateTitleAndButtons) {
  HVUserCell cell(QStringLiteral("identifier"));
  EXPECT_EQ(cell.favouritesButton()->imageName(), "List-Favourite-Off");
  EXPECT_EQ(cell.playVideoPitchButton()->imageName(), "List-Video-Off");
  cell.setFavouritesSelected(true);
  EXPECT_EQ(cell.favouritesButton()->imageName(), "List-Favourite");
  cell.setFavouritesSelected(false);
  EXPECT_EQ(cell.favouritesButton()->imageName(), "List-Favourite-Off");

  cell.setAttributedTitleWithNameString("Ann Lee", "");
  // With an empty address, the title text is the name followed by a carriage return.
  EXPECT_EQ(cell.titleText(), "Ann Lee\r");

  CellTaps taps;
  cell.setDelegate(&taps);
  cell.show();
  // Each click must reach only its own callback, once.
  QTest::mouseClick(cell.playVideoPitchButton(), Qt::LeftButton);
  QTest::mouseClick(cell.favouritesButton(), Qt::LeftButton);
  EXPECT_EQ(taps.pitch, 1);
  EXPECT_EQ(taps.favourite, 1);
}

// A long name is set smaller so that the distance still shows below it, and a
// long tagline keeps to its line, cut short, instead of being cut through.
// Without a distance (nobody signed in) a short name keeps its full size.
TEST(HVUserCell, LongNamesAndTaglinesStayInTheirLines) {
  const struct {
    const char* name;
    const char* address;
    const char* tagline;
    bool nameAtFullSize, taglineWhole;
  } cases[] = {
      {"Ann Lee", "12 MILES AWAY", "Brand designer", true, true},
      {"Ann Lee", "", "Brand designer", true, true},
      {"Maximiliana Featherstonehaugh-Worthington", "12 MILES AWAY", "Brand designer", false, true},
      {"Maximiliana Featherstonehaugh-Worthington", "", "Brand designer", false, true},
      {"Ann Lee", "12 MILES AWAY",
       "Award-winning brand designer and illustrator for growing companies across the country", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.address);
    HVUserCell cell(QStringLiteral("identifier"));
    cell.setAttributedTitleWithNameString(QString::fromUtf8(c.name), QString::fromUtf8(c.address));
    cell.descriptionLabel()->setText(QString::fromUtf8(c.tagline));
    const QRect title = cell.label()->geometry();
    // With an address, the title label must be at least as tall as its text needs at its width;
    // cases without an address skip this check.
    if (*c.address) {
      EXPECT_LE(cell.label()->heightForWidth(title.width()), title.height());
    }
    // Full size is told apart by the label's rich text carrying font-size:20px, which the long
    // names must not carry.
    EXPECT_EQ(cell.label()->text().contains(QStringLiteral("font-size:20px")), c.nameAtFullSize);

    // shownLines is only available on ElidedLabel, so the case stops here if the tagline is some
    // other label.
    auto* tagline = dynamic_cast<halvery::ElidedLabel*>(cell.descriptionLabel());
    ASSERT_NE(tagline, nullptr);
    const QStringList lines = tagline->shownLines();
    // There must be exactly one shown line, and it must fit the label's width. It equals the full
    // text only when nothing was cut, while text() still keeps the whole tagline.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LE(QFontMetrics(tagline->font()).horizontalAdvance(lines.first()), tagline->width());
    EXPECT_EQ(lines.first() == tagline->text(), c.taglineWhole);
    EXPECT_EQ(tagline->text(), QString::fromUtf8(c.tagline));
  }
}

TEST(HVUserInfoWindow, StatesAndTouches) {
  // cardGeometry returns the rect it was built with, in the card's own terms.
  HVUserInfoWindow window(QRect(0, 0, 205, 160));
  EXPECT_EQ(window.cardGeometry(), QRect(0, 0, 205, 160));
  // Before any setter is called, the favourite button shows the selected image; setting false
  // switches it to Off.
  EXPECT_EQ(window.favouritesButton()->imageName(), "Map-Favourite");
  EXPECT_FALSE(window.fullFavouritesButton()->isVisibleTo(&window));
  EXPECT_FALSE(window.numberOfOpenBookingsLabel()->isVisibleTo(&window));

  window.setFavouritesSelected(false);
  EXPECT_EQ(window.favouritesButton()->imageName(), "Map-Favourite-Off");
  EXPECT_EQ(window.fullFavouritesButton()->imageName(), "Map-Full-Favourite-Off");
  window.setFavouritesSelected(true);
  EXPECT_EQ(window.fullFavouritesButton()->imageName(), "Map-Full-Favourite");

  window.setNumberOfOpenBookings(2);
  EXPECT_TRUE(window.numberOfOpenBookingsLabel()->isVisibleTo(&window));
  EXPECT_EQ(window.numberOfOpenBookingsLabel()->text(), "Projects: 2");
  // The badge reaches 10 points above the card.
  EXPECT_EQ(
      window.numberOfOpenBookingsLabel()->mapTo(&window, QPoint(0, 0)).y() - HVUserInfoWindow::kBadgeOverhang,
      -10);
  window.setNumberOfOpenBookings(0);
  EXPECT_FALSE(window.numberOfOpenBookingsLabel()->isVisibleTo(&window));

  WindowTaps taps;
  window.setDelegate(&taps);
  window.show();
  // A click away from the buttons counts as a window press; the button clicks below must leave
  // that count at 1.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 50));  // the picture
  EXPECT_EQ(taps.window, 1);
  QTest::mouseClick(window.playVideoPitchButton(), Qt::LeftButton);
  EXPECT_EQ(taps.pitch, 1);
  EXPECT_EQ(taps.window, 1);
  QTest::mouseClick(window.favouritesButton(), Qt::LeftButton);
  EXPECT_EQ(taps.favourite, 1);
  EXPECT_EQ(taps.window, 1);
}

TEST(HVUserInfoWindow, TheProjectsBadgeStaysAtTheCornerAndNeverCoversTheName) {
  struct Case {
    const char* name;
    std::int64_t projects;
  };
  const Case cases[] = {
      {"Jo Li", 0},
      {"Jo Li", 3},
      {"Maximiliana Alexandrina Featherstonehaugh-Worthington", 0},
      {"Maximiliana Alexandrina Featherstonehaugh-Worthington", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << c.projects << " projects");
    HVUserInfoWindow window(QRect(0, 0, 205, 160));
    window.setAttributedTitleWithNameString(QString::fromUtf8(c.name), QStringLiteral("12 MILES AWAY"));
    window.setNumberOfOpenBookings(c.projects);
    window.show();
    // The card in the window's own coordinates, below the strip the badge reaches into.
    const QRect card(0, HVUserInfoWindow::kBadgeOverhang, 205, 160);
    const QRect title = window.label()->geometry();
    const QRect badge = window.numberOfOpenBookingsLabel()->geometry();

    // The badge: 70 by 20 at the card's right edge, reaching 10 above its top.
    EXPECT_EQ(badge, QRect(card.right() + 1 - 70, card.top() - 10, 70, 20));
    // The whole title is shown, clear of the badge and of the description line.
    EXPECT_GE(title.height(), window.label()->heightForWidth(title.width()));
    // The title must end no lower than the top of the description line.
    EXPECT_LE(title.bottom(), window.descriptionLabel()->geometry().top());
    // With projects, the title must clear the badge; with none, it starts at the card's top.
    if (c.projects != 0) {
      EXPECT_FALSE(title.intersects(badge));
    } else {
      EXPECT_EQ(title.top(), card.top());
    }
  }

  // The title moves below the badge when it comes, and back up once it goes.
  HVUserInfoWindow window(QRect(0, 0, 205, 160));
  window.setAttributedTitleWithNameString(QStringLiteral("Jo Li"), QString());
  const QRect alone = window.label()->geometry();
  EXPECT_EQ(alone.topLeft(), QPoint(10, HVUserInfoWindow::kBadgeOverhang));
  window.setNumberOfOpenBookings(2);
  EXPECT_GT(window.label()->y(), alone.y());
  window.setNumberOfOpenBookings(0);
  EXPECT_EQ(window.label()->geometry(), alone);
}
