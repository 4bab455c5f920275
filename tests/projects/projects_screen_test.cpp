#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

#include "app/HVBooking.h"
#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "common/PhoneScrolling.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/KeyboardToolbar.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/ViewAlpha.h"
#include "projects/HVAgreementSheet.h"
#include "projects/HVBankInfoView.h"
#include "projects/HVBookingCell.h"
#include "projects_fixture.h"

namespace {

constexpr int kTimeoutMs = ProjectsFixture::kTimeoutMs;
using S = HVBookingSegment;

class ProjectsScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    halvery_test::dismissAlerts();
    f = std::make_unique<ProjectsFixture>(*backend);
  }
  void TearDown() override { f.reset(); }

  static HVBookingCell* rowAt(HVBookingsViewController* screen, int row) {
    return qobject_cast<HVBookingCell*>(screen->bookingsTableView()->cellForRowIfVisible(row));
  }

  std::unique_ptr<ProjectsFixture> f;
};

TEST_F(ProjectsScreenTest, TheClientsListsWithCountsTitlesAndRows) {
  ASSERT_TRUE(f->signIn(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword));
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->lists().all().isEmpty(); }, kTimeoutMs));
  // The fetch carries the signed-in user's token.
  const QUrlQuery fetch(f->transport->queriesTo(QStringLiteral("bookings/list_all_bookings")).last());
  EXPECT_EQ(fetch.queryItemValue(QStringLiteral("user_id")),
            QString::number(f->session->loggedInUser()->userID));
  EXPECT_EQ(fetch.queryItemValue(QStringLiteral("token")), f->session->loggedInUser()->userToken);

  const HVBookingLists& lists = screen->lists();
  // The badge counts the projects still to be dealt with: those of CURRENT and PENDING.
  EXPECT_EQ(f->session->menuBookingsCount(), lists.count(S::Current) + lists.count(S::Pending));
  const struct {
    QLabel* badge;
    S segment;
  } badges[] = {{screen->currentBookingsLabel(), S::Current},
                {screen->pendingBookingsLabel(), S::Pending},
                {screen->completedBookingsLabel(), S::Completed}};
  for (const auto& b : badges) {
    EXPECT_EQ(b.badge->isVisibleTo(screen), lists.count(b.segment) != 0);
    EXPECT_EQ(b.badge->text(), QString::number(lists.count(b.segment)));
  }
  // My open projects are my own unaccepted pending ones.
  EXPECT_EQ(*f->session->loggedInUser()->openBookings, lists.openBookingsOf(*f->session->loggedInUser()));
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("projects-segments.png")));

  const struct {
    QPushButton* button;
    S segment;
    const char* name;
    const char* shot;
  } segments[] = {{screen->currentBookingsButton(), S::Current, "CURRENT", "projects-current.png"},
                  {screen->pendingBookingsButton(), S::Pending, "PENDING", "projects-pending.png"},
                  {screen->completedBookingsButton(), S::Completed, "COMPLETED", "projects-completed.png"}};
  for (const auto& s : segments) {
    QTest::mouseClick(s.button, Qt::LeftButton);
    EXPECT_EQ(screen->shownSegment(), s.segment);
    EXPECT_EQ(screen->bookingsTableView()->x(), 0);
    EXPECT_EQ(halvery::viewAlpha(screen->backButton()), 1.0);
    EXPECT_EQ(halvery::viewAlpha(screen->menuScrollView()), 0.0) << "no menu icon while a list shows";
    EXPECT_TRUE(screen->titleLabel()->text().contains(
        QStringLiteral("%1 %2").arg(lists.count(s.segment)).arg(s.name)));
    for (int row = 0; row < lists.count(s.segment); ++row) {
      HVBookingCell* cell = rowAt(screen, row);
      if (!cell) break;  // below the fold
      const HVBooking& booking = *lists.list(s.segment)[row];
      EXPECT_EQ(cell->nameLabel()->text(), booking.title);
      EXPECT_EQ(cell->height(),
                HVBookingsLogic::rowHeightForBooking(booking, f->session->loggedInUser().get()));
      EXPECT_EQ(cell->reviewView()->isVisibleTo(cell), cell->cellType() == HVBookingRowType::RateOtherParty);
    }
    EXPECT_TRUE(f->saveScreenshot(QString::fromLatin1(s.shot)));
    QTest::mouseClick(screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(screen->bookingSegmentsView()->x(), 0);
    EXPECT_EQ(halvery::viewAlpha(screen->menuScrollView()), 1.0);
  }

  // A new post joins PENDING and my open projects, whichever list is shown.
  screen->showCurrentBookingsSegment();
  const qsizetype current = lists.count(S::Current);
  const qsizetype pending = lists.count(S::Pending);
  const std::shared_ptr<HVUser> user = f->session->loggedInUser();
  const qsizetype open = user->openBookings->size();
  screen->postBookingViewControllerDidFinishWithResult(
      {HVBooking::initWithOpenBooking(QJsonObject{{"id", 990}, {"title", "Brand book"}, {"budget", 700}}, {}),
       user});
  EXPECT_EQ(lists.count(S::Current), current);
  ASSERT_EQ(lists.count(S::Pending), pending + 1);
  EXPECT_EQ(lists.list(S::Pending).first()->title, QStringLiteral("Brand book"));
  EXPECT_EQ(lists.list(S::Pending).first()->demander(), user);
  EXPECT_EQ(user->openBookings->size(), open + 1);
  EXPECT_EQ(f->session->menuBookingsCount(), lists.count(S::Current) + lists.count(S::Pending));
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  EXPECT_EQ(screen->pendingBookingsLabel()->text(), QString::number(pending + 1));

  // The message button of a row opens the conversation with the other party.
  screen->showCurrentBookingsSegment();
  if (HVBookingCell* cell = rowAt(screen, 0)) {
    screen->bookingCellMessagePressed(cell);
    auto* conversation = dynamic_cast<ConversationStandIn*>(f->top());
    ASSERT_NE(conversation, nullptr);
    ASSERT_NE(conversation->user, nullptr);
    EXPECT_EQ(conversation->user,
              HVBookingsLogic::otherParty(*screen->bookings()[0], f->session->loggedInUser().get()));
  }
}

