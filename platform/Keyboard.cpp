/*
 * Gives each window one keyboard, kept as a named direct child of the window, and lets each text
 * input carry an accessory view and an input view in a named helper child. A begin bumps a
 * generation counter, hides the views of a previous input, lays out the new input's views at the
 * window's bottom and sends will-show. An end defers its hide by one event-loop turn and runs it
 * only if no begin came in between, so moving between inputs keeps the keyboard up.
 */
#include "platform/Keyboard.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/Animations.h"

namespace halvery {

Keyboard::Keyboard(QWidget* window) : QObject(window), m_window(window) {
  setObjectName(QStringLiteral("halveryKeyboard"));
}

// The name lookup among direct children makes repeated calls hand back the same keyboard.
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

// With make false nothing is created, so an input without views gives null; the QPointer fields
// turn null when a view is deleted.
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
  // Stays hidden until its input begins editing and layOutViews shows it.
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
  // The input view takes the keys' place; the accessory sits above either.
  int top = m_window->height() - (views->input ? 0 : m_height);
  for (QWidget* view : {views->input.data(), views->accessory.data()}) {
    if (!view || !view->parentWidget()) continue;
    QWidget* owner = view->parentWidget();
    // Maps the window's y into the owner's coordinates, where the view's geometry is set.
    const int bottom = owner->mapFrom(m_window, QPoint(0, top)).y();
    view->setGeometry(0, bottom - view->height(), owner->width(), view->height());
    view->raise();
    view->show();
    // Each later view stacks above the one just placed.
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
  // The hidden frame keeps the height but starts at the window's bottom: with h 800 and height
  // 340, shown y is 460 and hidden y is 800.
  n.endFrame = shown ? QRect(0, h - height, w, height) : QRect(0, h, w, height);
  n.animationDurationMs = Animations::duration(kAnimationMs);
  return n;
}

void Keyboard::textInputBegan(QWidget* input) {
  // Bumped first, so any hide still pending from an earlier end finds a stale generation and does
  // nothing.
  ++m_generation;
  // The old input's views would stay shown, since layOutViews places only those of m_input.
  if (m_input != input) hideViews();
  m_input = input;
  layOutViews();
  m_visible = true;
  emit willShow(notification(true));
}

void Keyboard::textInputEnded() {
  const quint64 generation = m_generation;
  QPointer<Keyboard> self(this);
  // The QPointer and captured generation let a deleted keyboard or a new begin cancel the hide.
  QTimer::singleShot(0, this, [self, generation] {
    if (self && self->m_generation == generation) self->hideNow();
  });
}

void Keyboard::hideNow() {
  // A second end, or an end without a begin, emits nothing.
  if (!m_visible) return;
  m_visible = false;
  hideViews();
  // Built before m_input and m_viewsHeight are cleared, since the frame's height depends on both.
  const KeyboardNotification n = notification(false);
  m_input = nullptr;
  m_viewsHeight = 0;
  emit willHide(n);
}

}  // namespace halvery
