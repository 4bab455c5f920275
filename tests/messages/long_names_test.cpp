// A name as long as the backend keeps (200 characters) where the inbox and the
// conversation draw one: cut short with an ellipsis inside its label.

#include <gtest/gtest.h>

#include <QLabel>

#include <functional>
#include <memory>

#include "common/BackendSuite.h"
#include "common/OpenDialogs.h"
#include "common/ShownText.h"
#include "messages/HVInboxCell.h"
#include "messages/HVMessageCell.h"
#include "messages_fixture.h"
#include "platform/widgets/TableView.h"

namespace {

// Uses the fixture's timeout so these waits last as long as the fixture's own helpers.
constexpr int kTimeoutMs = MessagesFixture::kTimeoutMs;
using halvery_test::ShownIn;
using halvery_test::waitUntil;

class LongNameTest : public halvery_test::BackendSuite<> {
 protected:
  // Each case builds its own fixture, so SetUp only clears alerts.
  void SetUp() override { halvery_test::dismissAlerts(); }
};

TEST_F(LongNameTest, TheInboxRowAndTheConversationEndTheNameWithAnEllipsis) {
  const QString name = halvery_test::longName();
  std::int32_t talentID = 0;
  {
    MessagesFixture f(*backend);
    const halvery_test::Party talent =
        f.signInDirectly(MessagesFixture::kTalentEmail, MessagesFixture::kTalentPassword);
    // Renames the talent through the backend, so both screens read the long name from its data.
    ASSERT_TRUE(halvery_test::renameDirectly(f.handler, talent, name));
    talentID = talent.id;
  }

  // The client's inbox and his conversation with the talent.
  const struct {
    const char* screen;
    // The returned ShownIn keeps its fixture alive while the label is checked; an empty one means
    // the screen or row was not found.
    std::function<ShownIn()> open;
  } cases[] = {
      {"inbox row",
       [&]() -> ShownIn {
         auto f = std::make_shared<MessagesFixture>(*backend);
         if (!f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword)) return {};
         HVInboxViewController* screen = f->openInbox();
         if (!screen || !waitUntil([&] { return screen->messagesTableView()->isVisible(); }, kTimeoutMs))
           return {};
         for (int row = 0; row < int(screen->inboxInfo().size()); ++row) {
           if (screen->inboxInfo()[row].partnerID() != talentID) continue;
           // Scrolls the talent's row into view so its cell can be fetched.
           screen->messagesTableView()->scrollToRowAtIndexPath({0, row},
                                                               halvery::TableView::ScrollPosition::Top);
           auto* cell = qobject_cast<HVInboxCell*>(screen->messagesTableView()->cellForRowIfVisible(row));
           return {f, cell ? cell->nameLabel() : nullptr};
         }
         return {};
       }},
      {"conversation",
       [&]() -> ShownIn {
         auto f = std::make_shared<MessagesFixture>(*backend);
         if (!f->signIn(MessagesFixture::kClientEmail, MessagesFixture::kClientPassword)) return {};
         // The conversation opens with a user record carrying the long name, and the search waits
         // for a row whose name label shows it.
         HVMessageViewController* screen = f->openConversation(MessagesFixture::userWith(talentID, name));
         const auto hers = [&]() -> const QLabel* {
           for (QWidget* row : screen->messagesTableView()->visibleCells()) {
             auto* cell = qobject_cast<HVMessageCell*>(row);
             if (cell && cell->nameLabel()->text() == name) return cell->nameLabel();
           }
           return nullptr;
         };
         // The wait's result is not checked; a null label fails the assertion in the loop.
         waitUntil([&] { return hers() != nullptr; }, kTimeoutMs);
         return {f, hers()};
       }},
  };
  for (const auto& c : cases) {
    // Names the case in any failure message, since both cases run in one test.
    SCOPED_TRACE(c.screen);
    const ShownIn shown = c.open();
    ASSERT_NE(shown.label, nullptr);
    EXPECT_TRUE(halvery_test::showsCutShort(shown.label, name));
  }
}

}  // namespace