// A title of any length stays in its box beside the photo and the date, above
// the description: whole when it fits (on two smaller lines if need be), else
// cut short with an ellipsis. A long description ends in an ellipsis on its
// second line.
TEST_F(ProjectsScreenTest, LongTitlesAndDescriptionsStayInTheirBoxes) {
  ASSERT_TRUE(f->signIn(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword));
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->lists().all().isEmpty(); }, kTimeoutMs));
  const char* const shortDescription = "Details on request.";
  const char* const longDescription =
      "About forty items, shot on white and in use, edited and delivered in web sizes within two weeks.";
  const struct {
    const char* title;
    bool whole;
    const char* description;
    bool descriptionWhole;
  } cases[] = {
      {"Logo", true, shortDescription, true},
      {"Product photos for the web shop", false, longDescription, false},
      {"Bookkeeping and quarterly tax filings for the whole of last year and the one before", false,
       shortDescription, true},
      {"Supercalifragilisticexpialidociousrebrandingoftheentirecompany", false, longDescription, false},
  };
  const std::shared_ptr<HVUser> user = f->session->loggedInUser();
  int id = 991;
  for (const auto& c : cases) {
    screen->postBookingViewControllerDidFinishWithResult(
        {HVBooking::initWithOpenBooking(
             QJsonObject{{"id", id++}, {"title", c.title}, {"budget", 500}, {"description", c.description}},
             {}),
         user});
  }
  screen->showPendingBookingsSegment();
  // What a label draws fits its box, and is the whole text or ends in an ellipsis.
  const auto expectInBox = [](const halvery::ElidedLabel* label, bool whole) {
    const QStringList lines = label->shownLines();
    const QFontMetrics metrics(label->shownFont());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.size() * metrics.lineSpacing(), label->height());
    for (const QString& line : lines)
      EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
    EXPECT_EQ(lines.join(u' ') == label->text(), whole);
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), !whole);
  };
  // The newest post comes first.
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const auto& c = cases[std::size(cases) - 1 - i];
    SCOPED_TRACE(c.title);
    HVBookingCell* cell = rowAt(screen, i);
    ASSERT_NE(cell, nullptr);
    halvery::ElidedLabel* title = cell->nameLabel();
    ASSERT_EQ(title->text(), QString::fromUtf8(c.title));
    for (QWidget* neighbour :
         {static_cast<QWidget*>(cell->dateLabel()), static_cast<QWidget*>(cell->descriptionLabel()),
          static_cast<QWidget*>(cell->profilePictureView())}) {
      EXPECT_FALSE(title->geometry().intersects(neighbour->geometry()));
    }
    expectInBox(title, c.whole);
    EXPECT_EQ(title->shownFont(), title->font()) << "every row's title in the one size";
    auto* description = dynamic_cast<halvery::ElidedLabel*>(cell->descriptionLabel());
    ASSERT_NE(description, nullptr);
    EXPECT_LE(description->geometry().bottom(), cell->messageButton()->y());
    expectInBox(description, c.descriptionWhole);
  }
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("projects-long-titles.png")));
}

