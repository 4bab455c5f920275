#pragma once
// The on-screen keyboard of a window as its screens see it: a will-show
// notice when text editing begins and a will-hide notice when it ends, each
// with the keyboard's end frame (window coordinates) and its animation.
// A desktop person types on a real keyboard, so the on-screen keyboard takes
// no room unless given a height.

#include <QEasingCurve>
#include <QObject>
#include <QRect>

class QWidget;

namespace halvery {

struct KeyboardNotification {
  QRect endFrame;
  int animationDurationMs = 0;
  QEasingCurve::Type animationCurve = QEasingCurve::InOutQuad;
};

class Keyboard : public QObject {
  Q_OBJECT

 public:
  static constexpr int kAnimationMs = 250;

  // The keyboard of the widget's window, made on first request and kept by the window.
  static Keyboard* of(QWidget* widget);

  int keyboardHeight() const { return m_height; }
  void setKeyboardHeight(int height) { m_height = height; }
  bool isVisible() const { return m_visible; }

  // Text inputs report here. Moving from one input to another within one turn
  // of the event loop keeps the keyboard up and notifies will-show again.
  void textInputBegan();
  void textInputEnded();

 signals:
  void willShow(const halvery::KeyboardNotification& notification);
  void willHide(const halvery::KeyboardNotification& notification);

 private:
  explicit Keyboard(QWidget* window);
  KeyboardNotification notification(bool shown) const;
  void hideNow();

  QWidget* m_window;
  int m_height = 0;
  bool m_visible = false;
  // Bumped by each begin: a deferred hide runs only if no input began since.
  quint64 m_generation = 0;
};

}  // namespace halvery
