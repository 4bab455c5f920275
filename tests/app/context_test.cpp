// The one context: what the class operations read, the storyboard that hands
// it to the screens it makes, and the screens it keeps.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <memory>
#include <stdexcept>

#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVLoginModel.h"
#include "app/HVNavigation.h"
#include "app/HVNetworkHandler.h"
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

TEST(Context, ClassOperationsReadTheOneContextAndNothingRegistersItself) {
  EXPECT_EQ(HVContext::current(), nullptr);
  {
    HVContext context;
    EXPECT_EQ(HVContext::current(), &context);
    // Made, but not handed to the context: the class operations do not see them.
    HVNetworkHandler handler(QUrl(QStringLiteral("http://127.0.0.1:9")));
    HVImageCache cache;
    HVLoginModel session(context);
    halvery::NavigationController stack(nullptr);
    HVNavigation navigation(&stack, context);
    EXPECT_EQ(HVNetworkHandler::getHandler(), nullptr);
    EXPECT_EQ(HVImageCache::getCache(), nullptr);
    EXPECT_EQ(HVLoginModel::getLoginModel(), nullptr);
    EXPECT_EQ(HVNavigation::getNavigation(), nullptr);

    context.handler = &handler;
    context.imageCache = &cache;
    context.session = &session;
    context.navigation = &navigation;
    EXPECT_EQ(HVNetworkHandler::getHandler(), &handler);
    EXPECT_EQ(HVImageCache::getCache(), &cache);
    EXPECT_EQ(HVLoginModel::getLoginModel(), &session);
    EXPECT_EQ(HVNavigation::getNavigation(), &navigation);

    // A second context is refused while this one exists, and leaves it in place.
    EXPECT_THROW(HVContext second, std::logic_error);
    EXPECT_EQ(HVContext::current(), &context);
    EXPECT_EQ(HVNetworkHandler::getHandler(), &handler);
  }
  EXPECT_EQ(HVContext::current(), nullptr);
  EXPECT_EQ(HVNetworkHandler::getHandler(), nullptr);
  EXPECT_EQ(HVLoginModel::getLoginModel(), nullptr);

  // Once it is gone, a new one may be made (each test makes its own).
  HVContext next;
  EXPECT_EQ(HVContext::current(), &next);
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