// A direct hire from accepting to both reviews: the talent accepts in the app
// (bank details asked once, then the agreement), the client completes, both
// rate; the ledger holds the charge on acceptance and releases it on completion.
TEST_F(ProjectsScreenTest, ADirectHireFromAcceptanceToBothReviews) {
  const QString email =
      QStringLiteral("letterheads-%1@demo.halvery.example").arg(QDateTime::currentMSecsSinceEpoch());
  const ProjectsFixture::Party talent =
      f->signUpTalent(email, QStringLiteral("talent-pass-1"), QStringLiteral("Lee Letter"));
  ASSERT_NE(talent.id, 0);
  const ProjectsFixture::Party client =
      f->signInDirectly(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword);
  ASSERT_TRUE(f->hire(client, talent, 150, true));

  ASSERT_TRUE(f->signIn(email, QStringLiteral("talent-pass-1")));
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Pending) == 1; }, kTimeoutMs));
  EXPECT_EQ(f->session->menuBookingsCount(), 1);
  screen->showPendingBookingsSegment();
  HVBookingCell* cell = rowAt(screen, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->cellType(), HVBookingRowType::ProviderAsked);
  EXPECT_TRUE(cell->acceptButton()->isVisibleTo(cell));

  // Accepting asks first; no payout account yet, so the bank popup comes.
  QTest::mouseClick(cell->acceptButton(), Qt::LeftButton);
  ASSERT_TRUE(ProjectsFixture::answerAlert(QStringLiteral("Accept this project?"), QStringLiteral("Yes")));
  HVBankInfoView* bank = screen->bankInfoView();
  EXPECT_TRUE(bank->isShown());
  EXPECT_FALSE(screen->icaView()->isShown());
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("projects-bank-popup.png")));
  {
    // Its edge shows: the picture inside it is the screen's own.
    const QImage popup = bank->grab().toImage();
    EXPECT_EQ(popup.pixelColor(0, popup.height() / 2), QColor(0x9f, 0xb3, 0xa7));
    EXPECT_EQ(popup.pixelColor(popup.width() - 1, popup.height() / 2), QColor(0x9f, 0xb3, 0xa7));
  }

  // Continue with only the account number: both other messages, in order.
  bank->accountNumberField()->setText(QStringLiteral("000123456789"));
  QTest::mouseClick(bank->continueButton(), Qt::LeftButton);
  ASSERT_FALSE(halvery_test::openAlerts().isEmpty());
  EXPECT_EQ(halvery_test::openAlerts().last()->message(),
            QStringLiteral("Please enter your account type\rPlease enter your routing number"));
  halvery_test::dismissAlerts();

  // The field chain: Next from the account number to the routing number to the type (a wheel).
  bank->accountNumberField()->becomeFirstResponder();
  bank->nextPressed();
  EXPECT_TRUE(bank->routingNumberField()->isEditing());
  bank->routingNumberField()->setText(QStringLiteral("110000000"));
  bank->nextPressed();
  EXPECT_TRUE(bank->accountTypeField()->isEditing());
  bank->pickerDidSelectRow(1);
  EXPECT_EQ(bank->accountTypeField()->text(), QStringLiteral("Corporation"));
  bank->donePressed();
  QTest::mouseClick(bank->continueButton(), Qt::LeftButton);

  // Saved in a POST body (never in the address); then the agreement, naming the talent.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->icaView()->isShown(); }, kTimeoutMs));
  EXPECT_EQ(f->transport->methodsTo(QStringLiteral("user/set_bank_account")), QStringList{"POST"});
  EXPECT_FALSE(bank->isShown());
  EXPECT_TRUE(bank->accountNumberField()->text().isEmpty()) << "the popup forgets what was typed";
  EXPECT_TRUE(screen->icaView()->agreementText().contains(QStringLiteral("Lee Letter")));
  EXPECT_TRUE(screen->icaView()->agreementText().contains(QStringLiteral("Two Weeks")));
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("projects-agreement.png")));
  // A text to read scrolls as on a phone.
  EXPECT_TRUE(halvery_test::scrollsLikeAPhone(screen->icaView()->textView()));
  QTest::mouseClick(screen->icaView()->agreeButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Current) == 1; }, kTimeoutMs));
  EXPECT_FALSE(screen->icaView()->isShown());
  EXPECT_EQ(screen->lists().count(S::Pending), 0);
  EXPECT_TRUE(screen->titleLabel()->text().contains(QStringLiteral("0 PENDING")));
  EXPECT_EQ(f->session->menuBookingsCount(), 1) << "still to be done, now in CURRENT";
  // The identifiers are refreshed by a request of their own, which may answer after the lists.
  EXPECT_TRUE(halvery_test::waitUntil(
      [&] { return !f->session->loggedInUser()->stripeRecipientID.isEmpty(); }, kTimeoutMs))
      << "identifiers refreshed after the save";
  EXPECT_EQ(f->ledgerOf(talent), std::make_pair(150.0, 0.0));

  // The client completes; the charge is released.
  const std::int32_t bookingID = screen->lists().list(S::Current).first()->bookingID;
  ASSERT_TRUE(f->call(QStringLiteral("booking/complete"),
                      {{"token", client.token}, {"booking_id", QString::number(bookingID)}})
                  .errors.isEmpty());
  EXPECT_EQ(f->ledgerOf(talent), std::make_pair(0.0, 150.0));

  // The talent's own tile fetches again: the row asks for a rating, on a tall row.
  screen->menuTilePressedAtIndex(screen->homeMenu(), HVBookingsViewController::kMenuTile);
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] {
        return screen->lists().count(S::Current) == 1 && screen->lists().list(S::Current).first()->completed;
      },
      kTimeoutMs));
  screen->showCurrentBookingsSegment();
  cell = rowAt(screen, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->cellType(), HVBookingRowType::RateOtherParty);
  EXPECT_EQ(cell->height(), HVBookingsLogic::kReviewRowHeight);
  EXPECT_TRUE(cell->reviewView()->isVisibleTo(cell));
  EXPECT_EQ(cell->reviewTitleLabel()->text(), QStringLiteral("Rate %1!").arg(client.name));
  {
    // The panel's picture fills the panel and is drawn at its own size, its middle in the panel's.
    const halvery::ImageView* background = cell->reviewBackgroundView();
    EXPECT_EQ(background->geometry(), cell->reviewView()->rect());
    const QRectF drawn = background->imageRect();
    EXPECT_EQ(drawn.size(), QSizeF(halvery::bundleImageSize(QStringLiteral("Map-BKG"))));
    EXPECT_EQ(drawn.center(), QRectF(background->rect()).center());
  }

  // No star: asked for feedback, nothing sent.
  QTest::mouseClick(cell->rateButton(), Qt::LeftButton);
  ASSERT_FALSE(halvery_test::openAlerts().isEmpty());
  EXPECT_EQ(halvery_test::openAlerts().last()->message(),
            QStringLiteral("Everyone loves a little feedback. Please consider submitting a review."));
  halvery_test::dismissAlerts();
  EXPECT_TRUE(f->transport->queriesTo(QStringLiteral("booking/rate_demander")).isEmpty());

  // Four stars from a touch on the panel, and a review.
  QTest::mouseClick(cell->reviewView(), Qt::LeftButton, {}, QPoint(160, 50));
  EXPECT_EQ(cell->rating(), 4);
  cell->reviewBodyView()->setPlainText(QStringLiteral("Clear brief, quick answers."));
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("projects-review-panel.png")));
  QTest::mouseClick(cell->rateButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Completed) == 1; }, kTimeoutMs));
  EXPECT_EQ(screen->lists().count(S::Current), 0);
  const QUrlQuery rating(f->transport->queriesTo(QStringLiteral("booking/rate_demander")).last());
  EXPECT_EQ(rating.queryItemValue(QStringLiteral("rate")), QStringLiteral("4"));
  EXPECT_EQ(f->session->menuBookingsCount(), 0);

  // The client rates the talent; the project then rests in the client's COMPLETED too.
  EXPECT_TRUE(f->call(QStringLiteral("booking/rate_provider"), {{"token", client.token},
                                                                {"booking_id", QString::number(bookingID)},
                                                                {"rate", "5"},
                                                                {"review", ""}})
                  .errors.isEmpty());
  screen->showCompletedBookingsSegment();
  cell = rowAt(screen, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->cellType(), HVBookingRowType::ProviderEarned);
  EXPECT_TRUE(cell->completionLabel()->text().startsWith(QStringLiteral("$150 earned on ")));
}

