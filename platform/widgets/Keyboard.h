#pragma once
// The on-screen keyboard of a window as its screens see it: a will-show
// notice when text editing begins and a will-hide notice when it ends, each
// with the keyboard's end frame (window coordinates) and its animation.
// A desktop person types on a real keyboard, so the on-screen keyboard takes
// no room unless given a height. What an input adds to the keyboard on the
// phone does take room: its input view (a picker in place of the keys) and its
// input accessory (a toolbar) show at the bottom of the window while it is
// edited, and the notices' frame holds them. While the keys take no room the
// accessory keeps the window's bottom, with an input view above it, so that a
// form's bar stays in one place from input to input.
//
// Once a will-show notice has gone out (the screen has set its insets), the
// keyboard keeps the edited input in sight above its frame: each scroll view
// around the input is given the room the frame takes of it and scrolls the
// input (with a button just below it, a form's Continue) into the part above;
// a plain scroll area scrolls it there as far as its content goes; an input
// that neither holds, on a panel of its screen (a popup), has that panel
// lifted while it is edited, unless the screen moves it itself.

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;

namespace halvery {

class ScrollView;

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

  // The views stay children of their owner (the screen, which covers the
  // bottom of the window); while the input is edited they are laid at the
  // owner's bottom, the accessory above the input view, raised and shown. One
  // toolbar may serve a whole form.
  static void setInputAccessoryView(QWidget* input, QWidget* view);
  static void setInputView(QWidget* input, QWidget* view);
  static QWidget* inputAccessoryView(const QWidget* input);
  static QWidget* inputView(const QWidget* input);

  int keyboardHeight() const { return m_height; }
  void setKeyboardHeight(int height) { m_height = height; }
  bool isVisible() const { return m_visible; }

  // Text inputs report here. Moving from one input to another within one turn
  // of the event loop keeps the keyboard up and notifies will-show again.
  void textInputBegan(QWidget* input = nullptr);
  void textInputEnded();

 signals:
  void willShow(const halvery::KeyboardNotification& notification);
  void willHide(const halvery::KeyboardNotification& notification);

 private:
  explicit Keyboard(QWidget* window);
  KeyboardNotification notification(bool shown) const;
  void hideNow();
  void layOutViews();
  void hideViews();
  void revealInput(const KeyboardNotification& notification);
  void releaseRoom();
  void lowerLifted(const KeyboardNotification& notification);

  QWidget* m_window;
  QPointer<QWidget> m_input;
  // The band of the input's views, from the window's bottom up.
  int m_viewsHeight = 0;
  int m_height = 0;
  bool m_visible = false;
  // Bumped by each begin: a deferred hide runs only if no input began since.
  quint64 m_generation = 0;
  // The scroll views given room over the keyboard, and the panel lifted above
  // it with the place it came from.
  QList<QPointer<ScrollView>> m_roomGiven;
  QPointer<QWidget> m_lifted;
  QPoint m_liftedFrom;
};

}  // namespace halvery
