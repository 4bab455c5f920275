#include "platform/widgets/Keyboard.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "platform/widgets/Animations.h"
#include "platform/widgets/ScreenRoot.h"
#include "platform/widgets/ScrollView.h"

namespace halvery {

Keyboard::Keyboard(QWidget* window) : QObject(window), m_window(window) {
  setObjectName(QStringLiteral("halveryKeyboard"));
}

Keyboard* Keyboard::of(QWidget* widget) {
  QWidget* window = widget->window();
  if (auto* keyboard =
          window->findChild<Keyboard*>(QStringLiteral("halveryKeyboard"), Qt::FindDirectChildrenOnly))
    return keyboard;
  return new Keyboard(window);
}

namespace {

// An input's views, kept with the input.
class InputViews : public QObject {
 public:
  explicit InputViews(QWidget* input) : QObject(input) { setObjectName(QStringLiteral("halveryInputViews")); }
  QPointer<QWidget> accessory;
  QPointer<QWidget> input;
};

InputViews* viewsOf(const QWidget* input, bool make) {
  if (!input) return nullptr;
  auto* views =
      input->findChild<InputViews*>(QStringLiteral("halveryInputViews"), Qt::FindDirectChildrenOnly);
  if (!views && make) views = new InputViews(const_cast<QWidget*>(input));
  return views;
}

}  // namespace

void Keyboard::setInputAccessoryView(QWidget* input, QWidget* view) {
  viewsOf(input, true)->accessory = view;
  if (view) view->hide();
}

void Keyboard::setInputView(QWidget* input, QWidget* view) {
  viewsOf(input, true)->input = view;
  if (view) view->hide();
}

QWidget* Keyboard::inputAccessoryView(const QWidget* input) {
  const InputViews* views = viewsOf(input, false);
  return views ? views->accessory.data() : nullptr;
}

QWidget* Keyboard::inputView(const QWidget* input) {
  const InputViews* views = viewsOf(input, false);
  return views ? views->input.data() : nullptr;
}

void Keyboard::layOutViews() {
  m_viewsHeight = 0;
  const InputViews* views = viewsOf(m_input, false);
  if (!views) return;
  // The input view takes the keys' place and the accessory sits above either, as on the phone.
  // Keys that take no room (a desktop's) would have the accessory jump up and down as the
  // edited input gains or loses an input view, so that a press meant for its Next lands on
  // the wheel: there the accessory keeps the window's bottom and an input view rises above it.
  int top = m_window->height() - (views->input ? 0 : m_height);
  const bool accessoryAtBottom = m_height == 0;
  QWidget* const below = accessoryAtBottom ? views->accessory.data() : views->input.data();
  QWidget* const above = accessoryAtBottom ? views->input.data() : views->accessory.data();
  for (QWidget* view : {below, above}) {
    if (!view || !view->parentWidget()) continue;
    QWidget* owner = view->parentWidget();
    const int bottom = owner->mapFrom(m_window, QPoint(0, top)).y();
    view->setGeometry(0, bottom - view->height(), owner->width(), view->height());
    view->raise();
    view->show();
    top -= view->height();
    m_viewsHeight += view->height();
  }
}

void Keyboard::hideViews() {
  const InputViews* views = viewsOf(m_input, false);
  if (!views) return;
  if (views->accessory) views->accessory->hide();
  if (views->input) views->input->hide();
}

KeyboardNotification Keyboard::notification(bool shown) const {
  KeyboardNotification n;
  const int w = m_window->width();
  const int h = m_window->height();
  const InputViews* views = viewsOf(m_input, false);
  const int keys = views && views->input ? 0 : m_height;
  const int height = keys + m_viewsHeight;
  n.endFrame = shown ? QRect(0, h - height, w, height) : QRect(0, h, w, height);
  n.animationDurationMs = Animations::duration(kAnimationMs);
  return n;
}

void Keyboard::textInputBegan(QWidget* input) {
  ++m_generation;
  if (m_input != input) hideViews();
  m_input = input;
  layOutViews();
  m_visible = true;
  const KeyboardNotification shown = notification(true);
  emit willShow(shown);
  // After the screen's own answer: its insets are set, its views on their way.
  QPointer<Keyboard> self(this);
  if (self && m_input == input) revealInput(shown);
}

namespace {

// Between the edited input and the keyboard's frame.
constexpr int kMargin = 5;
// A button no further than this below the input (a form's Continue) shows with it.
constexpr int kButtonBelowWithin = 64;
// A lifted panel keeps the input's top this far below the window's top.
constexpr int kTopClearance = 20;
constexpr char kLiftAnimation[] = "halveryKeyboardLift";

// What to keep in sight, in the input's parent's coordinates: the input with a
// margin, down to a button just below it.
QRect revealedRect(const QWidget* input) {
  const QRect own = input->geometry();
  QRect rect = own.adjusted(0, -kMargin, 0, kMargin);
  const QWidget* parent = input->parentWidget();
  const QAbstractButton* below = nullptr;
  for (const QObject* child : parent->children()) {
    const auto* button = qobject_cast<const QAbstractButton*>(child);
    if (!button || !button->isVisibleTo(parent)) continue;
    const QRect frame = button->geometry();
    const bool under = frame.top() > own.bottom() && frame.bottom() - own.bottom() <= kButtonBelowWithin;
    const bool overlapsSideways = frame.left() <= own.right() && frame.right() >= own.left();
    if (under && overlapsSideways && (!below || frame.top() < below->geometry().top())) below = button;
  }
  if (below) rect.setBottom(below->geometry().bottom() + kMargin);
  return rect;
}

// Whether an animation other than the keyboard's own moves a view from `input` up to `panel`.
bool movedByItsScreen(QWidget* window, const QWidget* input, const QWidget* panel) {
  for (const QPropertyAnimation* animation : window->findChildren<QPropertyAnimation*>()) {
    if (animation->state() != QAbstractAnimation::Running || animation->objectName() == kLiftAnimation)
      continue;
    const QByteArray property = animation->propertyName();
    if (property != "pos" && property != "geometry") continue;
    for (const QWidget* view = input; view; view = view->parentWidget()) {
      if (animation->targetObject() == view) return true;
      if (view == panel) break;
    }
  }
  return false;
}

// Scrolls a plain scroll area (no room of its own for the keyboard) as little as
// needed to show `height` points from `top` (window coordinates) above `keyboardTop`,
// as far as its content reaches; what is taller than the room shows its top.
void scrollAreaToShow(QScrollArea* area, int top, int height, int keyboardTop) {
  const QWidget* viewport = area->viewport();
  const int viewTop = viewport->mapTo(viewport->window(), QPoint(0, 0)).y();
  const int viewBottom = std::min(keyboardTop, viewTop + viewport->height());
  int by = std::max(0, top + height - viewBottom);
  by = std::min(by, top - viewTop);
  QScrollBar* bar = area->verticalScrollBar();
  bar->setValue(bar->value() + by);
}

void movePanel(QWidget* panel, const QPoint& to, const KeyboardNotification& notification) {
  delete panel->findChild<QPropertyAnimation*>(QLatin1String(kLiftAnimation), Qt::FindDirectChildrenOnly);
  if (notification.animationDurationMs <= 0 || panel->pos() == to) {
    panel->move(to);
    return;
  }
  auto* animation = new QPropertyAnimation(panel, "pos", panel);
  animation->setObjectName(QLatin1String(kLiftAnimation));
  animation->setDuration(notification.animationDurationMs);
  animation->setEasingCurve(notification.animationCurve);
  animation->setEndValue(to);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

void Keyboard::revealInput(const KeyboardNotification& notification) {
  QWidget* input = m_input;
  if (!input || !input->isVisible()) {
    releaseRoom();
    lowerLifted(notification);
    return;
  }
  const int keyboardTop = notification.endFrame.top();
  // The scroll views around the input, outermost first: an inner one comes to
  // rest where the ones around it leave it.
  QList<ScrollView*> scrolls;
  QScrollArea* area = nullptr;
  for (QWidget* up = input->parentWidget(); up && up != m_window; up = up->parentWidget()) {
    auto* scroll = qobject_cast<ScrollView*>(up);
    if (scroll && scroll->contentView()->isAncestorOf(input)) scrolls.prepend(scroll);
    auto* scrollArea = qobject_cast<QScrollArea*>(up);
    if (!area && scrollArea && scrollArea->widget() && scrollArea->widget()->isAncestorOf(input))
      area = scrollArea;
  }
  for (const QPointer<ScrollView>& given : std::as_const(m_roomGiven)) {
    if (given && !scrolls.contains(given.data())) given->setKeyboardOverlap(0);
  }
  m_roomGiven.clear();
  const QRect wanted = revealedRect(input);
  int rising = 0;  // how far the input still rises as the outer views come to rest
  for (ScrollView* scroll : std::as_const(scrolls)) {
    const int bottom = scroll->mapTo(m_window, QPoint(0, scroll->height())).y() - rising;
    scroll->setKeyboardOverlap(std::clamp(bottom - keyboardTop, 0, scroll->height()));
    m_roomGiven.append(scroll);
    const double before = scroll->contentOffset().y();
    const QPoint at = input->parentWidget()->mapTo(scroll->contentView(), wanted.topLeft());
    scroll->scrollRectToVisible(QRect(at, wanted.size()), true);
    rising += qRound(scroll->targetContentOffset().y() - before);
  }
  if (scrolls.isEmpty() && area) {
    scrollAreaToShow(area, input->parentWidget()->mapTo(m_window, wanted.topLeft()).y(), wanted.height(),
                     keyboardTop);
    lowerLifted(notification);
    return;
  }
  // The panel of the screen that holds an input no scroll view holds (a popup);
  // a list's row is left to its list.
  QWidget* panel = nullptr;
  if (scrolls.isEmpty()) {
    for (QWidget* view = input; view->parentWidget(); view = view->parentWidget()) {
      if (qobject_cast<QAbstractScrollArea*>(view)) break;
      if (isScreenRoot(view->parentWidget())) {
        panel = view;
        break;
      }
    }
  }
  if (m_lifted && m_lifted != panel) lowerLifted(notification);
  if (!panel || movedByItsScreen(m_window, input, panel)) return;
  const QPoint from = m_lifted == panel ? m_liftedFrom : panel->pos();
  // Where the input lies with its panel in its own place.
  const int bottom = input->mapTo(m_window, QPoint(0, input->height())).y() + from.y() - panel->y();
  const int top = bottom - input->height();
  const int by = std::max(0, std::min(bottom + kMargin - keyboardTop, top - kTopClearance));
  if (by == 0) {
    lowerLifted(notification);
    return;
  }
  if (m_lifted != panel) {
    m_lifted = panel;
    m_liftedFrom = from;
  }
  movePanel(panel, from - QPoint(0, by), notification);
}

void Keyboard::releaseRoom() {
  for (const QPointer<ScrollView>& given : std::as_const(m_roomGiven)) {
    if (given) given->setKeyboardOverlap(0);
  }
  m_roomGiven.clear();
}

void Keyboard::lowerLifted(const KeyboardNotification& notification) {
  if (!m_lifted) return;
  QWidget* panel = m_lifted;
  m_lifted = nullptr;
  movePanel(panel, m_liftedFrom, notification);
}

void Keyboard::textInputEnded() {
  const quint64 generation = m_generation;
  QPointer<Keyboard> self(this);
  QTimer::singleShot(0, this, [self, generation] {
    if (self && self->m_generation == generation) self->hideNow();
  });
}

void Keyboard::hideNow() {
  if (!m_visible) return;
  m_visible = false;
  hideViews();
  const KeyboardNotification n = notification(false);
  m_input = nullptr;
  m_viewsHeight = 0;
  QPointer<Keyboard> self(this);
  emit willHide(n);
  if (!self) return;
  releaseRoom();
  lowerLifted(n);
}

}  // namespace halvery