// A review being written outlives everything that configures its row again: the
// screen's own fetch, a refused rating and another row's rating.
TEST_F(ProjectsScreenTest, AReviewBeingWrittenSurvivesTheRowBeingConfiguredAgain) {
  const QString email =
      QStringLiteral("reviewer-%1@demo.halvery.example").arg(QDateTime::currentMSecsSinceEpoch());
  const ProjectsFixture::Party talent =
      f->signUpTalent(email, QStringLiteral("talent-pass-3"), QStringLiteral("Rae Viewer"));
  ASSERT_NE(talent.id, 0);
  const ProjectsFixture::Party client =
      f->signInDirectly(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword);
  ASSERT_TRUE(f->hire(client, talent, 120, false));
  ASSERT_TRUE(f->hire(client, talent, 80, false));
  ASSERT_TRUE(f->signIn(email, QStringLiteral("talent-pass-3")));
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Pending) == 2; }, kTimeoutMs));
  for (const auto& booking : screen->lists().list(S::Pending)) {
    const QString id = QString::number(booking->bookingID);
    ASSERT_TRUE(
        f->call(QStringLiteral("booking/accept_project"),
                {{"token", talent.token}, {"applicant_id", QString::number(talent.id)}, {"booking_id", id}})
            .errors.isEmpty());
    ASSERT_TRUE(f->call(QStringLiteral("booking/complete"), {{"token", client.token}, {"booking_id", id}})
                    .errors.isEmpty());
  }

  // The screen's own tile fetches again and rows are configured from the new records.
  const auto fetchAgain = [&] {
    const auto before = screen->lists().all();
    screen->menuTilePressedAtIndex(screen->homeMenu(), HVBookingsViewController::kMenuTile);
    return halvery_test::waitUntil(
        [&] { return screen->lists().count(S::Current) == 2 && screen->lists().all() != before; },
        kTimeoutMs);
  };
  ASSERT_TRUE(fetchAgain());
  screen->showCurrentBookingsSegment();
  const std::int32_t first = screen->lists().list(S::Current)[0]->bookingID;
  const std::int32_t second = screen->lists().list(S::Current)[1]->bookingID;
  const auto rowOf = [&](std::int32_t bookingID) -> HVBookingCell* {
    for (int row = 0; row < screen->lists().count(S::Current); ++row) {
      HVBookingCell* cell = rowAt(screen, row);
      if (cell && cell->booking() && cell->booking()->bookingID == bookingID) return cell;
    }
    return nullptr;
  };
  HVBookingCell* cell = rowOf(first);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->cellType(), HVBookingRowType::RateOtherParty);
  QTest::mouseClick(cell->reviewView(), Qt::LeftButton, {}, QPoint(160, 50));
  QTest::keyClicks(cell->reviewBodyView(), QStringLiteral("Clear brief"));
  const auto expectBegunReview = [&](const QString& body, const char* after) {
    HVBookingCell* row = rowOf(first);
    ASSERT_NE(row, nullptr) << after;
    EXPECT_EQ(row->reviewBodyView()->toPlainText(), body) << after;
    EXPECT_EQ(row->rating(), 4) << after;
    HVBookingCell* other = rowOf(second);
    ASSERT_NE(other, nullptr) << after;
    EXPECT_TRUE(other->reviewBodyView()->toPlainText().isEmpty()) << after;
    EXPECT_EQ(other->rating(), 0) << after;
  };

  ASSERT_TRUE(fetchAgain());
  expectBegunReview(QStringLiteral("Clear brief"), "a fetch");

  // Too long for one request: refused with an error, and the words stay, through another fetch too.
  const QString tooLong = QStringLiteral("Clear brief") + QString(9000, u'!');
  rowOf(first)->reviewBodyView()->setPlainText(tooLong);
  const qsizetype ratingsBefore = f->transport->queriesTo(QStringLiteral("booking/rate_demander")).size();
  QTest::mouseClick(rowOf(first)->rateButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !halvery_test::openAlerts().isEmpty(); }, kTimeoutMs));
  EXPECT_FALSE(halvery_test::openAlerts().last()->message().isEmpty());
  halvery_test::dismissAlerts();
  EXPECT_GT(f->transport->queriesTo(QStringLiteral("booking/rate_demander")).size(), ratingsBefore);
  ASSERT_TRUE(fetchAgain());
  expectBegunReview(tooLong, "a refused rating and a fetch");
  rowOf(first)->reviewBodyView()->setPlainText(QStringLiteral("Clear brief"));
  rowOf(first)->reviewBodyView()->moveCursor(QTextCursor::End);
  QTest::keyClicks(rowOf(first)->reviewBodyView(), QStringLiteral(", quick answers."));

  // The other row is rated: it leaves the list and the rest are configured again.
  HVBookingCell* other = rowOf(second);
  ASSERT_NE(other, nullptr);
  QTest::mouseClick(other->reviewView(), Qt::LeftButton, {}, QPoint(215, 50));
  QTest::mouseClick(other->rateButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Completed) == 1; }, kTimeoutMs));
  cell = rowAt(screen, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->booking()->bookingID, first);
  EXPECT_EQ(cell->reviewBodyView()->toPlainText(), QStringLiteral("Clear brief, quick answers."));
  EXPECT_EQ(cell->rating(), 4);

  // What was kept is what is sent.
  QTest::mouseClick(cell->rateButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Completed) == 2; }, kTimeoutMs));
  const QUrlQuery rating(f->transport->queriesTo(QStringLiteral("booking/rate_demander")).last());
  EXPECT_EQ(rating.queryItemValue(QStringLiteral("review"), QUrl::FullyDecoded),
            QStringLiteral("Clear brief, quick answers."));
  EXPECT_EQ(rating.queryItemValue(QStringLiteral("rate")), QStringLiteral("4"));
}

