/*
 * Drives the profile screen end to end against the backend that BackendSuite provides. Each test
 * signs in, or stays signed out, through ProfileScreensFixture, opens a user's profile on the
 * fixture's navigation stack, and checks layout, sent request paths, alerts and what the backend
 * stores. Small helpers read the screen back through its widgets: the label texts of a section,
 * the first text of each section view, and the review rows once the reviews reply has arrived.
 * ProfileScreenTest clears open alerts and builds a fresh fixture before each test; PortfolioTest
 * adds a loopback HTTP server and PitchTest finds the video pitch overlay. Replies are
 * asynchronous, so every such check polls with waitUntil up to the fixture's timeout.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "app/network_test_server.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "discovery/HVRowViews.h"
#include "platform/media/MoviePlayer.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"
#include "platform/widgets/WebView.h"
#include "profile_screens_fixture.h"

namespace {

// One timeout for every wait in this file, taken from the fixture so the helpers and the fixture's
// own waits agree.
constexpr int kTimeoutMs = ProfileScreensFixture::kTimeoutMs;

// The texts of the labels in a section, top to bottom.
QStringList textsIn(const QWidget* section) {
  QStringList texts;
  // findChildren searches recursively, so labels nested inside a section's subviews are collected
  // too, in the order Qt holds the children.
  for (const QLabel* label : section->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// The section views of the page, top to bottom, with the first text of each.
QStringList sectionTitles(const HVProfileViewController& screen) {
  QStringList titles;
  // A view already deleted leaves a null QPointer; it still gets an entry so the titles stay
  // index-aligned with viewsToRemove(). For example, with three views and the middle one gone, the
  // result is {"Profile", "", "Reviews"}.
  for (const QPointer<QWidget>& view : screen.viewsToRemove()) {
    const QStringList texts = view ? textsIn(view) : QStringList();
    // A section with no labels also yields an empty string rather than being skipped, which keeps
    // the same alignment.
    titles << (texts.isEmpty() ? QString() : texts.first());
  }
  return titles;
}

// The review rows once the reviews reply has laid them out.
QList<QWidget*> reviewRows(const HVProfileViewController& screen) {
  QList<QWidget*> rows;
  // Before the screen has a review view there are no rows, and an empty list comes back instead of
  // a null dereference.
  if (!screen.reviewView()) return rows;
  // Only direct children are rows. The direct QLabel children are dropped, so a label placed
  // straight on the review view is not mistaken for a review row.
  for (QWidget* child : screen.reviewView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!qobject_cast<QLabel*>(child)) rows << child;
  }
  return rows;
}

// Polled by the tests: the review view counts as laid out once its height is anything other than
// 30.
bool reviewsLaidOut(const HVProfileViewController& screen) {
  return screen.reviewView() && screen.reviewView()->height() != 30;
}

// The most recently opened alert, or null when none is open. SetUp dismisses alerts first, so this
// only sees alerts raised by the current test.
halvery::AlertView* lastAlert() {
  const QList<halvery::AlertView*> open = halvery_test::openAlerts();
  return open.isEmpty() ? nullptr : open.last();
}

// Base fixture for every test here. It owns the ProfileScreensFixture and can ask the backend
// directly whether a favourite was stored.
class ProfileScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    // Dismissed before the fixture is built so that no alert left by an earlier test can satisfy a
    // lastAlert() check.
    halvery_test::dismissAlerts();
    fixture = std::make_unique<ProfileScreensFixture>(*backend);
  }
  void TearDown() override {
    // One test turns animations off instant mode; restoring it here, before the fixture and its
    // screens are destroyed, keeps later tests on instant animations.
    halvery::Animations::setInstant(true);
    fixture.reset();
  }

  // Whether the backend lists `user` among the signed-in user's favourites.
  bool backendKeeps(const HVUser& user) {
    const HVUser& me = *fixture->session->loggedInUser();
    std::optional<QJsonObject> reply;
    bool answered = false;
    // Asks the backend itself, not the session's cached favourites, so a test can tell a local
    // toggle apart from one the server has stored.
    fixture->handler.sendHVRequestWithTrailingURL(
        QStringLiteral("favourites/list"),
        {{QStringLiteral("token"), me.userToken},
         {QStringLiteral("demander_id"), QString::number(me.userID)}},
        [&](const std::optional<QJsonObject>& r, const QStringList&) {
          reply = r;
          answered = true;
        });
    // Returns false when no answer arrives in time or the reply is empty, the same result as an
    // answer without the user.
    if (!halvery_test::waitUntil([&] { return answered; }, kTimeoutMs) || !reply) return false;
    // Each entry's provider id is compared with the user's id; the first match ends the search
    // with true.
    for (const QJsonValue& entry : reply->value(QStringLiteral("response")).toArray()) {
      if (entry[QStringLiteral("provider")][QStringLiteral("id")].toInt() == user.userID) return true;
    }
    return false;
  }

  // Rebuilt per test in SetUp and reset in TearDown, so no screen, session or transport log
  // carries over between tests.
  std::unique_ptr<ProfileScreensFixture> fixture;
};

// Signed in as the demo client and viewing a talent: checks the header, the buttons, the recorded
// view, the section order and the reviews section.
TEST_F(ProfileScreenTest, ATalentProfileWithItsReviews) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(maya);
  HVProfileViewController* screen = fixture->openProfile(maya);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(fixture->top(), screen);

  // The title is the name, a carriage return, then a distance line ending in " MILES AWAY". The
  // signed-out test below expects only the name and the carriage return.
  EXPECT_TRUE(screen->titleText().startsWith(QStringLiteral("Maya Torres\r")));
  EXPECT_TRUE(screen->titleText().endsWith(QStringLiteral(" MILES AWAY")));
  EXPECT_EQ(screen->descriptionLabel()->text(), maya->userDescription);
  EXPECT_TRUE(screen->watchPitchButton()->isVisible());
  EXPECT_TRUE(screen->hireUserButton()->isVisible());
  EXPECT_TRUE(screen->favouriteUserButton()->isVisible());
  // Edit is shown only on one's own profile; a visitor sees pitch, hire and favourite instead.
  EXPECT_FALSE(screen->editButton()->isVisible());
  // The demo client keeps her among his favourites.
  EXPECT_EQ(screen->favouriteUserButton()->imageName(), QStringLiteral("Profile-Favourite"));
  // Viewing another user's profile sends a view count; the own-profile test checks that it is not
  // sent for oneself.
  EXPECT_TRUE(fixture->transport->sentPaths.contains(QStringLiteral("user/increment_profile_views")));

  // A portfolio and no projects: the sections start 20 points below the portfolio button.
  ASSERT_FALSE(maya->portfolioLink.isEmpty());
  EXPECT_TRUE(screen->portfolioButton()->isVisible());
  const QStringList titles = sectionTitles(*screen);
  ASSERT_GE(titles.size(), 3);
  EXPECT_EQ(titles.first(), QStringLiteral("Profile"));
  // QRect::bottom() is the last row inside the rect, hence the +1. For example, a button at y 300
  // with height 40 has bottom 339, so the first section starts at 340 + 20 = 360.
  EXPECT_EQ(screen->viewsToRemove().first()->y(), screen->portfolioButton()->geometry().bottom() + 1 + 20);
  EXPECT_TRUE(titles.contains(QStringLiteral("Skills")));
  EXPECT_EQ(titles.last(), QStringLiteral("Reviews"));

  // Her reviews come from the clients, with their stars and dates.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return reviewsLaidOut(*screen); }, kTimeoutMs));
  const QList<QWidget*> rows = reviewRows(*screen);
  ASSERT_FALSE(rows.isEmpty());
  const QStringList first = textsIn(rows.first());
  // Each row carries exactly three labels; the first is the client's name and the second the
  // review text, which the loop below relies on.
  ASSERT_EQ(first.size(), 3);
  EXPECT_FALSE(first[0].isEmpty());  // the reviewing client's name
  const auto stars = rows.first()->findChildren<halvery::ImageView*>();
  // One star image per row, whose image name encodes the rating, for example "Stars-5" for the
  // demo client's review.
  ASSERT_EQ(stars.size(), 1);
  EXPECT_TRUE(stars.first()->imageName().startsWith(QStringLiteral("Stars-")));
  bool fromTheDemoClient = false;
  for (QWidget* row : rows) {
    const QStringList texts = textsIn(row);
    if (texts[0] == QLatin1String("Daniel Brooks")) {
      fromTheDemoClient = true;
      EXPECT_EQ(texts[1], QStringLiteral("Fast, friendly and the new logo is perfect."));
      EXPECT_EQ(row->findChild<halvery::ImageView*>()->imageName(), QStringLiteral("Stars-5"));
    }
  }
  EXPECT_TRUE(fromTheDemoClient);
  // The review view is sized to end exactly at its last row, and the scroll view's content ends
  // exactly at the review view, so nothing is clipped and no blank space trails.
  EXPECT_EQ(screen->reviewView()->height(), rows.last()->geometry().bottom() + 1);
  EXPECT_EQ(screen->attributesScrollView()->contentSize().height(),
            screen->reviewView()->geometry().bottom() + 1);
  EXPECT_TRUE(fixture->saveScreenshot(QStringLiteral("profile-talent.png")));
}

// Signed in as the demo talent and viewing the demo client, who has at least two open projects, so
// the projects section is filled.
TEST_F(ProfileScreenTest, AClientProfileWithItsProjectsAndReviews) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword));
  const auto daniel = fixture->userNamed(QStringLiteral("Daniel Brooks"), false);
  ASSERT_TRUE(daniel);
  ASSERT_TRUE(daniel->openBookings && daniel->openBookings->size() >= 2);
  HVProfileViewController* screen = fixture->openProfile(daniel);

  // A client: message and location share the row; no pitch, no hire.
  EXPECT_EQ(screen->messageUserButton()->geometry(), QRect(0, 0, 160, 50));
  EXPECT_EQ(screen->locationButton()->geometry(), QRect(160, 0, 160, 50));
  EXPECT_FALSE(screen->watchPitchButton()->isVisible());
  EXPECT_FALSE(screen->hireUserButton()->isVisible());
  EXPECT_EQ(screen->descriptionLabel()->text(), QStringLiteral("A coffee roastery in Brooklyn."));
  // Only non-null is checked: the location button's image has been rendered, not what it shows.
  EXPECT_FALSE(screen->locationButton()->image().isNull());  // its image on a white canvas

  // Without a portfolio link the sections start 20 points above the hidden portfolio button.
  const QStringList titles = sectionTitles(*screen);
  ASSERT_EQ(titles.first(), QStringLiteral("Projects"));
  EXPECT_FALSE(screen->portfolioButton()->isVisible());
  // Without a portfolio, sections start 20 pixels above the hidden button's y, taking its place,
  // instead of below it.
  EXPECT_EQ(screen->viewsToRemove().first()->y(), screen->portfolioButton()->y() - 20);
  for (int i = 0; i < daniel->openBookings->size(); ++i) {
    // viewsToRemove() begins with the "Projects" heading at index 0, so booking i's card is at
    // index 1 + i and "Profile" follows the last card.
    const QStringList card = textsIn(screen->viewsToRemove().at(1 + i));
    EXPECT_EQ(card.first(), daniel->openBookings->at(i)->title);
    // A card shows its budget as "Budget: $" followed by the number, for example "Budget: $800".
    EXPECT_TRUE(card.contains(QStringLiteral("Budget: $%1").arg(daniel->openBookings->at(i)->budget)));
  }
  EXPECT_EQ(titles.at(1 + daniel->openBookings->size()), QStringLiteral("Profile"));

  // His reviews come from the talent he hired.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return reviewsLaidOut(*screen); }, kTimeoutMs));
  bool fromTheDemoTalent = false;
  for (QWidget* row : reviewRows(*screen)) {
    const QStringList texts = textsIn(row);
    if (texts[0] == QLatin1String("Maya Torres")) {
      fromTheDemoTalent = true;
      EXPECT_EQ(texts[1], QStringLiteral("Clear brief and quick feedback."));
    }
  }
  EXPECT_TRUE(fromTheDemoTalent);
  EXPECT_TRUE(fixture->saveScreenshot(QStringLiteral("profile-client.png")));

  // A project card opens the project's details: no hiring, no deleting, both
  // parties, applicants only on one's own profile, no delegate.
  auto* cardButton = screen->viewsToRemove().at(1)->findChild<QPushButton*>();
  ASSERT_NE(cardButton, nullptr);
  cardButton->click();
  auto* details = dynamic_cast<ApplicantsStandIn*>(fixture->top());
  ASSERT_NE(details, nullptr);
  EXPECT_TRUE(details->setUp);
  // The details get the same shared booking object as the profile's list, not a copy, and its
  // demander is the profiled client.
  EXPECT_EQ(details->booking, daniel->openBookings->at(0));
  EXPECT_EQ(details->booking->demander(), daniel);
  EXPECT_FALSE(details->allowHiring);
  EXPECT_FALSE(details->allowDeleting);
  EXPECT_FALSE(details->showApplicants);
  EXPECT_TRUE(details->showDemanderAndProvider);
  EXPECT_EQ(details->delegate, nullptr);
}

// A project card's title keeps to one line beside the card's buttons, cut
// short when it is too long even at the smaller size; its description keeps
// to the lines above the budget.
TEST_F(ProfileScreenTest, ALongProjectTitleAndDescriptionStayBesideTheCardsButtons) {
  // No sign-in: layout alone is under test. The first booking gets a long title and description,
  // while the second keeps its own short ones for comparison.
  const auto daniel = fixture->userNamed(QStringLiteral("Daniel Brooks"), false);
  ASSERT_TRUE(daniel && daniel->openBookings && daniel->openBookings->size() >= 2);
  const QString longTitle =
      QStringLiteral("Bookkeeping and quarterly tax filings for the whole of last year and the one before");
  // The bookings are edited in place before the profile opens, so the screen builds its cards from
  // the edited text.
  daniel->openBookings->at(0)->title = longTitle;
  daniel->openBookings->at(0)->bookingDescription = QStringLiteral(
      "About forty items, shot on white and in use, edited and delivered in web sizes within two weeks of "
      "the "
      "shoot, with a second round of edits if needed.");
  HVProfileViewController* screen = fixture->openProfile(daniel);

  for (int i = 0; i < 2; ++i) {
    QWidget* card = screen->viewsToRemove().at(1 + i);
    // Each card holds exactly two ElidedLabels, the title first and the description last, which
    // the two lines below depend on.
    const QList<halvery::ElidedLabel*> texts = card->findChildren<halvery::ElidedLabel*>();
    ASSERT_EQ(texts.size(), 2);
    halvery::ElidedLabel* title = texts.first();
    halvery::ElidedLabel* description = texts.last();
    EXPECT_EQ(title->text(), daniel->openBookings->at(i)->title);
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
      // The button named "Project Details" covers the whole card, so it always overlaps; only the
      // card's other buttons must stay clear of the texts.
      if (button->accessibleName() == QLatin1String("Project Details")) continue;  // the card itself
      EXPECT_FALSE(title->geometry().intersects(button->geometry()))
          << button->accessibleName().toStdString();
      EXPECT_FALSE(description->geometry().intersects(button->geometry()))
          << button->accessibleName().toStdString();
    }
    // The description's lines end above the budget line, the long one in an ellipsis.
    const QStringList described = description->shownLines();
    // All shown description lines must fit in the label's height: line count times the font's line
    // spacing, for example 3 lines of 16 pixels within a 48-pixel label.
    EXPECT_LE(described.size() * QFontMetrics(description->font()).lineSpacing(), description->height());
    // U+2026 is the ellipsis character. Only the long description of the first card is cut; the
    // second ends in its own text.
    EXPECT_EQ(described.last().endsWith(QChar(0x2026)), i == 0);
    const QStringList lines = title->shownLines();
    ASSERT_EQ(lines.size(), 1);
    // shownFont() is the font actually drawn, possibly the smaller size, so the width check uses
    // it rather than the label's font.
    EXPECT_LE(QFontMetrics(title->shownFont()).horizontalAdvance(lines.first()), title->width());
    // The first card's title is cut, so its single shown line differs from the full text; the
    // second fits whole.
    EXPECT_EQ(lines.first() == title->text(), i == 1);
  }
  EXPECT_TRUE(fixture->saveScreenshot(QStringLiteral("profile-long-project-title.png")));
}

// Signed in as talent, the confirmation flow: Cancel sends nothing, Apply is accepted, and a
// repeat is refused by the backend.
TEST_F(ProfileScreenTest, ATalentAppliesToAClientsOpenProject) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword));
  const auto daniel = fixture->userNamed(QStringLiteral("Daniel Brooks"), false);
  ASSERT_TRUE(daniel && daniel->openBookings);
  // The project she has not applied to yet.
  int tag = -1;
  for (int i = 0; i < daniel->openBookings->size(); ++i) {
    if (daniel->openBookings->at(i)->budget == 800) tag = i;
  }
  ASSERT_GE(tag, 0);
  HVProfileViewController* screen = fixture->openProfile(daniel);

  // "Cancel" sends nothing.
  screen->bookingCellApplyButtonPressed(tag);
  ASSERT_NE(lastAlert(), nullptr);
  EXPECT_EQ(lastAlert()->message(), QStringLiteral("Apply to this booking?"));
  EXPECT_EQ(lastAlert()->buttonTitles(), (QStringList{"Cancel", "Apply"}));
  // Button 0 is "Cancel"; the check after it shows that nothing was sent.
  lastAlert()->clickButtonAtIndex(0);
  EXPECT_FALSE(fixture->transport->sentPaths.contains(QStringLiteral("booking/add_applicant")));

  // "Apply" sends the application; the backend takes it.
  screen->bookingCellApplyButtonPressed(tag);
  // The screen remembers the booking between the button press and the confirmation; it is the same
  // shared object as in the client's list.
  EXPECT_EQ(screen->bookingToApply(), daniel->openBookings->at(tag));
  lastAlert()->clickButtonAtIndex(1);
  // While the request is in flight the progress view is visible; after the thank-you alert it is
  // fully transparent again.
  EXPECT_GT(halvery::viewAlpha(screen->progressAnimationView()), 0.0);
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] {
        return lastAlert() && lastAlert()->message() == QLatin1String("Thank you for your application");
      },
      kTimeoutMs));
  EXPECT_EQ(halvery::viewAlpha(screen->progressAnimationView()), 0.0);
  lastAlert()->clickButtonAtIndex(0);

  // A second application is the backend's to refuse.
  screen->bookingCellApplyButtonPressed(tag);
  lastAlert()->clickButtonAtIndex(1);
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return lastAlert() && lastAlert()->message().contains(QLatin1String("already applied")); },
      kTimeoutMs));
  EXPECT_EQ(fixture->transport->sentPaths.count(QStringLiteral("booking/add_applicant")), 2);
}

// Applying needs a signed-in talent: signed out gives the sign-in alert, and a client gets neither
// a confirmation nor a request.
TEST_F(ProfileScreenTest, OnlySignedInTalentGetsToApply) {
  const auto daniel = fixture->userNamed(QStringLiteral("Daniel Brooks"), false);
  ASSERT_TRUE(daniel && daniel->openBookings);
  HVProfileViewController* screen = fixture->openProfile(daniel);
  // Nobody signed in: the error alert.
  screen->bookingCellApplyButtonPressed(0);
  ASSERT_NE(lastAlert(), nullptr);
  EXPECT_EQ(lastAlert()->message(), QStringLiteral("To proceed, you must log in. Thx"));
  halvery_test::dismissAlerts();

  // A client, even on another client's profile, gets no confirmation.
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  // The client's own profile is pushed above the first screen and tried too; popping it brings the
  // other client's profile back to the top.
  HVProfileViewController* own = fixture->openProfile(fixture->session->loggedInUser());
  own->bookingCellApplyButtonPressed(0);
  fixture->navigationController->popViewControllerAnimated(false);
  screen->bookingCellApplyButtonPressed(0);
  // No alert at all, so the earlier sign-in alert was dismissed and nothing new opened for the
  // client.
  EXPECT_EQ(lastAlert(), nullptr);
  EXPECT_FALSE(fixture->transport->sentPaths.contains(QStringLiteral("booking/add_applicant")));
}

// Signed in as the demo client: the favourite button toggles the mark at once, the backend
// follows, and the session's favourites listener is the open screen only while it is shown.
TEST_F(ProfileScreenTest, FavouriteAndUnfavouriteFromTheProfile) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  HVLoginModel& session = *fixture->session;
  // A talent he does not keep yet.
  std::shared_ptr<HVUser> talent;
  // Takes the first of these talents who exists and is not yet a favourite; talent is cleared
  // after each miss, so the assert fails if none qualifies.
  for (const char* name : {"Aiden Thompson", "Liam Davis", "Miles Thompson", "Miles Thomas"}) {
    talent = fixture->userNamed(QString::fromUtf8(name), true);
    if (talent && !session.isUserInFavourites(*talent)) break;
    talent = nullptr;
  }
  ASSERT_TRUE(talent);
  HVProfileViewController* screen = fixture->openProfile(talent);
  // Opening the profile makes the screen the session's favourites delegate.
  EXPECT_EQ(session.favouritesDelegate(), screen);
  EXPECT_EQ(screen->favouriteUserButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));

  QTest::mouseClick(screen->favouriteUserButton(), Qt::LeftButton);
  // The mark and the session change immediately on the click; the backend wait that follows
  // confirms the server stored it too.
  EXPECT_EQ(screen->favouriteUserButton()->imageName(), QStringLiteral("Profile-Favourite"));
  EXPECT_TRUE(session.isUserInFavourites(*talent));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return backendKeeps(*talent); }, kTimeoutMs));
  EXPECT_EQ(screen->favouriteUserButton()->imageName(), QStringLiteral("Profile-Favourite"));

  QTest::mouseClick(screen->favouriteUserButton(), Qt::LeftButton);
  EXPECT_EQ(screen->favouriteUserButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));
  EXPECT_FALSE(session.isUserInFavourites(*talent));
  // Unfavouriting is confirmed the same way, by polling until the backend no longer lists the
  // talent.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !backendKeeps(*talent); }, kTimeoutMs));

  // Leaving the screen hands the favourites listener back.
  fixture->navigationController->popViewControllerAnimated(false);
  EXPECT_EQ(session.favouritesDelegate(), nullptr);
}

// Signed out after a sign-in, so the session still holds his favourites while loggedIn() is false;
// the screen must still show no mark and still count the view.
TEST_F(ProfileScreenTest, SignedOutNobodysFavouriteMarksShowAndAViewIsStillCounted) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  bool loggedOut = false;
  fixture->session->logoutWithCompletionHandler([&](const auto&) { loggedOut = true; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return loggedOut; }, kTimeoutMs));
  ASSERT_FALSE(fixture->session->loggedIn());
  // The session still holds his favourites; Maya is one of them.
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(maya && fixture->session->isUserInFavourites(*maya));

  HVProfileViewController* screen = fixture->openProfile(maya);
  // Signed out, the title ends right after the name and the carriage return, with no distance
  // line.
  EXPECT_TRUE(screen->titleText().endsWith(QLatin1Char('\r')));
  EXPECT_EQ(screen->favouriteUserButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));
  EXPECT_TRUE(fixture->transport->sentPaths.contains(QStringLiteral("user/increment_profile_views")));

  // Message, hire and favourite ask for a sign-in and do nothing else.
  for (halvery::ImageButton* button :
       {screen->messageUserButton(), screen->hireUserButton(), screen->favouriteUserButton()}) {
    // Alerts are cleared before each click, so lastAlert() is the one this button raised.
    halvery_test::dismissAlerts();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->message(), QStringLiteral("To proceed, you must log in. Thx"));
    // Each of these buttons only raises the alert: no screen is pushed over the profile.
    EXPECT_EQ(fixture->top(), screen);
  }
  EXPECT_EQ(screen->favouriteUserButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));

  // Her pitch shows no mark either, and a touch on it asks for a sign-in and leaves it off.
  halvery_test::dismissAlerts();
  QTest::mouseClick(screen->watchPitchButton(), Qt::LeftButton);
  // The pitch overlay opens even when signed out; it is found as a child of the screen.
  HVVideoPitchView* pitch = screen->findChild<HVVideoPitchView*>();
  ASSERT_NE(pitch, nullptr);
  ASSERT_NE(pitch->favouriteButton(), nullptr);
  EXPECT_EQ(pitch->favouriteButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));
  QTest::mouseClick(pitch->favouriteButton(), Qt::LeftButton);
  ASSERT_NE(lastAlert(), nullptr);
  // The pitch view's sign-in message ends with a full stop, unlike the profile screen's.
  EXPECT_EQ(lastAlert()->message(), QStringLiteral("To proceed, you must log in. Thx."));
  EXPECT_EQ(pitch->favouriteButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));
}

// Signed in as talent on her own profile: no favourite button, an edit button, no view count, and
// a full rebuild whenever the account screen reports a change.
TEST_F(ProfileScreenTest, TheOwnProfileEditsAndRebuilds) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword));
  const std::shared_ptr<HVUser> me = fixture->session->loggedInUser();
  HVProfileViewController* screen = fixture->openProfile(me);
  EXPECT_FALSE(screen->favouriteUserButton()->isVisible());
  EXPECT_TRUE(screen->editButton()->isVisible());
  EXPECT_FALSE(fixture->transport->sentPaths.contains(QStringLiteral("user/increment_profile_views")));

  // Message, hire and apply do nothing on one's own profile.
  screen->messageUserButtonPressed();
  screen->hireUserButtonPressed();
  EXPECT_EQ(fixture->top(), screen);

  QTest::mouseClick(screen->editButton(), Qt::LeftButton);
  auto* account = dynamic_cast<AccountStandIn*>(fixture->top());
  ASSERT_NE(account, nullptr);
  // The account screen reports its saves back to the profile through this delegate.
  EXPECT_EQ(account->delegate, screen);
  fixture->navigationController->popViewControllerAnimated(false);

  // The account screen saved a change: without a portfolio first, then with one.
  const QJsonObject dictionary{{"id", me->userID},
                               {"name", me->fullName},
                               {"is_provider", true},
                               {"skills", QStringLiteral("Lettering")},
                               {"portfolio", QStringLiteral("")}};
  // The first update has an empty portfolio, so after the rebuild the sections take the hidden
  // portfolio button's place.
  screen->userDidUpdateInformation(HVUser::initWithDictionary(dictionary));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return reviewsLaidOut(*screen); }, kTimeoutMs));
  // Guarded pointers to the first rebuild's views, used after the next rebuild to show that they
  // were deleted, not just hidden.
  const QList<QPointer<QWidget>> earlier = screen->viewsToRemove();
  EXPECT_FALSE(screen->portfolioButton()->isVisible());
  EXPECT_EQ(earlier.first()->y(), screen->portfolioButton()->y() - 20);

  QJsonObject withPortfolio = dictionary;
  withPortfolio.insert(QStringLiteral("portfolio"), QStringLiteral("maya.example"));
  screen->userDidUpdateInformation(HVUser::initWithDictionary(withPortfolio));
  // A rebuild deletes every section view of the previous build, so each QPointer from before is
  // now null.
  for (const QPointer<QWidget>& view : earlier) EXPECT_TRUE(view.isNull());
  EXPECT_TRUE(screen->portfolioButton()->isVisible());
  EXPECT_EQ(screen->viewsToRemove().first()->y(), screen->portfolioButton()->geometry().bottom() + 1 + 20);
  // The updated talent has no projects, so exactly these three sections remain, in this order.
  EXPECT_EQ(sectionTitles(*screen), (QStringList{"Profile", "Skills", "Reviews"}));
  EXPECT_FALSE(fixture->transport->sentPaths.contains(QStringLiteral("user/increment_profile_views")));
}

// A photo saved on the account screen shows on the own profile under it when the account screen
// closes, and wherever a record from before the save still carries the old address.
TEST_F(ProfileScreenTest, ASavedPhotoShowsOnTheOwnProfileAndUnderTheOldAddress) {
  // The current time in milliseconds makes the address unique, so a rerun against the same backend
  // does not collide with an earlier signup.
  const QString email = QStringLiteral("photo-%1@example.com").arg(QDateTime::currentMSecsSinceEpoch());
  bool signedUp = false;
  fixture->handler.sendHVPostRequestWithTrailingURL(
      QStringLiteral("user/signup"),
      {{"email", email},
       {"password", "photo-pass"},
       {"password_confirmation", "photo-pass"},
       {"is_provider", "1"},
       {"location_mode", "address"},
       {"name", "Ines Photo"},
       {"zip", "10001"},
       {"category_id", "1"},
       {"skills", "Portraits"},
       {"hourly_rate", "40"},
       {"years_in_industry", "3"},
       {"description", "Portraits"}},
      [&](const std::optional<QJsonObject>&, const QStringList& errors) { signedUp = errors.isEmpty(); });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return signedUp; }, kTimeoutMs));
  ASSERT_TRUE(fixture->signIn(email, QStringLiteral("photo-pass")));
  HVLoginModel& session = *fixture->session;
  // Builds a 40x40 PNG filled with one colour, so any sampled pixel of the shown picture tells
  // which upload it came from.
  const auto photo = [](Qt::GlobalColor colour) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    return png;
  };
  const auto upload = [&](Qt::GlobalColor colour) {
    QSignalSpy done(&session, &HVLoginModel::photoUploadFinished);
    session.uploadPhotoWithDataToPost(photo(colour));
    // wait() returns false on timeout; otherwise the signal's first argument reports whether the
    // upload succeeded.
    return done.wait(kTimeoutMs) && done.first().first().toBool();
  };
  ASSERT_TRUE(upload(Qt::blue));
  const QString oldAddress = session.loggedInUser()->photoURL;
  // Her record as a search found it, with the address of that photo.
  const std::shared_ptr<HVUser> found = fixture->userNamed(QStringLiteral("Ines Photo"), true);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->photoURL, oldAddress);

  HVProfileViewController* screen = fixture->openProfile(session.loggedInUser());
  const auto shownColour = [&] {
    const QImage& shown = screen->profilePictureView()->image();
    // A null image gives an invalid QColor, which never equals blue or red, so the waits keep
    // polling until a picture is shown.
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, 5);
  };
  ASSERT_TRUE(halvery_test::waitUntil([&] { return shownColour() == QColor(Qt::blue); }, kTimeoutMs));

  // The account screen saves, as its save does: the saved user, the page rebuilt, then the upload.
  QTest::mouseClick(screen->editButton(), Qt::LeftButton);
  ASSERT_NE(dynamic_cast<AccountStandIn*>(fixture->top()), nullptr);
  // The save's reply: the account with the photo the backend has until the upload ends.
  const std::shared_ptr<HVUser> saved = HVUser::initWithDictionary({{"id", session.loggedInUser()->userID},
                                                                    {"name", "Ines Photo"},
                                                                    {"is_provider", true},
                                                                    {"avatar_url", oldAddress}});
  saved->userToken = session.loggedInUser()->userToken;
  // Mirrors the account screen's save order: the session gets the saved user first, then the
  // profile rebuilds with it, and only then does the upload start.
  session.setLoggedInUser(saved);
  screen->userDidUpdateInformation(saved);
  QSignalSpy done(&session, &HVLoginModel::photoUploadFinished);
  session.uploadPhotoWithDataToPost(photo(Qt::red));
  fixture->navigationController->popViewControllerAnimated(false);
  // Checked right after the pop, while the upload is still running: the red photo shows without
  // waiting for the new address.
  EXPECT_EQ(shownColour(), QColor(Qt::red)) << "shown at once, before the upload ends";

  ASSERT_TRUE(done.wait(kTimeoutMs));
  ASSERT_TRUE(done.first().first().toBool());
  // saved is now the session's logged-in user, and the finished upload gave it a new photo
  // address.
  EXPECT_NE(saved->photoURL, oldAddress);
  EXPECT_EQ(shownColour(), QColor(Qt::red));
  QColor underOldAddress;
  // The cache is asked for the old address to show that its entry now holds the new photo.
  fixture->imageCache.getImageWithURL(QUrl(oldAddress), [&](const QImage& image) {
    if (!image.isNull()) underOldAddress = image.pixelColor(20, 20);
  });
  EXPECT_EQ(underOldAddress, QColor(Qt::red));
}

// A photo that does not load empties the picture, and the band is blurred again over the empty
// picture: the placeholder does not stay.
TEST_F(ProfileScreenTest, APhotoThatDoesNotLoadEmptiesThePicture) {
  // The demo talent's photo address is pointed at a path the backend does not serve, so loading it
  // fails after the screen opens.
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(maya);
  maya->photoURL = backend->baseUrl() + QStringLiteral("/media/no-such-photo.jpg");
  HVProfileViewController* screen = fixture->openProfile(maya);
  ASSERT_NE(screen, nullptr);
  // The head of the placeholder's figure, and a corner beside it.
  const auto headAndCorner = [&] {
    const QImage& shown = screen->profilePictureView()->image();
    const qreal ratio = shown.devicePixelRatio();
    return std::make_pair(shown.pixelColor((QPointF(160, 81) * ratio).toPoint()),
                          shown.pixelColor((QPointF(5, 5) * ratio).toPoint()));
  };
  // The first image shown is the placeholder; its cacheKey identifies it, and any new QImage has a
  // different key.
  const QImage placeholder = screen->profilePictureView()->image();
  ASSERT_FALSE(placeholder.isNull());
  const auto [head, corner] = headAndCorner();
  // The placeholder draws a figure, so its head differs from the corner; after the failure both
  // must match.
  ASSERT_NE(head, corner) << "the placeholder shows its figure before the answer";

  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return screen->profilePictureView()->image().cacheKey() != placeholder.cacheKey(); },
      kTimeoutMs));
  const QImage& shown = screen->profilePictureView()->image();
  // Same size as the placeholder: the new image is a fresh render of the view, not a scaled
  // leftover.
  EXPECT_EQ(shown.size(), placeholder.size()) << "blurred again: a picture of the view as it now is";
  const auto [emptyHead, emptyCorner] = headAndCorner();
  EXPECT_EQ(emptyHead, emptyCorner) << "no figure: the picture is empty";
  // The band at the bottom is the blurred, lightened copy.
  const qreal ratio = shown.devicePixelRatio();
  // The bottom band is lighter than the empty corner because it is the blurred and lightened copy
  // drawn over the picture.
  EXPECT_GT(shown.pixelColor((QPointF(160, 230) * ratio).toPoint()).lightness(), emptyCorner.lightness());
}

// Portfolio tests build a talent with a chosen link and serve one HTML page, titled "Work", from a
// local server.
class PortfolioTest : public ProfileScreenTest {
 protected:
  // A talent built only from a dictionary, with no backend record behind it; the id can be set to
  // the signed-in user's to make it one's own profile.
  std::shared_ptr<HVUser> talentWithPortfolio(const QString& link, std::int32_t id = 999999) {
    const QJsonObject dictionary{
        {"id", id}, {"name", QStringLiteral("Pat Lee")}, {"is_provider", true}, {"portfolio", link}};
    return HVUser::initWithDictionary(dictionary);
  }

  halvery_test::LoopbackServer server{
      {{"/work", {200, "<html><head><title>Work</title></head><body>My work</body></html>", "text/html"}}}};
};

TEST_F(PortfolioTest, ThePortfolioOpensInsideTheScreenAndBackClosesItFirst) {
  HVProfileViewController* screen = fixture->openProfile(talentWithPortfolio(server.url("/work")));
  QTest::mouseClick(screen->portfolioButton(), Qt::LeftButton);
  halvery::WebView* web = screen->portfolioWebView();
  ASSERT_NE(web, nullptr);
  // The web view sits below a 70-pixel top bar and covers the rest of the 320-pixel-wide screen.
  EXPECT_EQ(web->geometry(), QRect(0, 70, 320, screen->height() - 70));
  EXPECT_EQ(halvery::viewAlpha(web), 1.0);
  // The page title becoming "Work" shows that the served page loaded; no alert may be open
  // afterwards.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return web->title() == QLatin1String("Work"); }, kTimeoutMs));
  EXPECT_EQ(lastAlert(), nullptr);

  QPointer<halvery::WebView> shown(web);
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  // The first back press only removes the web view; the screen stays on top until the second
  // press.
  EXPECT_EQ(screen->portfolioWebView(), nullptr);
  // The web view is deleted some time after its removal, so its QPointer is polled until it turns
  // null.
  EXPECT_TRUE(halvery_test::waitUntil([&] { return shown.isNull(); }, kTimeoutMs));
  EXPECT_EQ(fixture->top(), screen);
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  EXPECT_EQ(fixture->top(), fixture->root);
}

TEST_F(PortfolioTest, ALinkThatIsNoAddressOrDoesNotLoadShowsTheAlert) {
  HVProfileViewController* screen =
      fixture->openProfile(talentWithPortfolio(QStringLiteral("my portfolio.com")));
  QTest::mouseClick(screen->portfolioButton(), Qt::LeftButton);
  EXPECT_EQ(screen->portfolioWebView(), nullptr);
  ASSERT_NE(lastAlert(), nullptr);
  EXPECT_EQ(lastAlert()->message(), QStringLiteral("Could not load portfolio"));
  halvery_test::dismissAlerts();

  server.stop();
  fixture->navigationController->popViewControllerAnimated(false);
  // With the server stopped the link is valid, so a web view is created first, and the load
  // failure then raises the alert and removes it.
  screen = fixture->openProfile(talentWithPortfolio(server.url("/work")));
  QTest::mouseClick(screen->portfolioButton(), Qt::LeftButton);
  ASSERT_NE(screen->portfolioWebView(), nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return lastAlert() != nullptr; }, kTimeoutMs));
  EXPECT_EQ(lastAlert()->message(), QStringLiteral("Could not load portfolio"));
  EXPECT_EQ(screen->portfolioWebView(), nullptr);
}

TEST_F(PortfolioTest, AfterTheOwnPortfolioTheBackButtonStillLeaves) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword));
  HVProfileViewController* screen = fixture->openProfile(
      talentWithPortfolio(server.url("/work"), fixture->session->loggedInUser()->userID));
  ASSERT_TRUE(screen->isOwnProfile());
  QTest::mouseClick(screen->portfolioButton(), Qt::LeftButton);
  ASSERT_NE(screen->portfolioWebView(), nullptr);
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  // After closing the own portfolio the back button is fully visible again, and the next press
  // leaves the screen.
  EXPECT_EQ(halvery::viewAlpha(screen->backButton()), 1.0);
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  EXPECT_EQ(fixture->top(), fixture->root);
}

class PitchTest : public ProfileScreenTest {
 protected:
  // The pitch overlay is added as a child of the screen, so it is found by type.
  HVVideoPitchView* pitchOn(QWidget* screen) { return screen->findChild<HVVideoPitchView*>(); }
};

TEST_F(PitchTest, ATalentsPitchPlaysFromTheBackendAndIsDismissed) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kClientEmail, ProfileScreensFixture::kClientPassword));
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(maya);
  ASSERT_TRUE(maya->videoURL.endsWith(QLatin1String("/demo/pitch.mp4"))) << maya->videoURL.toStdString();
  HVProfileViewController* screen = fixture->openProfile(maya);
  QTest::mouseClick(screen->watchPitchButton(), Qt::LeftButton);
  // Starting a pitch sends a video view count.
  EXPECT_TRUE(fixture->transport->sentPaths.contains(QStringLiteral("user/increment_video_views")));

  HVVideoPitchView* pitch = pitchOn(screen);
  ASSERT_NE(pitch, nullptr);
  EXPECT_EQ(pitch->geometry(), screen->rect());
  EXPECT_EQ(halvery::viewAlpha(pitch), 1.0);
  // Another user's pitch: message, hire and the favourite mark of the session.
  ASSERT_NE(pitch->favouriteButton(), nullptr);
  EXPECT_EQ(pitch->favouriteButton()->imageName(), QStringLiteral("Profile-Favourite"));
  EXPECT_NE(pitch->hireButton(), nullptr);
  EXPECT_NE(pitch->messageButton(), nullptr);

  halvery::MoviePlayer* movie = pitch->moviePlayerController();
  ASSERT_NE(movie, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return movie->playbackState() == halvery::MoviePlayer::PlaybackState::Playing; }, kTimeoutMs));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !movie->view()->currentFrame().isNull(); }, kTimeoutMs));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return movie->duration() > 0; }, kTimeoutMs));
  // The demo pitch is about ten seconds long, within half a second.
  EXPECT_NEAR(movie->duration(), 10.0, 0.5);
  // The bar follows the playback.
  ASSERT_TRUE(
      halvery_test::waitUntil([&] { return pitch->progressBar()->progressView()->width() > 0; }, kTimeoutMs));
  EXPECT_TRUE(pitch->progressBar()->progressUpdateTimer().isActive());

  // Touching the bar jumps there (a release beyond the end asks for the end).
  QTest::mousePress(pitch->progressBar(), Qt::LeftButton, {}, QPoint(240, 7));
  EXPECT_TRUE(pitch->progressBar()->scrubbing());
  EXPECT_EQ(pitch->progressBar()->progressView()->width(), 240);
  QTest::mouseRelease(pitch->progressBar(), Qt::LeftButton, {}, QPoint(240, 7));
  EXPECT_FALSE(pitch->progressBar()->scrubbing());
  // After the release the player seeks; on a ten-second clip the playback time reaching 7 seconds
  // shows the jump took effect.
  EXPECT_TRUE(halvery_test::waitUntil([&] { return movie->currentPlaybackTime() >= 7.0; }, kTimeoutMs));
  EXPECT_TRUE(halvery_test::waitUntil([&] { return pitch->progressBar()->progressView()->width() >= 224; },
                                      kTimeoutMs));
  EXPECT_TRUE(fixture->saveScreenshot(QStringLiteral("pitch-playing.png")));

  // The favourite mark follows the favourites: off and on again.
  QTest::mouseClick(pitch->favouriteButton(), Qt::LeftButton);
  EXPECT_EQ(pitch->favouriteButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));
  // The pitch's mark and the session's favourites change together on each click.
  EXPECT_FALSE(fixture->session->isUserInFavourites(*maya));
  QTest::mouseClick(pitch->favouriteButton(), Qt::LeftButton);
  EXPECT_EQ(pitch->favouriteButton()->imageName(), QStringLiteral("Profile-Favourite"));

  QPointer<HVVideoPitchView> closing(pitch);
  QPointer<halvery::MoviePlayer> player(movie);
  QTest::mouseClick(pitch->cancelButton(), Qt::LeftButton);
  // Cancel deletes both the overlay and its player, each asynchronously, so both guards are
  // polled.
  EXPECT_TRUE(halvery_test::waitUntil([&] { return closing.isNull() && player.isNull(); }, kTimeoutMs));
  EXPECT_EQ(fixture->top(), screen);
}

// The mark shows what the favourites hold after the touch: a favourite the
// backend refuses (only talent can be one) leaves it off.
TEST_F(PitchTest, ARefusedFavouriteLeavesTheMarkOff) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword));
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  const auto daniel = fixture->userNamed(QStringLiteral("Daniel Brooks"), false);
  ASSERT_TRUE(maya && daniel);
  HVProfileViewController* screen = fixture->openProfile(daniel);
  // The demo talent's video is played as the client's pitch, so the favourite is requested for a
  // client, which the backend refuses.
  screen->playVideo(QUrl(maya->videoURL), daniel);
  HVVideoPitchView* pitch = pitchOn(screen);
  ASSERT_NE(pitch, nullptr);
  ASSERT_NE(pitch->favouriteButton(), nullptr);
  EXPECT_EQ(pitch->favouriteButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));

  halvery_test::dismissAlerts();
  QTest::mouseClick(pitch->favouriteButton(), Qt::LeftButton);
  // The refusal comes back from the backend, so the test waits for any alert to open.
  ASSERT_TRUE(halvery_test::waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, kTimeoutMs));
  EXPECT_TRUE(lastAlert()->message().contains(QStringLiteral("Only talent can be added to favourites.")));
  EXPECT_FALSE(fixture->session->isUserInFavourites(*daniel));
  // The mark is still off after the refused touch, and the client is not among the favourites.
  EXPECT_EQ(pitch->favouriteButton()->imageName(), QStringLiteral("Profile-Favourite-Off"));
}

// A pitch uploaded through the session is stored as it was chosen, so it plays like the demo one.
TEST_F(PitchTest, AnUploadedPitchPlays) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword));
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(maya);
  std::optional<halvery::HttpResult> demo;
  // Downloads the demo video through the fixture's transport, to upload exactly those bytes as the
  // talent's pitch.
  fixture->transport->send(QNetworkRequest(QUrl(maya->videoURL)), "GET", {},
                           [&](const halvery::HttpResult& r) { demo = r; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return demo.has_value(); }, kTimeoutMs));
  ASSERT_EQ(demo->statusCode, 200);

  const std::shared_ptr<HVUser> me = fixture->session->loggedInUser();
  const QString before = me->videoURL;
  QSignalSpy uploaded(fixture->session.get(), &HVLoginModel::videoUploadFinished);
  fixture->session->uploadVideoWithDataToPost(demo->body);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return uploaded.count() == 1; }, kTimeoutMs));
  // The spy's first argument is the upload's success flag.
  ASSERT_TRUE(uploaded.at(0).at(0).toBool());
  // The shared logged-in user object gets the new address, which the profile opened next uses.
  ASSERT_NE(me->videoURL, before);

  HVProfileViewController* screen = fixture->openProfile(me);
  screen->watchPitchButtonPressed();
  HVVideoPitchView* pitch = pitchOn(screen);
  ASSERT_NE(pitch, nullptr);
  halvery::MoviePlayer* movie = pitch->moviePlayerController();
  ASSERT_NE(movie, nullptr);
  // The player must load the uploaded address, not the demo one.
  EXPECT_EQ(movie->contentURL(), QUrl(me->videoURL));
  QStringList failures;
  // Failure messages are collected so that any assert below can print them.
  QObject::connect(movie, &halvery::MoviePlayer::failed, [&](const QString& e) { failures << e; });
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !movie->view()->currentFrame().isNull(); }, kTimeoutMs))
      << failures.join(", ").toStdString();
  ASSERT_TRUE(halvery_test::waitUntil([&] { return movie->currentPlaybackTime() > 0.5; }, kTimeoutMs))
      << failures.join(", ").toStdString();
  EXPECT_NEAR(movie->duration(), 10.0, 0.5);
  EXPECT_TRUE(failures.isEmpty()) << failures.join(", ").toStdString();
  pitch->cancelPressed();
}

// The media back end waits only a moment (300 ms) for each frame it hands over to be taken. On a display
// the first frame's conversion alone can take that long (it sets up the graphics), and on a busy machine
// any frame may: the movie must play on all the same. The slow drawing is stood in for by a pause of
// 400 ms where the first frame is shown.
TEST_F(PitchTest, APitchPlaysThoughDrawingAFrameIsSlow) {
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(maya);
  HVProfileViewController* screen = fixture->openProfile(maya);
  screen->watchPitchButtonPressed();
  HVVideoPitchView* pitch = pitchOn(screen);
  ASSERT_NE(pitch, nullptr);
  halvery::MoviePlayer* movie = pitch->moviePlayerController();
  ASSERT_NE(movie, nullptr);
  QStringList failures;
  QObject::connect(movie, &halvery::MoviePlayer::failed, [&](const QString& e) { failures << e; });
  int shown = 0;
  // A connection to a plain lambda is direct, so the sleep blocks the thread that emits
  // frameShown, and only on the first frame.
  QObject::connect(movie, &halvery::MoviePlayer::frameShown, [&] {
    if (shown++ == 0) QThread::msleep(400);
  });
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return movie->currentPlaybackTime() > 1.0 || !failures.isEmpty(); }, kTimeoutMs));
  EXPECT_TRUE(failures.isEmpty()) << failures.join(", ").toStdString();
  // More than one frame shown proves playback went on after the slow first frame.
  EXPECT_GT(shown, 1);
  EXPECT_FALSE(movie->view()->currentFrame().isNull());
  pitch->cancelPressed();
}

TEST_F(PitchTest, APitchDismissedWhileFadingInNeverPlays) {
  const auto maya = fixture->userNamed(QStringLiteral("Maya Torres"), true);
  ASSERT_TRUE(maya);
  HVProfileViewController* screen = fixture->openProfile(maya);
  // Real animations, so the pitch is still fading in when it is dismissed; TearDown turns instant
  // mode back on.
  halvery::Animations::setInstant(false);
  screen->watchPitchButtonPressed();
  HVVideoPitchView* pitch = pitchOn(screen);
  ASSERT_NE(pitch, nullptr);
  // Signed out: the buttons show for anyone else's pitch.
  EXPECT_NE(pitch->favouriteButton(), nullptr);
  // Created before the dismissal, so any change in the player's state from here on is counted.
  QSignalSpy states(pitch->moviePlayerController(), &halvery::MoviePlayer::playbackStateChanged);
  ASSERT_TRUE(halvery::isAnimatingViewAlpha(pitch));
  pitch->dismissVideoPitchView();
  QPointer<HVVideoPitchView> closing(pitch);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return closing.isNull(); }, kTimeoutMs));
  // No state change at all: dismissing during the fade-in stopped playback from ever starting.
  EXPECT_EQ(states.count(), 0);
}

TEST_F(PitchTest, TheOwnPitchHasOnlyTheCloseButtonAndTheBar) {
  ASSERT_TRUE(fixture->signIn(ProfileScreensFixture::kTalentEmail, ProfileScreensFixture::kTalentPassword));
  HVProfileViewController* screen = fixture->openProfile(fixture->session->loggedInUser());
  screen->watchPitchButtonPressed();
  HVVideoPitchView* pitch = pitchOn(screen);
  ASSERT_NE(pitch, nullptr);
  // On one's own pitch, favourite, hire and message buttons are never created, so each getter
  // returns null.
  EXPECT_EQ(pitch->favouriteButton(), nullptr);
  EXPECT_EQ(pitch->hireButton(), nullptr);
  EXPECT_EQ(pitch->messageButton(), nullptr);
  EXPECT_NE(pitch->cancelButton(), nullptr);
  pitch->cancelPressed();
}

}  // namespace
