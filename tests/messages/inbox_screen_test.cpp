/*
 * Checks the inbox screen against a live backend through MessagesFixture, signed in as the demo
 * client. Each test opens the inbox with openClientsInbox, reads rows through rowAt and then
 * drives the screen's own entry points: inboxUpdated, row selection, edit mode and the menu tile.
 * The first test covers row order, labels, contrast and dot placement. The second covers which
 * updates reload the table and when the empty notice shows. The last three cover opening a
 * conversation or profile, and a block that succeeds or fails while its request is held by the
 * transport.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "messages/HVInboxLogic.h"
#include "messages_fixture.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// Uses the fixture's timeout so these waits last as long as the fixture's own helpers.
constexpr int kTimeoutMs = MessagesFixture::kTimeoutMs;

// Compares by qGray and keeps the first of equally dark pixels; an all-white or empty image yields
// white, which gives a contrast of 1.0.
QColor darkestPixel(const QImage& image) {
  QColor darkest(Qt::white);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < qGray(darkest.rgb())) darkest = image.pixelColor(x, y);
  return darkest;
}

// The contrast ratio of a colour against white, as the accessibility guidelines reckon it.
double contrastWithWhite(const QColor& colour) {
  // Turns an sRGB channel into linear light; the weighted sum below is the relative luminance, and
  // white's luminance is 1, so the ratio is (1 + 0.05) / (L + 0.05). Black gives 21; a mid grey of
  // 0.5 gives about 0.214 linear and a ratio near 4.0, below the 4.5 asked of the date text.
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance =
      0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
  return 1.05 / (luminance + 0.05);
}

class InboxScreenTest : public halvery_test::BackendSuite<> {
 protected:
  void SetUp() override {
    // Clears alerts before the fixture exists, so the openAlerts checks in a test only see alerts
    // that test raised.
    halvery_test::dismissAlerts();
    f = std::make_unique<MessagesFixture>(*backend);
  }
  // Dropping the fixture runs its destructor, which closes its screens and detaches its timers
  // before the next test builds another.
  void TearDown() override { f.reset(); }

  // Signs the client in and opens the inbox with the rows on screen.
  HVInboxViewController* openClientsInbox() {
    // A failed sign-in yields null, which each test stops on with ASSERT_NE.
    if (!f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword)) return nullptr;
    HVInboxViewController* screen = f->openInbox();
    // The result of the wait is not checked; the row lookups that follow fail if the table never
    // showed.
    if (screen) halvery_test::waitUntil([&] { return screen->messagesTableView()->isVisible(); }, kTimeoutMs);
    return screen;
  }

  static HVInboxCell* rowAt(HVInboxViewController* screen, int row) {
    // qobject_cast gives null when the cell is not an HVInboxCell, so callers assert on the result
    // before using it.
    return qobject_cast<HVInboxCell*>(screen->messagesTableView()->cellForRowIfVisible(row));
  }

  std::unique_ptr<MessagesFixture> f;
};

TEST_F(InboxScreenTest, TheConversationsNewestFirstWithDatesAndUnreadDots) {
  HVInboxViewController* screen = openClientsInbox();
  ASSERT_NE(screen, nullptr);
  HVLoginModel& session = *f->session;
  EXPECT_EQ(session.inboxUpdateDelegate(), screen);
  // The row loop below reads rows 0 to 2, so at least three conversations are required.
  ASSERT_GE(screen->inboxInfo().size(), 3);
  EXPECT_FALSE(screen->noResultsView()->isVisible());

  // The expected order comes from the session's list sorted with the same logic, so the check is
  // that the screen applies it rather than any fixed order.
  QList<HVConversationSummary> expected = session.inboxInfo();
  HVInboxLogic::sortInboxInfo(expected);
  EXPECT_EQ(screen->inboxInfo(), expected);

  const halvery::DateFormatter dates(QStringLiteral("MM/dd/YY"));
  bool sawDot = false;
  for (int row = 0; row < 3; ++row) {
    HVInboxCell* cell = rowAt(screen, row);
    ASSERT_NE(cell, nullptr) << row;
    const HVConversationSummary& summary = screen->inboxInfo()[row];
    EXPECT_EQ(cell->nameLabel()->text(), summary.userInfo.value("name").toString());
    ASSERT_TRUE(summary.lastMessage.has_value());
    EXPECT_EQ(cell->lastMessageLabel()->text(), summary.lastMessage->contents);
    EXPECT_EQ(cell->dateLabel()->text(), dates.stringFromDate(summary.lastMessage->date));
    // The date label keeps a fixed frame at the row's right, whatever the text.
    EXPECT_EQ(cell->dateLabel()->geometry(), QRect(260, 10, 50, 35));
    // The date reads on the white row: its grey stands out 4.5 to 1 at least, and so do the
    // strokes drawn in the light face, 3 to 1.
    QLabel* date = cell->dateLabel();
    // Polishing applies the style first, so the palette read next holds the colour actually drawn.
    date->ensurePolished();
    EXPECT_GE(contrastWithWhite(date->palette().color(QPalette::WindowText)), 4.5) << row;
    // Grabs the rendered label from its parent, so antialiased strokes are measured; they are held
    // to the looser 3 to 1.
    EXPECT_GE(contrastWithWhite(darkestPixel(date->parentWidget()->grab(date->geometry()).toImage())), 3.0)
        << row;
    // isVisibleTo(cell) tests the dot's own state, independent of whether the window is on screen.
    EXPECT_EQ(cell->messageIndicator()->isVisibleTo(cell), summary.unreadMessages != 0) << row;
    // The dot follows the fitted name.
    const QRect name = cell->nameLabel()->geometry();
    EXPECT_LE(name.width(), 320);
    // The name label is at least as wide as its text's advance, so a short name is never cut.
    EXPECT_GE(name.width(), cell->nameLabel()->fontMetrics().horizontalAdvance(cell->nameLabel()->text()));
    // The dot sits 2 pixels past the name's right edge: a name at x 100 and 80 wide puts it at
    // 182.
    EXPECT_EQ(cell->messageIndicator()->x(), name.x() + name.width() + 2);
    sawDot = sawDot || summary.unreadMessages != 0;
    EXPECT_EQ(cell->profilePictureView()->imageName(), QStringLiteral("Profile-Blank"));
  }
  // At least one unread row must have been among the three, or the dot placement above was never
  // exercised.
  EXPECT_TRUE(sawDot);
  EXPECT_TRUE(f->saveScreenshot(QStringLiteral("inbox.png")));

  // A very long name ends in an ellipsis with its dot clear of the date.
  HVInboxCell* first = rowAt(screen, 0);
  // Two hundred W's overflow any allowed width, so the label is clamped to kMaxNameWidth.
  first->setName(QString(200, QLatin1Char('W')));
  EXPECT_EQ(first->nameLabel()->width(), HVInboxCell::kMaxNameWidth);
  // The 100 is the name label's left edge, so the dot lands 2 pixels past the clamped width.
  EXPECT_EQ(first->messageIndicator()->x(), 100 + HVInboxCell::kMaxNameWidth + 2);
  EXPECT_LT(first->messageIndicator()->geometry().right(), first->dateLabel()->x());
  EXPECT_FALSE(first->nameLabel()->geometry().intersects(first->dateLabel()->geometry()));
  auto* name = dynamic_cast<halvery::ElidedLabel*>(first->nameLabel());
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->shownLines().size(), 1);
  // U+2026 is the ellipsis that ends a cut line.
  EXPECT_TRUE(name->shownLines().first().endsWith(QChar(0x2026)));

  // This screen's own tile only closes the menu.
  screen->showMenuAnimated(false);
  // The menu is opened first, so closing it is observable.
  ASSERT_EQ(screen->menuScrollView()->contentOffset().x(), HVViewController::kMenuOpenOffset);
  screen->menuTilePressedAtIndex(screen->homeMenu(), HVInboxViewController::kMenuTile);
  // The screen stays on top: no new screen was pushed.
  EXPECT_EQ(f->top(), screen);
  EXPECT_EQ(screen->menuScrollView()->contentOffset().x(), HVViewController::kMenuClosedOffset);
}

TEST_F(InboxScreenTest, OnlyARealChangeReloadsAndTheEmptyListShowsItsNotice) {
  HVInboxViewController* screen = openClientsInbox();
  ASSERT_NE(screen, nullptr);
  const QList<HVConversationSummary> shown = screen->inboxInfo();
  ASSERT_GE(shown.size(), 2);
  const int reloads = screen->reloadCount();

  // Handing back the list already shown must not reload.
  screen->inboxUpdated(shown);
  EXPECT_EQ(screen->reloadCount(), reloads);

  QList<HVConversationSummary> reordered = shown;
  reordered.swapItemsAt(0, 1);
  // A different order counts as a change and reloads, yet the screen sorts again, so it still
  // shows the original order.
  screen->inboxUpdated(reordered);
  EXPECT_EQ(screen->reloadCount(), reloads + 1);
  EXPECT_EQ(screen->inboxInfo(), shown) << "shown newest first again";

  QList<HVConversationSummary> moreUnread = shown;
  // An unread count alone differs, which also reloads and shows row 1's dot.
  moreUnread[1].unreadMessages += 1;
  screen->inboxUpdated(moreUnread);
  EXPECT_EQ(screen->reloadCount(), reloads + 2);
  EXPECT_TRUE(rowAt(screen, 1)->messageIndicator()->isVisibleTo(rowAt(screen, 1)));

  // A summary without a last message goes last, with empty labels.
  QList<HVConversationSummary> undated = shown;
  // With no last message the summary sorts to the end of the list.
  undated[0].lastMessage.reset();
  screen->inboxUpdated(undated);
  const HVConversationSummary& last = screen->inboxInfo().last();
  EXPECT_FALSE(last.lastMessage.has_value());
  // Scrolls the last row into view so rowAt can return its cell.
  screen->messagesTableView()->scrollToRowAtIndexPath({0, static_cast<int>(screen->inboxInfo().size() - 1)},
                                                      halvery::TableView::ScrollPosition::Bottom);
  HVInboxCell* undatedRow = rowAt(screen, static_cast<int>(screen->inboxInfo().size() - 1));
  ASSERT_NE(undatedRow, nullptr);
  EXPECT_TRUE(undatedRow->dateLabel()->text().isEmpty());
  EXPECT_TRUE(undatedRow->lastMessageLabel()->text().isEmpty());

  // An empty list shows the notice; the full list given back hides it again.
  screen->inboxUpdated({});
  EXPECT_TRUE(screen->noResultsView()->isVisible());
  screen->inboxUpdated(shown);
  EXPECT_FALSE(screen->noResultsView()->isVisible());
}

TEST_F(InboxScreenTest, ARowOpensTheConversationAndItsPictureTheProfile) {
  HVInboxViewController* screen = openClientsInbox();
  ASSERT_NE(screen, nullptr);
  const std::int32_t firstPartner = screen->inboxInfo()[0].partnerID();
  // Selecting a row pushes a conversation with that row's partner, which is popped again before
  // the next check.
  screen->messagesTableView()->selectRow(0);
  auto* conversation = dynamic_cast<HVMessageViewController*>(f->top());
  ASSERT_NE(conversation, nullptr);
  ASSERT_TRUE(conversation->messageUser());
  EXPECT_EQ(conversation->messageUser()->userID, firstPartner);
  f->navigationController->popViewControllerAnimated(false);

  // The picture works in edit mode too.
  screen->editButtonPressed();
  // Pressing the picture still opens the profile while editing, and leaving the screen for it
  // turns editing off.
  screen->inboxCellProfilePicturePressed(rowAt(screen, 1));
  auto* profile = dynamic_cast<ProfileStandIn*>(f->top());
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(profile->user);
  EXPECT_EQ(profile->user->userID, screen->inboxInfo()[1].partnerID());
  // Leaving the screen ended edit mode.
  EXPECT_FALSE(screen->isEditing());
  EXPECT_EQ(screen->editButton()->text(), QStringLiteral("Edit"));
}

TEST_F(InboxScreenTest, BlockingRemovesTheBlockedConversationWhateverAnUpdateMovedMeanwhile) {
  HVInboxViewController* screen = openClientsInbox();
  ASSERT_NE(screen, nullptr);
  ASSERT_GE(screen->inboxInfo().size(), 3);
  screen->editButtonPressed();
  ASSERT_TRUE(screen->isEditing());
  HVInboxCell* second = rowAt(screen, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->deleteShowing());
  // In edit mode each row shows its delete control, with the content shifted to x 60 and the
  // button fully opaque.
  EXPECT_EQ(second->contentContainerView()->x(), 60);
  EXPECT_EQ(halvery::viewAlpha(second->deleteButton()), 1.0);

  const std::int32_t blocked = screen->inboxInfo()[1].partnerID();
  // Holding the block request leaves room for an inbox update to land before the reply.
  f->transport->holdPaths = {QStringLiteral("messages/block_user")};
  // In edit mode a tap on a row blocks at once.
  screen->messagesTableView()->selectRow(1);
  // Waits until the request is actually in hand, and then checks it names both the user and the
  // blocked partner.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !f->transport->held().empty(); }, kTimeoutMs));
  EXPECT_TRUE(
      f->transport->held().front()->query.contains(QStringLiteral("blocked_user_id=%1").arg(blocked)));
  EXPECT_TRUE(f->transport->held().front()->query.startsWith(QStringLiteral("user_id=")));

  // Meanwhile the blocked partner's conversation moved to the top.
  QList<HVConversationSummary> moved = screen->inboxInfo();
  // Dating the blocked partner's last message 60 seconds after the top row's moves it to index 0.
  moved[1].lastMessage->date = moved[0].lastMessage->date.addSecs(60);
  screen->inboxUpdated(moved);
  ASSERT_EQ(screen->inboxInfo()[0].partnerID(), blocked);
  const qsizetype before = screen->inboxInfo().size();

  const qsizetype lists = f->transport->queriesTo(QStringLiteral("messages/list")).size();
  // Once the held reply is released, the row removed must be the one for the blocked partner at
  // its new index, not whichever row was tapped.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return f->transport->release(0); }, kTimeoutMs));
  EXPECT_EQ(screen->inboxInfo().size(), before - 1);
  EXPECT_EQ(HVInboxLogic::indexOfPartner(screen->inboxInfo(), blocked), -1);
  EXPECT_TRUE(screen->isEditing());
  // The session reloads the summaries, which no longer hold the blocked partner.
  ASSERT_TRUE(f->waitForRequests(QStringLiteral("messages/list"), lists + 1));
  ASSERT_TRUE(halvery_test::waitUntil(
      [&] { return HVInboxLogic::indexOfPartner(f->session->inboxInfo(), blocked) == -1; }, kTimeoutMs));
  EXPECT_TRUE(halvery_test::openAlerts().isEmpty());
}

TEST_F(InboxScreenTest, AFailedBlockShowsItsErrorsAndKeepsTheRow) {
  HVInboxViewController* screen = openClientsInbox();
  ASSERT_NE(screen, nullptr);
  const QList<HVConversationSummary> shown = screen->inboxInfo();
  // Blocking in another account's name is refused.
  const std::shared_ptr<HVUser> me = f->session->loggedInUser();
  const std::int32_t myID = me->userID;
  // A user ID other than the signed-in one makes the backend refuse the block.
  me->userID = 999999;
  screen->editButtonPressed();
  screen->inboxCellDeletePressed(rowAt(screen, 0));
  ASSERT_TRUE(halvery_test::waitUntil([] { return !halvery_test::openAlerts().isEmpty(); }, kTimeoutMs));
  EXPECT_EQ(halvery_test::openAlerts().last()->title(), QStringLiteral("The Following Errors Occurred"));
  // On failure the rows stay as they were and the progress animation is hidden again.
  EXPECT_EQ(screen->inboxInfo(), shown);
  EXPECT_EQ(halvery::viewAlpha(screen->progressAnimationView()), 0.0);
  // Restores the real ID on the shared user record.
  me->userID = myID;
}

}  // namespace