TEST_F(ProjectsScreenTest, DecliningTheLastPendingProjectEmptiesTheShownList) {
  const QString email =
      QStringLiteral("decliner-%1@demo.halvery.example").arg(QDateTime::currentMSecsSinceEpoch());
  const ProjectsFixture::Party talent =
      f->signUpTalent(email, QStringLiteral("talent-pass-2"), QStringLiteral("Dee Clines"));
  const ProjectsFixture::Party client =
      f->signInDirectly(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword);
  ASSERT_TRUE(f->hire(client, talent, 90, false));
  ASSERT_TRUE(f->signIn(email, QStringLiteral("talent-pass-2")));
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Pending) == 1; }, kTimeoutMs));
  screen->showPendingBookingsSegment();
  HVBookingCell* cell = rowAt(screen, 0);
  ASSERT_NE(cell, nullptr);

  // "No" leaves everything as it was.
  QTest::mouseClick(cell->declineButton(), Qt::LeftButton);
  ASSERT_TRUE(ProjectsFixture::answerAlert(QStringLiteral("Decline this project?"), QStringLiteral("No")));
  EXPECT_TRUE(f->transport->queriesTo(QStringLiteral("booking/reject_project")).isEmpty());

  QTest::mouseClick(cell->declineButton(), Qt::LeftButton);
  ASSERT_TRUE(ProjectsFixture::answerAlert(QStringLiteral("Decline this project?"), QStringLiteral("Yes")));
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Pending) == 0; }, kTimeoutMs));
  EXPECT_EQ(screen->bookingsTableView()->numberOfRowsInSectionShown(0), 0);
  EXPECT_TRUE(screen->titleLabel()->text().contains(QStringLiteral("0 PENDING")));
  EXPECT_EQ(f->session->menuBookingsCount(), 0);
  const QUrlQuery decline(f->transport->queriesTo(QStringLiteral("booking/reject_project")).last());
  EXPECT_EQ(decline.queryItemValue(QStringLiteral("applicant_id")), QString::number(talent.id));
}

TEST_F(ProjectsScreenTest, NobodySignedInFetchesNothingAndAnotherUsersListsAreCleared) {
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->lists().all().isEmpty());
  EXPECT_TRUE(f->transport->queriesTo(QStringLiteral("bookings/list_all_bookings")).isEmpty());
  EXPECT_EQ(screen->rememberedUserID(), 0);

  ASSERT_TRUE(f->signIn(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword));
  screen->viewWillAppear(false);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->lists().all().isEmpty(); }, kTimeoutMs));
  screen->showPendingBookingsSegment();

  // A fetch whose answer comes after a sign-out is dropped.
  f->transport->holdPaths << QStringLiteral("bookings/list_all_bookings");
  screen->formatBookings();
  const std::size_t held = f->transport->held().size();
  ASSERT_GE(held, 1u);
  f->session->resetState();
  screen->viewWillAppear(false);
  EXPECT_TRUE(screen->lists().all().isEmpty());
  ASSERT_TRUE(halvery_test::waitUntil([&] { return f->transport->release(held - 1); }, kTimeoutMs));
  EXPECT_TRUE(screen->lists().all().isEmpty());
}

}  // namespace

// Tests where the talent is a new account, hired by the demo client.
class ProjectsOfANewTalentTest : public ProjectsScreenTest {
 protected:
  bool newTalent(const char* kind) {
    talentEmail = QStringLiteral("%1-%2@demo.halvery.example")
                      .arg(QLatin1StringView(kind))
                      .arg(QDateTime::currentMSecsSinceEpoch());
    talent = f->signUpTalent(talentEmail, kTalentPassword, QStringLiteral("Rae Morgan"));
    client = f->signInDirectly(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword);
    return talent.id != 0 && client.id != 0;
  }
  bool signInAsTalent() {
    if (f->session->loggedIn()) f->session->resetState();
    return f->signIn(talentEmail, kTalentPassword);
  }
  // The talent's screen with its lists fetched until `ready`.
  HVBookingsViewController* talentsProjects(const std::function<bool(const HVBookingLists&)>& ready) {
    HVBookingsViewController* screen = f->openProjects();
    if (!screen || !halvery_test::waitUntil([&] { return ready(screen->lists()); }, kTimeoutMs))
      return nullptr;
    return screen;
  }
  // Fetches the lists again, as the screen's own tile does, until `ready`.
  static bool fetchAgain(HVBookingsViewController* screen,
                         const std::function<bool(const HVBookingLists&)>& ready) {
    screen->menuTilePressedAtIndex(screen->homeMenu(), HVBookingsViewController::kMenuTile);
    return halvery_test::waitUntil([&] { return ready(screen->lists()); }, kTimeoutMs);
  }
  // Fetches the lists again while a sheet or a popup is open: every record is replaced by a new one.
  static bool replaceRecords(HVBookingsViewController* screen) {
    const HVBookingLists::List before = screen->lists().all();
    screen->formatBookings();
    return halvery_test::waitUntil(
        [&] {
          const HVBookingLists::List now = screen->lists().all();
          return std::none_of(now.begin(), now.end(), [&](const auto& b) { return before.contains(b); });
        },
        kTimeoutMs);
  }
  // Touches Accept on the first pending row and answers "Yes".
  bool acceptFirstPending(HVBookingsViewController* screen) {
    screen->showPendingBookingsSegment();
    HVBookingCell* cell = rowAt(screen, 0);
    if (!cell || !cell->acceptButton()->isVisibleTo(cell)) return false;
    QTest::mouseClick(cell->acceptButton(), Qt::LeftButton);
    return ProjectsFixture::answerAlert(QStringLiteral("Accept this project?"), QStringLiteral("Yes"));
  }
  QStringList acceptedIDs() const {
    QStringList ids;
    for (const QString& query : f->transport->queriesTo(QStringLiteral("booking/accept_project")))
      ids << QUrlQuery(query).queryItemValue(QStringLiteral("booking_id"));
    return ids;
  }

