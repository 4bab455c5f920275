#include "platform/Keyboard.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/Animations.h"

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

KeyboardNotification Keyboard::notification(bool shown) const {
  KeyboardNotification n;
  const int w = m_window->width();
  const int h = m_window->height();
  n.endFrame = shown ? QRect(0, h - m_height, w, m_height) : QRect(0, h, w, m_height);
  n.animationDurationMs = Animations::duration(kAnimationMs);
  return n;
}

void Keyboard::textInputBegan() {
  ++m_generation;
  m_visible = true;
  emit willShow(notification(true));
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
  emit willHide(notification(false));
}

}  // namespace halvery
