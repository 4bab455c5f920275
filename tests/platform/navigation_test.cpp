/*
 * These tests check how NavigationController manages a stack of ViewController screens. They cover
 * the order of load and appearance calls on push and pop, the deletion of popped screens, one-shot
 * transitions, the sizing of screens, and focus after a change. JournalScreen writes each call as
 * name.event, adding (a) when the call is animated, to a list owned by the fixture. Each test
 * clears that list before the step it checks and compares the result with the expected sequence.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include "common/TestSupport.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ViewController.h"
#include "platform/widgets/Animations.h"

using halvery::NavigationController;
using halvery::ViewController;

namespace {

// Writes every load and appearance call to a shared journal.
class JournalScreen : public ViewController {
 public:
  // The journal is borrowed from the fixture, which outlives every screen and controller made in a
  // test body.
  JournalScreen(QString name, QStringList* journal) : m_name(std::move(name)), m_journal(journal) {}
  void viewDidLoad() override { m_journal->append(m_name + ".load"); }
  void viewWillAppear(bool animated) override { m_journal->append(m_name + ".willAppear" + flag(animated)); }
  void viewDidAppear(bool animated) override { m_journal->append(m_name + ".didAppear" + flag(animated)); }
  void viewWillDisappear(bool animated) override {
    m_journal->append(m_name + ".willDisappear" + flag(animated));
  }
  void viewDidDisappear(bool animated) override {
    m_journal->append(m_name + ".didDisappear" + flag(animated));
  }

 private:
  // The (a) suffix lets the expected lists tell an animated change from a plain one.
  static QString flag(bool animated) { return animated ? "(a)" : ""; }
  QString m_name;
  QStringList* m_journal;
};

struct NavigationFixture : ::testing::Test {
  QStringList journal;
  // Screens are made with new and no parent. The controller takes them as root or on push, and it
  // deletes popped ones unless they are kept.
  JournalScreen* make(const QString& name) { return new JournalScreen(name, &journal); }
};

}  // namespace

TEST_F(NavigationFixture, AppearanceCallsFollowThePhoneOrder) {
  auto* root = make("root");
  NavigationController nav(root);
  // Constructing the controller loads the root and shows it right away, without animation.
  EXPECT_EQ(journal, QStringList({"root.load", "root.willAppear", "root.didAppear"}));

  struct Step {
    const char* what;
    std::function<void()> act;
    QStringList expected;
  };
  auto* a = make("a");
  auto* b = make("b");
  auto* c = make("c");
  // On push, the new screen loads first. Then the old screen's willDisappear comes before the new
  // screen's willAppear, and both did calls follow in the same order. A pop at the root must log
  // nothing.
  const Step steps[] = {
      {"push animated",
       [&] { nav.pushViewController(a, true); },
       {"a.load", "root.willDisappear(a)", "a.willAppear(a)", "root.didDisappear(a)", "a.didAppear(a)"}},
      {"push plain",
       [&] { nav.pushViewController(b, false); },
       {"b.load", "a.willDisappear", "b.willAppear", "a.didDisappear", "b.didAppear"}},
      {"pop",
       [&] { nav.popViewControllerAnimated(true); },
       {"b.willDisappear(a)", "a.willAppear(a)", "b.didDisappear(a)", "a.didAppear(a)"}},
      {"push again",
       [&] { nav.pushViewController(c, false); },
       {"c.load", "a.willDisappear", "c.willAppear", "a.didDisappear", "c.didAppear"}},
      // The screen between the top and the root hears nothing.
      {"pop to root",
       [&] { nav.popToRootViewControllerAnimated(false); },
       {"c.willDisappear", "root.willAppear", "c.didDisappear", "root.didAppear"}},
      {"pop at root", [&] { nav.popToRootViewControllerAnimated(true); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Clearing the journal before each step limits the comparison to that step's calls.
    journal.clear();
    step.act();
    EXPECT_EQ(journal, step.expected);
  }
  // After pop to root only the root remains, and screen a was dropped without any calls.
  EXPECT_EQ(nav.viewControllers(), QList<ViewController*>({root}));
}

TEST_F(NavigationFixture, PoppedScreensAreDeletedUnlessKept) {
  auto* root = make("root");
  NavigationController nav(root);
  QPointer<ViewController> plain = make("plain");
  auto* keptRaw = make("kept");
  keptRaw->setDeletedWhenPopped(false);
  QPointer<ViewController> kept = keptRaw;
  auto* top = make("top");

  nav.pushViewController(kept, false);
  nav.pushViewController(plain, false);
  nav.pushViewController(top, false);
  EXPECT_EQ(nav.viewControllers().size(), 4);
  EXPECT_EQ(nav.topViewController(), top);
  EXPECT_EQ(top->navigationController(), &nav);

  // Popping to kept removes plain and top. Their deletion is deferred, so the posted
  // DeferredDelete events are run before the QPointer is checked.
  nav.popToViewController(kept, true);
  EXPECT_EQ(nav.viewControllers(), QList<ViewController*>({root, kept}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(plain.isNull());

  nav.popViewControllerAnimated(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Kept survives the deferred deletes because setDeletedWhenPopped(false) was called. ASSERT
  // stops the test before a null pointer is used.
  ASSERT_FALSE(kept.isNull());
  // A kept screen is detached both from the controller's widgets and from its
  // navigationController.
  EXPECT_EQ(kept->parentWidget(), nullptr);
  EXPECT_EQ(kept->navigationController(), nullptr);

  // A kept screen comes back with its state and loads only once.
  journal.clear();
  nav.pushViewController(kept, false);
  EXPECT_EQ(journal.filter(".load").size(), 0);
  EXPECT_EQ(nav.topViewController(), kept);
  EXPECT_EQ(nav.currentWidget(), kept);
  // Pushing what is already on the stack changes nothing.
  nav.pushViewController(kept, true);
  EXPECT_EQ(nav.viewControllers().size(), 2);
}

TEST_F(NavigationFixture, TransitionAppliesToTheNextChangeOnly) {
  auto* root = make("root");
  NavigationController nav(root);
  nav.pushViewController(make("a"), false);
  // The transition is used up by the next change. That change is a plain pop, so the calls carry
  // no (a) and nothing is left transitioning.
  nav.addTransition(NavigationController::Transition::PushFromRight, 450);
  journal.clear();
  nav.popToRootViewControllerAnimated(false);
  // The transition does not make the calls animated.
  EXPECT_EQ(journal, QStringList({"a.willDisappear", "root.willAppear", "a.didDisappear", "root.didAppear"}));
  EXPECT_FALSE(nav.isTransitioning());
}

TEST_F(NavigationFixture, ScreensFillTheStackAndLoadBeforeAppearing) {
  NavigationController nav(make("root"));
  // The size is set before the push so the pushed screen can be checked against the same 320 by
  // 568.
  nav.resize(320, 568);
  auto* screen = make("s");
  nav.pushViewController(screen, false);
  EXPECT_TRUE(screen->isViewLoaded());
  EXPECT_EQ(screen->size(), QSize(320, 568));
}

TEST_F(NavigationFixture, AnimatedPushRunsItsTransitionBeforeTheDidCalls) {
  // Animations are made to run in real time so a transition can be seen while it runs. This global
  // setting is restored further down.
  halvery::Animations::setInstant(false);
  auto* root = make("root");
  NavigationController nav(root);
  nav.show();
  journal.clear();
  auto* a = make("a");
  nav.pushViewController(a, true);
  EXPECT_TRUE(nav.isTransitioning());
  // The push returns mid-animation, so only the load and will calls have been logged so far.
  EXPECT_EQ(journal, QStringList({"a.load", "root.willDisappear(a)", "a.willAppear(a)"}));
  // The helper waits until the transition ends and fails the test if it does not end within the
  // limit.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return !nav.isTransitioning(); }, 5000));
  EXPECT_EQ(journal.mid(3), QStringList({"root.didDisappear(a)", "a.didAppear(a)"}));
  // A change during a transition finishes the running one first.
  nav.pushViewController(make("b"), true);
  // This pop arrives while b's push is running. So b's five push calls, did calls included, are
  // all logged before any pop call, at entries 5 to 9.
  nav.popToRootViewControllerAnimated(true);
  EXPECT_EQ(journal.mid(5, 5), QStringList({"b.load", "a.willDisappear(a)", "b.willAppear(a)",
                                            "a.didDisappear(a)", "b.didAppear(a)"}));
  halvery::Animations::setInstant(true);
  // With animations instant again, finishing the transition completes the pop, leaving root on
  // top.
  nav.finishTransition();
  EXPECT_EQ(nav.topViewController(), root);
}

// A touched button keeps the focus; when its screen goes, the field of the next screen must not
// start editing by itself (a phone opens no keyboard until a field is touched).
TEST_F(NavigationFixture, TheNextScreensFieldDoesNotStartEditingByItself) {
  auto* root = make("root");
  // The button is a child of root, so it hides when conversation covers root.
  auto* button = new QPushButton("Message", root);
  NavigationController nav(root);
  nav.resize(320, 568);
  nav.show();
  nav.activateWindow();
  // Focus is only given inside an active window, so the test waits for activation before setting
  // any.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
  auto* conversation = make("conversation");
  auto* field = new QLineEdit(conversation);
  struct Case {
    const char* name;
    std::function<void()> change;
    QWidget* focusedBefore;
  };
  const Case cases[] = {
      {"push", [&] { nav.pushViewController(conversation, false); }, button},
      // Back to a screen whose button was touched last, from a field being edited.
      {"pop", [&] { nav.popToRootViewControllerAnimated(false); }, field},
  };
  for (const Case& c : cases) {
    // MouseFocusReason gives focus the way a touch would.
    c.focusedBefore->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(c.focusedBefore->hasFocus()) << c.name;
    c.change();
    // Queued focus changes are processed before the focus is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->hasFocus()) << c.name;
    EXPECT_FALSE(button->hasFocus()) << c.name;
  }
}