  static inline const QString kTalentPassword = QStringLiteral("talent-pass-9");
  QString talentEmail;
  ProjectsFixture::Party talent;
  ProjectsFixture::Party client;
};

// What the statistics call current and completed is what the lists show under those names, for both
// sides and through every step of a project.
TEST_F(ProjectsOfANewTalentTest, TheStatisticsCountTheProjectsAsTheListsShowThem) {
  ASSERT_TRUE(newTalent("counted"));
  ASSERT_TRUE(f->hire(client, talent, 120, false));
  // The client also has a project posted and waiting for applicants: pending, not current.
  ASSERT_GT(f->postProject(client, QStringLiteral("Cafe menus")), 0);
  ASSERT_TRUE(signInAsTalent());
  HVBookingsViewController* screen =
      talentsProjects([](const HVBookingLists& l) { return l.count(S::Pending) == 1; });
  ASSERT_NE(screen, nullptr);
  const auto sameAsTheLists = [&](const char* stage) {
    const auto shown = [](const HVBookingLists& lists) {
      return std::make_pair(static_cast<int>(lists.count(S::Current)),
                            static_cast<int>(lists.count(S::Completed)));
    };
    EXPECT_EQ(f->projectFigures(talent, true), shown(screen->lists())) << "talent, " << stage;
    EXPECT_EQ(f->projectFigures(client, false), shown(f->listsOf(client))) << "client, " << stage;
  };
  EXPECT_EQ(f->projectFigures(talent, true), std::make_pair(0, 0));
  sameAsTheLists("hired, not accepted yet");

  const QString id = QString::number(screen->lists().list(S::Pending).first()->bookingID);
  ASSERT_TRUE(
      f->call(QStringLiteral("booking/accept_project"),
              {{"token", talent.token}, {"applicant_id", QString::number(talent.id)}, {"booking_id", id}})
          .errors.isEmpty());
  ASSERT_TRUE(fetchAgain(screen, [](const HVBookingLists& l) { return l.count(S::Current) == 1; }));
  sameAsTheLists("accepted");

  ASSERT_TRUE(f->call(QStringLiteral("booking/complete"), {{"token", client.token}, {"booking_id", id}})
                  .errors.isEmpty());
  ASSERT_TRUE(fetchAgain(screen, [](const HVBookingLists& l) {
    return l.count(S::Current) == 1 && l.list(S::Current).first()->completed;
  }));
  EXPECT_EQ(f->projectFigures(talent, true), std::make_pair(1, 0)) << "current until the talent has rated";
  sameAsTheLists("completed, rated by nobody");

  ASSERT_TRUE(f->call(QStringLiteral("booking/rate_demander"),
                      {{"token", talent.token}, {"booking_id", id}, {"rate", "5"}, {"review", ""}})
                  .errors.isEmpty());
  ASSERT_TRUE(fetchAgain(screen, [](const HVBookingLists& l) { return l.count(S::Completed) == 1; }));
  sameAsTheLists("rated by the talent");

  ASSERT_TRUE(f->call(QStringLiteral("booking/rate_provider"),
                      {{"token", client.token}, {"booking_id", id}, {"rate", "4"}, {"review", ""}})
                  .errors.isEmpty());
  sameAsTheLists("rated by both");
}

// Another user's first look at the screen shows nothing of the last one's: no counts on the
// segments and none in the title while the fetch is on its way; the list chosen last stays chosen,
// and the fetch titles it with the new user's count.
TEST_F(ProjectsScreenTest, AnotherUserSeesNoCountsOfTheLastOneWhileTheFetchRuns) {
  ASSERT_TRUE(f->signIn(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword));
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !screen->lists().all().isEmpty(); }, kTimeoutMs));
  screen->showCurrentBookingsSegment();
  ASSERT_TRUE(screen->titleLabel()->text().contains(
      QStringLiteral("%1 CURRENT").arg(screen->lists().count(S::Current))));
  ASSERT_GT(screen->lists().count(S::Current), 0);

  f->session->resetState();
  ASSERT_TRUE(f->signIn(QStringLiteral("talent@demo.halvery.example"), QStringLiteral("demo-talent-1")));
  f->transport->holdPaths << QStringLiteral("bookings/list_all_bookings");
  ASSERT_EQ(f->openProjects(), screen);
  EXPECT_TRUE(screen->titleLabel()->text().contains(QStringLiteral("0 CURRENT")))
      << screen->titleLabel()->text().toStdString();
  EXPECT_EQ(screen->shownSegment(), S::Current);
  EXPECT_TRUE(screen->lists().all().isEmpty());
  EXPECT_TRUE(screen->bookings().isEmpty());
  for (QLabel* count :
       {screen->currentBookingsLabel(), screen->pendingBookingsLabel(), screen->completedBookingsLabel()})
    EXPECT_TRUE(count->isHidden());
  EXPECT_EQ(screen->bookingSegmentsView()->x(), 0);

  ASSERT_FALSE(f->transport->held().empty());
  ASSERT_TRUE(halvery_test::waitUntil([&] { return f->transport->release(f->transport->held().size() - 1); },
                                      kTimeoutMs));
  ASSERT_FALSE(screen->lists().all().isEmpty());
  EXPECT_TRUE(screen->titleLabel()->text().contains(
      QStringLiteral("%1 CURRENT").arg(screen->lists().count(S::Current))))
      << screen->titleLabel()->text().toStdString();
}

