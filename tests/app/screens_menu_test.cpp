/*
 * Exercises the slide-out home menu that HVViewController screens carry. It checks the closed and
 * open resting states, instant and timed transitions, the message and booking counts read when the
 * menu opens, and screens with no menu. It also covers the header text for signed-out and
 * signed-in users, fitting long names, choosing between ZIP and current location, and a saved
 * screenshot. Each test builds a ScreensFixture, pushes a TitledScreen whose title label fades
 * with the menu, and then drives it through clicks, drags or direct show and hide calls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include "app/HVMenu.h"
#include "common/OpenDialogs.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"
#include "screens_fixture.h"

using halvery::viewAlpha;

namespace {

// A menu screen with a title that fades with the menu.
class TitledScreen : public HVViewController {
 public:
  using HVViewController::HVViewController;
  // The label is created before the base viewDidLoad runs and registered for fading after it.
  void viewDidLoad() override {
    title = new QLabel(QStringLiteral("Title"), this);
    title->setGeometry(60, 25, 200, 40);
    HVViewController::viewDidLoad();
    setViewsToFadeOutForMenuButton({title});
  }
  QLabel* title = nullptr;
};

// The name label holds HTML; going through QTextDocument gives the plain text, with line breaks as
// "\n", which the expectations compare against.
QString plainTitle(const HVMenu* menu) {
  QTextDocument document;
  document.setHtml(menu->nameLabel()->text());
  return document.toPlainText();
}

// A provider in address mode, so the menu title's second line is the ZIP, 10001.
constexpr char kProvider[] =
    R"({"id":7,"name":"Dana Reyes","is_provider":1,"location_mode":"address","zip":"10001",
        "user_city":"New York","state":"NY","latitude":40.75,"longitude":-73.99,"token":"t7"})";

}  // namespace

TEST(ScreenMenu, OpensAndClosesBetweenItsTwoRestingStates) {
  ScreensFixture f;
  auto* screen = new TitledScreen(f.context);
  f.push(screen);
  halvery::ScrollView* scroll = screen->menuScrollView();
  HVMenu* menu = screen->homeMenu();
  ASSERT_TRUE(scroll && menu);

  auto expectClosed = [&] {
    // Closed, the 590-wide content is scrolled to 590 - 320 = 270, which leaves a 70-high strip at
    // the top of the screen.
    EXPECT_EQ(scroll->contentOffset().x(), 270);
    EXPECT_EQ(scroll->geometry(), QRect(0, 0, 320, 70));
    EXPECT_FALSE(menu->menuVisible());
    EXPECT_EQ(viewAlpha(screen->title), 1.0);
    // The icon rests in the top-left corner of the screen.
    EXPECT_EQ(screen->menuIcon()->mapTo(screen, QPoint(0, 0)), QPoint(0, 25));
  };
  auto expectOpen = [&] {
    EXPECT_EQ(scroll->contentOffset().x(), 0);
    EXPECT_EQ(scroll->geometry(), QRect(0, 0, 320, 568));
    EXPECT_TRUE(menu->menuVisible());
    EXPECT_EQ(viewAlpha(screen->title), 0.0);
    // The icon moves with the content: the same 270 shift takes it from x 0 to x 270.
    EXPECT_EQ(screen->menuIcon()->mapTo(screen, QPoint(0, 0)), QPoint(270, 25));
    // Opening the menu makes it the session's location update listener.
    EXPECT_EQ(f.session->locationUpdateDelegate(), menu);
  };
  expectClosed();
  EXPECT_EQ(scroll->contentSize(), QSize(590, 70));

  QTest::mouseClick(screen->menuIcon(), Qt::LeftButton);
  expectOpen();
  QTest::mouseClick(screen->menuIcon(), Qt::LeftButton);
  expectClosed();
  // Closing leaves the location listener as it was.
  EXPECT_EQ(f.session->locationUpdateDelegate(), menu);

  screen->showMenuAnimated(false);
  expectOpen();
  screen->hideMenuAnimated(false);
  expectClosed();

  // A drag that comes to rest opens it too.
  scroll->dragBy(QPointF(200, 0));
  expectOpen();

  // A drag that comes to rest closed leaves the menu closed, so one touch of the icon opens it.
  struct Drag {
    const char* what;
    bool openFirst;
    QPointF distance;
  } drags[] = {{"dragged shut", true, {-200, 0}},
               {"sideways over the title, moving nothing", false, {-120, 0}}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.what);
    if (d.openFirst) screen->showMenuAnimated(false);
    scroll->dragBy(d.distance);
    EXPECT_EQ(scroll->contentOffset().x(), 270);
    EXPECT_EQ(scroll->geometry().height(), 70);
    EXPECT_FALSE(menu->menuVisible());
    // The fading views keep the scroll's own alpha.
    EXPECT_DOUBLE_EQ(viewAlpha(screen->title), 270.0 / 320.0);
    QTest::mouseClick(screen->menuIcon(), Qt::LeftButton);
    expectOpen();
    screen->hideMenuAnimated(false);
  }

  // Leaving the screen with the menu open closes it.
  screen->showMenuAnimated(true);
  f.push(new PlainScreen(f.context));
  EXPECT_FALSE(menu->menuVisible());
  EXPECT_EQ(scroll->contentOffset().x(), 270);
}

TEST(ScreenMenu, TimedOpenAndCloseRestWithTheFadedValues) {
  // With real durations the scroll (shorter) and the fade run together; the
  // fade's end values must hold, not the scroll's alpha of its last step.
  halvery::Animations::setInstant(false);
  // Restores instant animations in a destructor, so an ASSERT that returns early does not leave
  // later tests running timed animations.
  struct Restore {
    ~Restore() { halvery::Animations::setInstant(true); }
  } restore;
  ScreensFixture f;
  auto* screen = new TitledScreen(f.context);
  f.push(screen);
  halvery::ScrollView* scroll = screen->menuScrollView();
  HVMenu* menu = screen->homeMenu();
  // At rest means the scroll is at the offset, the title fade has finished, and visibility
  // matches: visible only at offset 0.
  auto atRest = [&](double offset) {
    return scroll->contentOffset().x() == offset && !halvery::isAnimatingViewAlpha(screen->title) &&
           menu->menuVisible() == (offset == 0);
  };

  QTest::mouseClick(screen->menuIcon(), Qt::LeftButton);
  // Waits up to 5000 ms for both animations to finish.
  ASSERT_TRUE(waitUntil([&] { return atRest(0); }, 5000));
  EXPECT_EQ(viewAlpha(screen->title), 0.0);
  EXPECT_EQ(scroll->geometry().height(), 568);

  QTest::mouseClick(screen->menuIcon(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return atRest(270) && scroll->geometry().height() == 70; }, 5000));
  EXPECT_EQ(viewAlpha(screen->title), 1.0);
}

TEST(ScreenMenu, CountsRefreshWhenTheMenuOpens) {
  ScreensFixture f;
  auto* screen = new TitledScreen(f.context);
  f.push(screen);
  HVMenu* menu = screen->homeMenu();
  struct Case {
    qint64 messages, bookings;
    bool messagesShown, bookingsShown;
  } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {12, 3, true, true}, {-2, 1, false, true}};
  for (const Case& c : cases) {
    f.session->setMenuMessagesCount(c.messages);
    f.session->setMenuBookingsCount(c.bookings);
    screen->showMenuAnimated(false);
    EXPECT_EQ(menu->messagesCountLabel()->text(), QString::number(c.messages));
    EXPECT_EQ(menu->bookingsCountLabel()->text(), QString::number(c.bookings));
    EXPECT_EQ(viewAlpha(menu->messagesCountLabel()) == 1.0, c.messagesShown) << c.messages;
    EXPECT_EQ(viewAlpha(menu->bookingsCountLabel()) == 1.0, c.bookingsShown) << c.bookings;
    // Not while it stays open.
    f.session->setMenuMessagesCount(99);
    EXPECT_EQ(menu->messagesCountLabel()->text(), QString::number(c.messages));
    screen->hideMenuAnimated(false);
  }
}

TEST(ScreenMenu, ScreenWithoutMenuIgnoresMenuCalls) {
  ScreensFixture f;
  auto* screen = new PlainScreen(f.context);
  f.push(screen);
  EXPECT_EQ(screen->homeMenu(), nullptr);
  EXPECT_EQ(screen->menuIcon(), nullptr);
  screen->showMenuAnimated(true);
  screen->menuIconPressed();
  screen->hideMenuAnimated(false);
  // Appearing is tolerated too without a menu.
  screen->viewWillAppear(false);
  // The map overlay is there all the same.
  EXPECT_NE(screen->mapContainer(), nullptr);
}

TEST(ScreenMenu, HeaderShowsTheSignInButtonOrTheUser) {
  ScreensFixture f;
  auto* screen = new TitledScreen(f.context);
  f.push(screen);
  HVMenu* menu = screen->homeMenu();
  EXPECT_TRUE(menu->loginButton()->isVisibleTo(menu));
  EXPECT_FALSE(menu->profileView()->isVisibleTo(menu));

  // The first screen's menu was already built signed out, so a new screen is pushed to see the
  // signed-in header.
  f.signIn(kProvider);
  auto* other = new TitledScreen(f.context);
  f.push(other);
  HVMenu* signedIn = other->homeMenu();
  EXPECT_FALSE(signedIn->loginButton()->isVisibleTo(signedIn));
  EXPECT_TRUE(signedIn->profileView()->isVisibleTo(signedIn));
  // Address mode: name over ZIP, "ZIP CODE" selected.
  EXPECT_EQ(plainTitle(signedIn), QStringLiteral("Dana Reyes\n10001"));
  EXPECT_TRUE(signedIn->zipButton()->property("selected").toBool());
  EXPECT_FALSE(signedIn->currentButton()->property("selected").toBool());

  struct Case {
    const char* mode;
    const char* city;
    const char* state;
    const char* title;
  } cases[] = {
      {"current_location", "New York", "NY", "Dana Reyes\nNew York, NY"},
      {"", "Austin", "TX", "Dana Reyes\nAustin, TX"},
      {"address", "", "", "Dana Reyes\n10001"},
      // Not placed yet, or placed in part: no lone ", ", only what is known.
      {"current_location", "", "", "Dana Reyes\n"},
      {"current_location", "Helena", "", "Dana Reyes\nHelena"},
      {"current_location", "", "MT", "Dana Reyes\nMT"},
  };
  for (const Case& c : cases) {
    auto user = std::make_shared<HVUser>();
    user->fullName = QStringLiteral("Dana Reyes");
    user->locationMode = c.mode;
    user->userCity = c.city;
    user->userState = c.state;
    user->userZIP = QStringLiteral("10001");
    signedIn->showProfile(user);
    EXPECT_EQ(plainTitle(signedIn), QString::fromUtf8(c.title)) << c.mode;
  }
  // The first screen shows the signed-in header once it appears again.
  f.nav->popViewControllerAnimated(false);
  EXPECT_TRUE(menu->profileView()->isVisibleTo(menu));
}

TEST(ScreenMenu, NameTitleStylesEachLineWhereItFirstOccurs) {
  ScreensFixture f;
  auto* screen = new TitledScreen(f.context);
  f.push(screen);
  auto user = std::make_shared<HVUser>();
  // A null name leaves the first line empty, so the HTML starts with the line break and only the
  // ZIP line has a span.
  user->fullName = QString();
  user->locationMode = QStringLiteral("address");
  user->userZIP = QStringLiteral("10001");
  screen->homeMenu()->setNameAttributedTitle(user);
  // The empty first line carries no style; the ZIP keeps its own.
  const QString html = screen->homeMenu()->nameLabel()->text();
  EXPECT_EQ(html.count(QStringLiteral("<span")), 1);
  EXPECT_TRUE(html.startsWith(QStringLiteral("<br>"))) << html.toStdString();
}

// However long the name, the title shows its location line and stays above
// the location buttons: the name is set smaller, and at the smallest cut short.
TEST(ScreenMenu, ALongNameIsSetSmallerAboveTheLocationButtons) {
  ScreensFixture f;
  auto* screen = new TitledScreen(f.context);
  f.push(screen);
  HVMenu* menu = screen->homeMenu();
  for (const char* name : {"Dana Reyes", "Maximiliana Alexandrina Featherstonehaugh-Worthington"}) {
    SCOPED_TRACE(name);
    auto user = std::make_shared<HVUser>();
    user->fullName = QString::fromUtf8(name);
    user->locationMode = QStringLiteral("address");
    user->userZIP = QStringLiteral("10001");
    menu->setNameAttributedTitle(user);
    QLabel* title = menu->nameLabel();
    const QString shown = plainTitle(menu);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n10001"))) << shown.toStdString();
    // A name that fits is shown whole; a longer one keeps at least its first 10 characters and
    // ends in an ellipsis (U+2026).
    EXPECT_TRUE(shown == user->fullName + QStringLiteral("\n10001") ||
                (shown.startsWith(user->fullName.left(10)) && shown.contains(QChar(0x2026))))
        << shown.toStdString();
    EXPECT_LE(title->heightForWidth(title->width()), title->height());
    // The text, centred in the label, ends where the buttons' row begins at the latest.
    const int textBottom = title->y() + (title->height() + title->heightForWidth(title->width())) / 2;
    EXPECT_LE(textBottom, menu->zipButton()->geometry().bottom());
  }
}

TEST(ScreenMenu, LocationModeNeedsLocationAccessForCurrent) {
  // Clears alerts left over from earlier tests, so the counts below see only this test's alerts.
  halvery_test::dismissAlerts();
  {
    // No position source: not authorized.
    ScreensFixture f;
    f.signIn(kProvider);
    auto* screen = new TitledScreen(f.context);
    f.push(screen);
    HVMenu* menu = screen->homeMenu();
    // With no position source the click raises one alert and the mode stays "address", with ZIP
    // still selected.
    QTest::mouseClick(menu->currentButton(), Qt::LeftButton);
    ASSERT_EQ(halvery_test::openAlerts().size(), 1);
    halvery::AlertView* alert = halvery_test::openAlerts().first();
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert->message(),
              QStringLiteral("This app does not have access to your location, please enable it in settings"));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(menu->zipButton()->property("selected").toBool());
    EXPECT_EQ(f.session->loggedInUser()->locationMode, QStringLiteral("address"));
    halvery_test::dismissAlerts();
  }
  {
    // With a position given, current location is accepted with no alert, and ZIP switches back.
    ScreensFixture f(QUrl(QStringLiteral("http://127.0.0.1:9")), halvery::GeoCoordinate{40.75, -73.99});
    f.signIn(kProvider);
    auto* screen = new TitledScreen(f.context);
    f.push(screen);
    HVMenu* menu = screen->homeMenu();
    QTest::mouseClick(menu->currentButton(), Qt::LeftButton);
    EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
    EXPECT_TRUE(menu->currentButton()->property("selected").toBool());
    EXPECT_EQ(f.session->loggedInUser()->locationMode, QStringLiteral("current_location"));
    QTest::mouseClick(menu->zipButton(), Qt::LeftButton);
    EXPECT_EQ(f.session->loggedInUser()->locationMode, QStringLiteral("address"));
    EXPECT_EQ(plainTitle(menu), QStringLiteral("Dana Reyes\n10001"));
  }
}

TEST(ScreenMenu, ScreenshotWithTheMenuOpen) {
  ScreensFixture f;
  f.signIn(kProvider);
  f.session->setMenuMessagesCount(2);
  f.session->setMenuBookingsCount(1);
  auto* screen = new TitledScreen(f.context);
  f.push(screen);
  screen->showMenuAnimated(false);
  const QImage shot = f.window.grab().toImage();
  // Saved next to the test executable.
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("screens_menu_open.png");
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
  // The panel covers the left 270 points; the screen shows right of it.
  EXPECT_NE(shot.pixelColor(100, 300), shot.pixelColor(300, 300));
}
