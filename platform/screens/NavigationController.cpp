/*
 * Keeps a stack of screens as QPointers and shows the top one in the stacked widget. Every public
 * change builds the wanted list and hands it to changeStack. changeStack first ends any running
 * transition, adopts the screens, makes the will-calls, then either switches at once or slides or
 * fades pictures of both screens on an overlay. complete is reached directly or from the
 * animation's finished signal. It removes the overlay, makes the did-calls, releases the screens
 * that left and emits didShowViewController. A transition set by addTransition waits until the
 * next change and is cleared by it, even when nothing moves.
 */
#include "platform/screens/NavigationController.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include "platform/screens/ViewController.h"
#include "platform/widgets/Animations.h"

namespace halvery {

// The change in progress: the leaving and coming screens, the screens to release at its end, and
// the overlay and animation while pictures show. complete takes it over and leaves m_running
// empty.
struct NavigationController::Running {
  QPointer<ViewController> from;
  QPointer<ViewController> to;
  bool animated = false;
  QList<QPointer<ViewController>> removed;
  QPointer<QWidget> overlay;
  QPointer<QAbstractAnimation> animation;
};

NavigationController::NavigationController(ViewController* root, QWidget* parent) : QStackedWidget(parent) {
  resize(ViewController::kDefaultWidth, ViewController::kDefaultHeight);
  if (root) setViewControllers({root}, false);
}

NavigationController::~NavigationController() {
  // Screens still on the stack go with it, as its children; no calls any more.
  if (m_running && m_running->animation) m_running->animation->disconnect(this);
  m_running.reset();
}

// m_stack holds QPointers, so a screen deleted elsewhere drops out here. Every public change
// starts from this list rather than from m_stack.
QList<ViewController*> NavigationController::viewControllers() const {
  QList<ViewController*> screens;
  for (const auto& screen : m_stack) {
    if (screen) screens.append(screen);
  }
  return screens;
}

ViewController* NavigationController::topViewController() const {
  const auto screens = viewControllers();
  return screens.isEmpty() ? nullptr : screens.last();
}

ViewController* NavigationController::rootViewController() const {
  const auto screens = viewControllers();
  return screens.isEmpty() ? nullptr : screens.first();
}

void NavigationController::pushViewController(ViewController* screen, bool animated) {
  if (!screen) return;
  auto stack = viewControllers();
  if (stack.contains(screen)) return;
  stack.append(screen);
  changeStack(stack, animated, Transition::PushFromRight);
}

ViewController* NavigationController::popViewControllerAnimated(bool animated) {
  auto stack = viewControllers();
  // A stack of one screen, the root, or of none cannot be popped.
  if (stack.size() < 2) return nullptr;
  ViewController* popped = stack.takeLast();
  changeStack(stack, animated, Transition::PushFromLeft);
  return popped;
}

void NavigationController::popToRootViewControllerAnimated(bool animated) {
  auto stack = viewControllers();
  if (stack.size() < 2) {
    // Nothing moves, but a transition waiting for the next change stays unused.
    m_pendingTransition = Transition::None;
    return;
  }
  changeStack({stack.first()}, animated, Transition::PushFromLeft);
}

void NavigationController::popToViewController(ViewController* screen, bool animated) {
  auto stack = viewControllers();
  const qsizetype index = stack.indexOf(screen);
  if (index < 0) return;
  if (index == stack.size() - 1) {
    m_pendingTransition = Transition::None;
    return;
  }
  // mid(0, index + 1) keeps the screen itself: index 1 in a stack of four keeps the first two.
  changeStack(stack.mid(0, index + 1), animated, Transition::PushFromLeft);
}

void NavigationController::setViewControllers(const QList<ViewController*>& screens, bool animated) {
  QList<ViewController*> stack;
  // Nulls and repeats are dropped, and each screen keeps its first place: {a, null, b, a} becomes
  // {a, b}.
  for (ViewController* screen : screens) {
    if (screen && !stack.contains(screen)) stack.append(screen);
  }
  changeStack(stack, animated, Transition::PushFromRight);
}

void NavigationController::addTransition(Transition transition, int ms) {
  m_pendingTransition = transition;
  m_pendingDurationMs = ms;
}

void NavigationController::adopt(ViewController* screen) {
  screen->m_navigationController = this;
  // A screen already in the stacked widget keeps its place. A new one first takes the current size
  // when the controller has a non-empty size.
  if (indexOf(screen) < 0) {
    if (size().isValid() && !size().isEmpty()) screen->setGeometry(rect());
    addWidget(screen);
  }
}

void NavigationController::release(ViewController* screen) {
  // A screen put back on the stack before this runs stays where it is.
  if (!screen || viewControllers().contains(screen)) return;
  removeWidget(screen);
  screen->m_navigationController = nullptr;
  screen->hide();
  // Otherwise the screen leaves as a parentless, hidden widget for whoever keeps it.
  if (screen->deletedWhenPopped()) {
    screen->deleteLater();
  } else {
    screen->setParent(nullptr);
  }
}

void NavigationController::changeStack(QList<ViewController*> stack, bool animated,
                                       Transition defaultTransition) {
  // Ending the earlier transition first runs its did-calls and releases before this change's
  // will-calls.
  finishTransition();
  const QList<ViewController*> old = viewControllers();
  ViewController* from = old.isEmpty() ? nullptr : old.last();
  ViewController* to = stack.isEmpty() ? nullptr : stack.last();

  m_running = std::make_unique<Running>();
  // A will-call that changes the stack again raises m_changeCount and ends this Running through
  // finishTransition; the check after the will-calls sees either one.
  const quint64 change = ++m_changeCount;
  m_running->from = from;
  m_running->to = to;
  m_running->animated = animated;
  for (ViewController* screen : old) {
    if (!stack.contains(screen)) m_running->removed.append(screen);
  }
  m_stack.clear();
  for (ViewController* screen : stack) {
    m_stack.append(screen);
    adopt(screen);
  }

  Transition transition = Transition::None;
  int durationMs = 0;
  // A pending transition wins even when animated is false, with its own duration. Otherwise only
  // animated changes use the default transition at kPushDurationMs.
  if (m_pendingTransition != Transition::None) {
    transition = m_pendingTransition;
    durationMs = m_pendingDurationMs;
    m_pendingTransition = Transition::None;
  } else if (animated) {
    transition = defaultTransition;
    durationMs = kPushDurationMs;
  }

  // Same top, as when only screens below it change: there are no appearance calls, only the
  // releases and the signal.
  if (from == to) {
    complete();
    return;
  }
  if (to) to->loadViewIfNeeded();
  // The stack would hand a leaving screen's focus to the coming screen's first field (or to
  // the widget that screen last held), which would start editing with no touch.
  if (QWidget* focused = QApplication::focusWidget(); focused && from && from->isAncestorOf(focused)) {
    focused->clearFocus();
  }
  if (from) from->viewWillDisappear(animated);
  if (to) to->viewWillAppear(animated);
  if (m_changeCount != change || !m_running) return;  // an appearance call changed the stack again

  const int duration = Animations::duration(durationMs);
  // The switch is immediate when either screen is missing, when the duration comes back zero or
  // less, or while the controller is hidden.
  if (transition == Transition::None || duration <= 0 || !from || !to || !isVisible()) {
    if (to) setCurrentWidget(to);
    complete();
    return;
  }

  // Animate pictures of both screens over the stack; the real screens switch
  // underneath and take touches again when the pictures go.
  const QPixmap fromPicture = from->grab();
  // from was grabbed while it was still current; to is grabbed only after it becomes current.
  setCurrentWidget(to);
  const QPixmap toPicture = to->grab();
  auto* overlay = new QWidget(this);
  overlay->setGeometry(rect());
  auto* fromLabel = new QLabel(overlay);
  fromLabel->setPixmap(fromPicture);
  fromLabel->setGeometry(rect());
  auto* toLabel = new QLabel(overlay);
  toLabel->setPixmap(toPicture);
  toLabel->setGeometry(rect());
  overlay->show();
  overlay->raise();
  m_running->overlay = overlay;

  auto* group = new QParallelAnimationGroup(overlay);
  const int w = width();
  // Each label is placed at its start before the group runs, so the first frame does not show the
  // coming picture, which lies on top, over the whole stack.
  auto slide = [&](QWidget* label, QPoint start, QPoint end) {
    auto* move = new QPropertyAnimation(label, "pos", group);
    move->setStartValue(start);
    move->setEndValue(end);
    move->setDuration(duration);
    move->setEasingCurve(QEasingCurve::OutCubic);
    label->move(start);
  };
  switch (transition) {
    case Transition::PushFromRight:
      // With a width of 400, the old picture moves from x 0 to -400 while the new one moves from
      // 400 to 0. PushFromLeft mirrors this.
      slide(fromLabel, {0, 0}, {-w, 0});
      slide(toLabel, {w, 0}, {0, 0});
      break;
    case Transition::PushFromLeft:
      slide(fromLabel, {0, 0}, {w, 0});
      slide(toLabel, {-w, 0}, {0, 0});
      break;
    case Transition::Fade:
    case Transition::None: {
      // The coming picture fades in over the leaving one, its opacity going from 0 to 1.
      auto* effect = new QGraphicsOpacityEffect(toLabel);
      effect->setOpacity(0.0);
      toLabel->setGraphicsEffect(effect);
      auto* fade = new QPropertyAnimation(effect, "opacity", group);
      fade->setStartValue(0.0);
      fade->setEndValue(1.0);
      fade->setDuration(duration);
      break;
    }
  }
  m_running->animation = group;
  // complete runs when the group ends. Before stopping it early, complete and the destructor
  // disconnect it, so this connection cannot call complete a second time.
  connect(group, &QAbstractAnimation::finished, this, &NavigationController::complete);
  group->start();
}

void NavigationController::finishTransition() {
  if (m_running) complete();
}

void NavigationController::complete() {
  // Taking m_running first makes a nested call, from a did-call or a receiver of the signal, find
  // nothing and return.
  std::unique_ptr<Running> running = std::move(m_running);
  if (!running) return;
  if (running->animation) {
    running->animation->disconnect(this);
    running->animation->stop();
  }
  // Deleting the overlay also deletes its labels and the animation group, which are its children.
  delete running->overlay.data();
  if (running->from != running->to) {
    if (running->from) running->from->viewDidDisappear(running->animated);
    if (running->to) running->to->viewDidAppear(running->animated);
  }
  // Releases come after the did-calls, so a leaving screen gets viewDidDisappear while it is still
  // parented here.
  for (const auto& screen : running->removed) release(screen);
  if (running->to) emit didShowViewController(running->to);
}

void NavigationController::resizeEvent(QResizeEvent* event) {
  QStackedWidget::resizeEvent(event);
  // Keeps the overlay covering the stack when the controller is resized during a transition.
  if (m_running && m_running->overlay) m_running->overlay->setGeometry(rect());
}

}  // namespace halvery