// The agreement sheet works on its project by identifier when the lists are fetched while it is
// open, and closes with a message when the project has left them.
TEST_F(ProjectsOfANewTalentTest, TheAgreementSheetKeepsItsProjectThroughAFetch) {
  ASSERT_TRUE(newTalent("sheet"));
  ASSERT_TRUE(f->giveBankAccount(talent));
  ASSERT_TRUE(f->hire(client, talent, 150, true));
  ASSERT_TRUE(signInAsTalent());
  HVBookingsViewController* screen =
      talentsProjects([](const HVBookingLists& l) { return l.count(S::Pending) == 1; });
  ASSERT_NE(screen, nullptr);
  const QString first = QString::number(screen->lists().list(S::Pending).first()->bookingID);

  ASSERT_TRUE(acceptFirstPending(screen));
  ASSERT_TRUE(screen->icaView()->isShown());
  EXPECT_FALSE(screen->bankInfoView()->isShown()) << "a payout account is on file";
  ASSERT_TRUE(replaceRecords(screen));
  QTest::mouseClick(screen->icaView()->agreeButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Current) == 1; }, kTimeoutMs));
  EXPECT_EQ(acceptedIDs(), QStringList{first});
  EXPECT_FALSE(screen->icaView()->isShown());
  EXPECT_EQ(screen->lists().count(S::Pending), 0);

  // A second hire, withdrawn by the client while the talent reads its agreement.
  ASSERT_TRUE(f->hire(client, talent, 80, true));
  ASSERT_TRUE(fetchAgain(screen, [](const HVBookingLists& l) { return l.count(S::Pending) == 1; }));
  const QString second = QString::number(screen->lists().list(S::Pending).first()->bookingID);
  ASSERT_TRUE(acceptFirstPending(screen));
  ASSERT_TRUE(screen->icaView()->isShown());
  ASSERT_TRUE(f->call(QStringLiteral("booking/destroy"), {{"token", client.token}, {"booking_id", second}})
                  .errors.isEmpty());
  ASSERT_TRUE(fetchAgain(screen, [](const HVBookingLists& l) { return l.count(S::Pending) == 0; }));
  QTest::mouseClick(screen->icaView()->agreeButton(), Qt::LeftButton);
  ASSERT_FALSE(halvery_test::openAlerts().isEmpty());
  EXPECT_EQ(halvery_test::openAlerts().last()->message(), HVBookingsViewController::kProjectGoneMessage);
  EXPECT_FALSE(screen->icaView()->isShown());
  EXPECT_EQ(acceptedIDs(), QStringList{first}) << "nothing sent for the project that is gone";
}

// The bank popup goes on with its project by identifier when the lists are fetched while it is open.
TEST_F(ProjectsOfANewTalentTest, TheBankPopupKeepsItsProjectThroughAFetch) {
  ASSERT_TRUE(newTalent("popup"));
  ASSERT_TRUE(f->hire(client, talent, 60, false));
  ASSERT_TRUE(signInAsTalent());
  HVBookingsViewController* screen =
      talentsProjects([](const HVBookingLists& l) { return l.count(S::Pending) == 1; });
  ASSERT_NE(screen, nullptr);
  const QString id = QString::number(screen->lists().list(S::Pending).first()->bookingID);

  ASSERT_TRUE(acceptFirstPending(screen));
  HVBankInfoView* bank = screen->bankInfoView();
  ASSERT_TRUE(bank->isShown()) << "no payout account yet";
  ASSERT_TRUE(replaceRecords(screen));
  bank->accountNumberField()->setText(QStringLiteral("000123456789"));
  bank->routingNumberField()->setText(QStringLiteral("110000000"));
  bank->pickerDidSelectRow(0);
  QTest::mouseClick(bank->continueButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Current) == 1; }, kTimeoutMs));
  EXPECT_EQ(acceptedIDs(), QStringList{id});
  EXPECT_FALSE(bank->isShown());
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

// The home menu, opened while the bank popup is, lies over it: a touch on the menu where the
// popup's fields are reaches the menu, and the field being edited lets go of the keyboard.
TEST_F(ProjectsOfANewTalentTest, TheOpenMenuLiesOverTheBankPopup) {
  ASSERT_TRUE(newTalent("menu"));
  ASSERT_TRUE(f->hire(client, talent, 60, false));
  ASSERT_TRUE(signInAsTalent());
  HVBookingsViewController* screen =
      talentsProjects([](const HVBookingLists& l) { return l.count(S::Pending) == 1; });
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(acceptFirstPending(screen));
  HVBankInfoView* bank = screen->bankInfoView();
  ASSERT_TRUE(bank->isShown());
  const auto inside = [](QWidget* widget, QWidget* ancestor) {
    return widget && (widget == ancestor || ancestor->isAncestorOf(widget));
  };
  const auto centreOf = [&](QWidget* field) { return field->mapTo(screen, field->rect().center()); };
  const QList<QWidget*> fields{bank->accountNumberField(), bank->routingNumberField(),
                               bank->accountTypeField()};
  for (QWidget* field : fields) ASSERT_TRUE(inside(screen->childAt(centreOf(field)), field));

  // Back to the segments, with the popup still open; the menu opens by its icon, and by a drag.
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  for (const bool dragged : {false, true}) {
    bank->accountTypeField()->becomeFirstResponder();
    ASSERT_TRUE(bank->accountTypeField()->isEditing());
    if (dragged) {
      screen->menuScrollView()->setContentOffset(QPointF(HVViewController::kMenuOpenOffset, 0), false);
    } else {
      QTest::mouseClick(screen->menuIcon(), Qt::LeftButton);
    }
    if (!dragged) {
      ASSERT_TRUE(screen->homeMenu()->menuVisible());
    }
    EXPECT_FALSE(bank->accountTypeField()->isEditing()) << (dragged ? "dragged" : "by the icon");
    // The wheel and its bar go with the editing, off the menu's tiles.
    EXPECT_TRUE(halvery_test::waitUntil(
        [&] {
          return !bank->toolbar()->isVisibleTo(screen) && !bank->accountTypePicker()->isVisibleTo(screen);
        },
        kTimeoutMs))
        << (dragged ? "dragged" : "by the icon");
    EXPECT_TRUE(bank->isShown());
    for (QWidget* field : fields) {
      EXPECT_TRUE(inside(screen->childAt(centreOf(field)), screen->menuScrollView()))
          << field->accessibleName().toStdString() << (dragged ? ", dragged" : ", by the icon");
    }
    if (!dragged) {
      EXPECT_TRUE(f->saveScreenshot(QStringLiteral("projects-menu-over-bank-popup.png")));
    }
    screen->hideMenuAnimated(false);
    // Closed, the menu leaves the popup to its touches.
    EXPECT_TRUE(inside(screen->childAt(centreOf(bank->routingNumberField())), bank->routingNumberField()));
  }
}

