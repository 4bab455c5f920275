#pragma once
// A scroll view in the phone's manner: a content widget moved by a content
// offset, set at once or animated, dragged by the pointer, with paging, and
// the delegate moments as signals. Content taller than the view shows a thin
// indicator at the right edge while a person scrolls it.

#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QLineEdit;
class QMouseEvent;
class QVariantAnimation;

namespace halvery {

class ScrollIndicator;

class ScrollView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kScrollAnimationMs = 300;

  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  // Holds what scrolls. Like the phone's scroll view without clipping, it is
  // at least as large as the view, so content beyond the content size shows.
  QWidget* contentView() const { return m_content; }
  QSize contentSize() const;
  void setContentSize(const QSize& size);

  // Extra room around the content that scrolling may reach (the keyboard's, say).
  QMargins contentInset() const { return m_inset; }
  void setContentInset(const QMargins& inset);

  // The band at the bottom of the view that the keyboard (with its bar or
  // picker) lies over while an input inside is edited; the keyboard sets it.
  // The content may scroll that much further up whatever its inset, and
  // scrollRectToVisible shows a rect in the part of the view above the band;
  // once the band shrinks, content scrolled past its end comes back.
  int keyboardOverlap() const { return m_keyboardOverlap; }
  void setKeyboardOverlap(int height);

  QPointF contentOffset() const { return m_offset; }
  // Where the content comes to rest: the end of a running animation, else the offset.
  QPointF targetContentOffset() const;
  // Animated: didScroll on each step, didEndScrollingAnimation at the end
  // (also when animations are instant). At once: didScroll only.
  void setContentOffset(QPointF offset, bool animated);

  // Scrolls as little as needed to show `rect` (content coordinates), within
  // the content and clear of the keyboard's band; a rect already shown (where
  // a running animation ends) leaves the offset as it is. A rect taller than
  // the room shows its top.
  void scrollRectToVisible(const QRect& rect, bool animated);

  // Paging: a drag comes to rest on a whole page (the view's size), within
  // the content.
  bool isPagingEnabled() const { return m_paging; }
  void setPagingEnabled(bool paging) { m_paging = paging; }
  bool bounces() const { return m_bounces; }
  void setBounces(bool bounces) { m_bounces = bounces; }
  bool isDragging() const { return m_dragging; }

  // A drag that starts on a button inside moves the view, and the button gets no
  // click; a touch in place clicks it. Neither gives the button the focus. A
  // drag that starts on a text field inside moves the view and leaves the field
  // alone, while a touch in place focuses it and places its caret there, when
  // the touch is let go.

  // Acts as a drag by `distance` (content moves with the pointer) that is let go.
  void dragBy(QPointF distance);

 signals:
  void didScroll();
  // A drag was let go; `willDecelerate`: the view moves on to rest (it always does here).
  void didEndDragging(bool willDecelerate);
  void willBeginDecelerating();
  void didEndDecelerating();
  void didEndScrollingAnimation();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // A mouse wheel or touchpad moves the content too (paging views keep to drags).
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointF clampOffset(QPointF offset) const;
  // The room below the content that scrolling may reach.
  int bottomRoom() const;
  void applyOffset(QPointF offset);
  void stopAnimation();
  void beginDrag(QPointF globalPoint);
  void moveDrag(QPointF globalPoint);
  void endDrag();
  void animateTo(QPointF offset, bool deceleration);

  void sizeContent();
  void flashIndicator();
  void watchSubtree(QWidget* widget);
  // Whether this is the innermost scrolling view around `object`.
  bool owns(QObject* object) const;
  void takeOverTouches(QWidget* widget);
  bool fieldMouseEvent(QLineEdit* field, QMouseEvent* event);

  QWidget* m_content = nullptr;
  QSize m_contentSize;
  QMargins m_inset;
  int m_keyboardOverlap = 0;
  QPointF m_offset;
  // Where the running animation ends.
  QPointF m_animationTarget;
  bool m_paging = false;
  bool m_bounces = true;
  bool m_pressed = false;
  bool m_dragging = false;
  QPointF m_pressGlobal;
  QPointF m_pressOffset;
  QPointF m_lastGlobal;
  QPointF m_velocity;
  QPointer<QVariantAnimation> m_animation;
  ScrollIndicator* m_indicator = nullptr;
  bool m_decelerating = false;
  bool m_wheeling = false;
  // A press on a text field, held back until it turns out to be a touch or a drag.
  QPointer<QLineEdit> m_heldField;
  QPointF m_heldPosition;
  QPointF m_heldGlobal;
  Qt::KeyboardModifiers m_heldModifiers;
  bool m_handingOver = false;
};

}  // namespace halvery
