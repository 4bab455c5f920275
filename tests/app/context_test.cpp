// The context: the storyboard that hands it to the screens it makes, and the
// screens it keeps.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <memory>

#include "app/HVContext.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/screens/ViewController.h"

using halvery::ViewController;

namespace {

// A screen that remembers the context it was made with.
class ContextScreen : public ViewController {
 public:
  explicit ContextScreen(HVContext& c) : context(&c) {}
  HVContext* context;
};

}  // namespace

// Nothing reads a context but its owner: two live side by side, each handing
// itself to the screens its storyboard makes and keeping its own shared screens.
TEST(Context, ContextsLiveSideBySideEachWithItsOwnScreens) {
  HVContext first;
  auto second = std::make_unique<HVContext>();
  for (HVContext* context : {&first, second.get()})
    context->storyboard().registerScreen("Shared", [](HVContext& c) { return new ContextScreen(c); });

  auto* mine = static_cast<ContextScreen*>(first.sharedScreen("Shared"));
  QPointer<ViewController> theirs = second->sharedScreen("Shared");
  ASSERT_TRUE(mine && theirs && mine != theirs.data());
  EXPECT_EQ(mine->context, &first);
  EXPECT_EQ(static_cast<ContextScreen*>(theirs.data())->context, second.get());

  // The second going takes its own kept screen and leaves the first's.
  second.reset();
  EXPECT_TRUE(theirs.isNull());
  EXPECT_EQ(first.sharedScreen("Shared"), mine);
}

TEST(Context, StoryboardHandsItsContextToEachScreen) {
  HVContext context;
  halvery::Storyboard& storyboard = context.storyboard();
  int made = 0;
  storyboard.registerScreen("A", [&made](HVContext& c) {
    ++made;
    return new ContextScreen(c);
  });
  EXPECT_FALSE(storyboard.registerScreenIfAbsent("A", [](HVContext&) { return new QWidget; }));
  EXPECT_TRUE(storyboard.registerScreenIfAbsent("W", [](HVContext&) { return new QWidget; }));

  std::unique_ptr<ViewController> a(storyboard.instantiateViewControllerWithIdentifier("A"));
  std::unique_ptr<ContextScreen> again(storyboard.instantiate<ContextScreen>("A"));
  ASSERT_TRUE(a && again && a.get() != again.get());
  EXPECT_EQ(made, 2);
  EXPECT_EQ(static_cast<ContextScreen*>(a.get())->context, &context);
  EXPECT_EQ(again->context, &context);
  EXPECT_EQ(storyboard.instantiateViewControllerWithIdentifier("missing"), nullptr);
  // A plain widget is no screen.
  std::unique_ptr<QWidget> widget(storyboard.instantiateWithIdentifier("W"));
  EXPECT_NE(widget, nullptr);
  EXPECT_EQ(storyboard.instantiate<ViewController>("missing"), nullptr);
}

TEST(Context, KeepsOneSharedScreenUntilItGoes) {
  QPointer<ViewController> kept;
  {
    HVContext context;
    int made = 0;
    context.storyboard().registerScreen("Shared", [&made](HVContext& c) {
      ++made;
      return new ContextScreen(c);
    });
    kept = context.sharedScreen("Shared");
    ASSERT_TRUE(kept);
    EXPECT_EQ(context.sharedScreen("Shared"), kept.data());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(context.sharedScreen("missing"), nullptr);

    // Popped, it stays for the next opener.
    auto* root = new ViewController;
    halvery::NavigationController stack(root);
    stack.pushViewController(kept, false);
    stack.popViewControllerAnimated(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parentWidget(), nullptr);
    EXPECT_EQ(context.sharedScreen("Shared"), kept.data());
    EXPECT_EQ(made, 1);
  }
  // Off every stack, it goes with the context.
  EXPECT_TRUE(kept.isNull());
}