// The payout popup asks only a talent with no payout account on record: neither the project's
// record of its provider nor the signed-in user's own.
TEST_F(ProjectsOfANewTalentTest, APayoutAccountOnFileIsNeverAskedForAgain) {
  ASSERT_TRUE(newTalent("payout"));
  ASSERT_TRUE(signInAsTalent());
  ASSERT_TRUE(f->session->loggedInUser()->stripeRecipientID.isEmpty());

  // Given elsewhere after signing in: the fetched project's provider carries it.
  ASSERT_TRUE(f->giveBankAccount(talent));
  ASSERT_TRUE(f->hire(client, talent, 70, false));
  HVBookingsViewController* screen =
      talentsProjects([](const HVBookingLists& l) { return l.count(S::Pending) == 1; });
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(acceptFirstPending(screen));
  EXPECT_FALSE(screen->bankInfoView()->isShown());
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Current) == 1; }, kTimeoutMs));

  // Hired as an applicant, with the agreement: the project has no provider yet, and the account on
  // file is the talent's own.
  const std::int32_t posted = f->postProject(client, QStringLiteral("Poster series"));
  ASSERT_GT(posted, 0);
  ASSERT_TRUE(f->applyAndBeHired(client, talent, posted, true));
  ASSERT_TRUE(signInAsTalent());
  ASSERT_FALSE(f->session->loggedInUser()->stripeRecipientID.isEmpty());
  screen = talentsProjects([](const HVBookingLists& l) { return l.count(S::Pending) == 1; });
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->lists().list(S::Pending).first()->provider, nullptr);
  ASSERT_TRUE(acceptFirstPending(screen));
  EXPECT_FALSE(screen->bankInfoView()->isShown());
  ASSERT_TRUE(screen->icaView()->isShown());
  EXPECT_TRUE(screen->icaView()->agreementText().contains(QStringLiteral("Rae Morgan")));
  QTest::mouseClick(screen->icaView()->agreeButton(), Qt::LeftButton);
  ASSERT_TRUE(halvery_test::waitUntil([&] { return screen->lists().count(S::Current) == 2; }, kTimeoutMs));
  EXPECT_EQ(acceptedIDs().last(), QString::number(posted));
}

// A talent's photo the app already holds (the client saw it in the search) shows in the project's
// row as soon as the row does.
TEST_F(ProjectsOfANewTalentTest, AHeldPhotoShowsInTheRowAtOnce) {
  ASSERT_TRUE(newTalent("pictured"));
  ASSERT_TRUE(signInAsTalent());
  QImage photo(40, 40, QImage::Format_RGB32);
  photo.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(photo.save(&buffer, "PNG"));
  QSignalSpy uploaded(f->session.get(), &HVLoginModel::photoUploadFinished);
  f->session->uploadPhotoWithDataToPost(png);
  ASSERT_TRUE(uploaded.wait(kTimeoutMs));
  ASSERT_TRUE(uploaded.first().first().toBool());
  const QString address = f->session->loggedInUser()->photoURL;
  bool held = false;
  f->imageCache.getImageWithURL(QUrl(address), [&](const QImage& image) { held = !image.isNull(); });
  ASSERT_TRUE(held);

  ASSERT_TRUE(f->hire(client, talent, 90, false));
  f->session->resetState();
  ASSERT_TRUE(f->signIn(ProjectsFixture::kClientEmail, ProjectsFixture::kClientPassword));
  HVBookingsViewController* screen = f->openProjects();
  ASSERT_NE(screen, nullptr);
  const auto hired = [&]() -> std::shared_ptr<HVBooking> {
    for (const auto& booking : screen->lists().list(S::Pending))
      if (booking->provider && booking->provider->userID == talent.id) return booking;
    return nullptr;
  };
  ASSERT_TRUE(halvery_test::waitUntil([&] { return hired() != nullptr; }, kTimeoutMs));
  const auto downloads = [&] { return f->transport->sentPaths.filter(QStringLiteral("media/")).size(); };
  const qsizetype before = downloads();
  screen->showPendingBookingsSegment();
  const int row = static_cast<int>(screen->bookings().indexOf(hired()));
  screen->bookingsTableView()->scrollToRowAtIndexPath({0, row}, halvery::TableView::ScrollPosition::Top);
  HVBookingCell* cell = rowAt(screen, row);
  ASSERT_NE(cell, nullptr);
  const QImage& shown = cell->profilePictureView()->image();
  ASSERT_FALSE(shown.isNull()) << "not left blank";
  EXPECT_EQ(shown.pixelColor(20, 20), QColor(Qt::red));
  EXPECT_EQ(downloads(), before) << "nothing downloaded again";
}
