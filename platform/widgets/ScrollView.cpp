/*
 * Moves one content widget by the negative of an offset and drives that offset from code, drags,
 * the wheel and animations, emitting a signal at each stage. A drag runs beginDrag, moveDrag and
 * endDrag, whether the press lands on the view or, through the event filter, on a button or line
 * edit inside. endDrag settles into an animated deceleration towards a clamped or paged target.
 * The filter watches every widget added to the content, takes click focus away from fields and
 * buttons, and holds a press on a field until it turns out to be a touch or a drag.
 */
#include "platform/widgets/ScrollView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/widgets/Animations.h"
#include "platform/widgets/EditingResponder.h"
#include "platform/widgets/ScrollIndicator.h"

namespace halvery {

namespace {
// A widget that has been taken over carries its saved focus policy in this property.
bool takenOver(const QWidget* widget) {
  return widget->property(kTouchFocusPolicyProperty).isValid();
}
// Measured as the Manhattan length of the pointer's travel.
constexpr double kDragSlop = 6.0;
}  // namespace

ScrollView::ScrollView(QWidget* parent) : QWidget(parent) {
  m_content = new QWidget(this);
  m_content->setAttribute(Qt::WA_TranslucentBackground);
  m_indicator = new ScrollIndicator(this);
  // Everything placed in the content is watched, to find its text fields.
  m_content->installEventFilter(this);
}

ScrollView::~ScrollView() {
  stopAnimation();
}

QSize ScrollView::contentSize() const {
  return m_contentSize;
}

void ScrollView::setContentSize(const QSize& size) {
  m_contentSize = size;
  sizeContent();
  // Applies the current offset again, so the content widget moves and didScroll is emitted; the
  // offset is not clamped here.
  applyOffset(m_offset);
}

int ScrollView::bottomRoom() const {
  // Example: a bottom inset of 20 with a keyboard overlap of 260 gives 260; with no keyboard it
  // gives 20.
  return std::max(m_inset.bottom(), m_keyboardOverlap);
}

void ScrollView::sizeContent() {
  // Room for the inset too, so that what lies in it can be drawn.
  m_content->resize(std::max(m_contentSize.width() + m_inset.right(), width()),
                    std::max(m_contentSize.height() + bottomRoom(), height()));
}

void ScrollView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  sizeContent();
}

void ScrollView::setContentInset(const QMargins& inset) {
  m_inset = inset;
  sizeContent();
}

void ScrollView::setKeyboardOverlap(int height) {
  // Compared before storing, because only a shrinking band can leave the resting offset past the
  // new end.
  const bool less = height < m_keyboardOverlap;
  m_keyboardOverlap = std::max(0, height);
  sizeContent();
  // What was scrolled into the keyboard's room comes back with the keyboard gone.
  if (!less) return;
  // Uses the resting offset, so the end of a running animation is the offset that gets checked.
  const QPointF resting = targetContentOffset();
  const QPointF within = clampOffset(resting);
  if (within != resting) setContentOffset(within, true);
}

QPointF ScrollView::targetContentOffset() const {
  return m_animation ? m_animationTarget : m_offset;
}

QPointF ScrollView::clampOffset(QPointF offset) const {
  const double minX = -m_inset.left();
  const double minY = -m_inset.top();
  const double maxX = std::max(minX, double(contentSize().width() + m_inset.right() - width()));
  // Example: content 400 high with bottom room 50 in a view 300 high allows y up to 150. Content
  // that fits keeps the maximum at the minimum.
  const double maxY = std::max(minY, double(contentSize().height() + bottomRoom() - height()));
  return {std::clamp(offset.x(), minX, maxX), std::clamp(offset.y(), minY, maxY)};
}

void ScrollView::scrollRectToVisible(const QRect& rect, bool animated) {
  const QPointF resting = targetContentOffset();
  QPointF offset = resting;
  // The rect is fitted into the part of the view above the keyboard's band.
  const int shownHeight = std::max(0, height() - m_keyboardOverlap);
  if (rect.right() + 1 > offset.x() + width()) offset.setX(rect.right() + 1 - width());
  if (rect.left() < offset.x()) offset.setX(rect.left());
  if (rect.bottom() + 1 > offset.y() + shownHeight) offset.setY(rect.bottom() + 1 - shownHeight);
  // The top test comes last, so it wins for a tall rect. Example: with a shown height of 300,
  // offset 0 and a rect from y 100 to 599, the bottom test sets 300 and then the top test sets
  // 100.
  if (rect.top() < offset.y()) offset.setY(rect.top());
  offset = clampOffset(offset);
  if (offset != resting) setContentOffset(offset, animated);
}

void ScrollView::applyOffset(QPointF offset) {
  m_offset = offset;
  // The content moves opposite to the offset, and toPoint rounds the offset to whole pixels.
  m_content->move(-offset.toPoint());
  flashIndicator();
  emit didScroll();
}

void ScrollView::flashIndicator() {
  // Only a person's scrolling shows it, not an offset set by code.
  if (!m_dragging && !m_decelerating && !m_wheeling) return;
  // Both the offset and the content length include the top inset, so the bar spans the whole
  // reachable range.
  m_indicator->flash(rect(), m_offset.y() + m_inset.top(), height(),
                     m_contentSize.height() + m_inset.top() + m_inset.bottom());
}

void ScrollView::stopAnimation() {
  // Clearing the flag here means an offset set by code, a drag or a new animation ends a
  // deceleration, and stopAnimation emits no end signal.
  m_decelerating = false;
  if (m_animation) {
    m_animation->disconnect(this);
    m_animation->stop();
    m_animation->deleteLater();
    m_animation = nullptr;
  }
}

void ScrollView::setContentOffset(QPointF offset, bool animated) {
  stopAnimation();
  if (!animated) {
    applyOffset(offset);
    return;
  }
  animateTo(offset, false);
}

void ScrollView::animateTo(QPointF offset, bool deceleration) {
  stopAnimation();
  m_decelerating = deceleration;
  auto finish = [this, deceleration] {
    // The flag is cleared before the signal, so a listener sees the view at rest.
    m_decelerating = false;
    if (deceleration) {
      emit didEndDecelerating();
    } else {
      emit didEndScrollingAnimation();
    }
  };
  const int duration = Animations::duration(kScrollAnimationMs);
  // Even with nothing to animate, the matching end signal still fires, straight away.
  if (duration <= 0 || offset == m_offset) {
    applyOffset(offset);
    finish();
    return;
  }
  auto* animation = new QVariantAnimation(this);
  // Set before the animation starts, so targetContentOffset reports where this animation ends.
  m_animationTarget = offset;
  animation->setStartValue(m_offset);
  animation->setEndValue(offset);
  animation->setDuration(duration);
  // A deceleration eases out like a flick, while an offset set by code eases in and out.
  animation->setEasingCurve(deceleration ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { applyOffset(value.toPointF()); });
  connect(animation, &QAbstractAnimation::finished, this, [this, animation, offset, finish] {
    animation->deleteLater();
    m_animation = nullptr;
    // Snaps to the exact target in case the last step fell short of it.
    if (m_offset != offset) applyOffset(offset);
    finish();
  });
  m_animation = animation;
  animation->start();
}

void ScrollView::watchSubtree(QWidget* widget) {
  widget->installEventFilter(this);
  // Filters the widget and each descendant, so later additions to them and their Polish events
  // also reach eventFilter.
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
  // One made whole before it came in is polished already, or will never be again.
  if (auto* field = qobject_cast<QLineEdit*>(widget)) takeOverTouches(field);
  for (QLineEdit* field : widget->findChildren<QLineEdit*>()) takeOverTouches(field);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) takeOverTouches(button);
  for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) takeOverTouches(button);
}

bool ScrollView::owns(QObject* object) const {
  // The innermost scrolling view around a field handles its drags.
  for (QObject* up = object->parent(); up; up = up->parent()) {
    if (up == this) return true;
    // A scroll view or scroll area nearer to the object claims it, so nested scrollers do not both
    // drag.
    if (qobject_cast<ScrollView*>(up) || qobject_cast<QAbstractScrollArea*>(up)) return false;
  }
  return false;
}

void ScrollView::takeOverTouches(QWidget* widget) {
  // Skipping widgets already taken over keeps the saved policy as the original one, with
  // ClickFocus still in it.
  if (takenOver(widget) || !owns(widget)) return;
  // A press gives the focus before any filter sees it: a field's touch gives it
  // here instead, and a button, as on a phone, never takes it (so a drag that
  // started on one leaves nothing on it, and a field being edited stays so).
  const Qt::FocusPolicy policy = widget->focusPolicy();
  widget->setProperty(kTouchFocusPolicyProperty, int(policy));
  // Example: StrongFocus becomes TabFocus, while the saved value keeps ClickFocus so that a later
  // touch can still focus the field.
  widget->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::ClickFocus));
}

bool ScrollView::fieldMouseEvent(QLineEdit* field, QMouseEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (event->button() != Qt::LeftButton) return false;
      beginDrag(event->globalPosition());
      // The press is swallowed, and its positions and modifiers are kept so it can be replayed if
      // it turns out to be a touch.
      m_heldField = field;
      m_heldPosition = event->position();
      m_heldGlobal = event->globalPosition();
      m_heldModifiers = event->modifiers();
      return true;
    case QEvent::MouseButtonDblClick:
      // The field selects the word; its press needs no handing over.
      m_heldField = nullptr;
      m_pressed = false;
      return false;
    case QEvent::MouseMove:
      // Passes through the moves of a field whose press was not held here.
      if (m_heldField != field) return false;
      moveDrag(event->globalPosition());
      return true;
    case QEvent::MouseButtonRelease: {
      if (event->button() != Qt::LeftButton || m_heldField != field) return false;
      m_heldField = nullptr;
      if (m_dragging) {
        endDrag();
        return true;
      }
      m_pressed = false;
      // A touch: the field gets its press now, then this release.
      if ((field->property(kTouchFocusPolicyProperty).toInt() & Qt::ClickFocus) && field->isEnabled())
        field->setFocus(Qt::MouseFocusReason);
      // The replay runs through the filter with m_handingOver set, so it goes on to the field
      // instead of being held again; returning false lets the release follow it.
      QMouseEvent press(QEvent::MouseButtonPress, m_heldPosition, m_heldGlobal, Qt::LeftButton,
                        Qt::LeftButton, m_heldModifiers);
      m_handingOver = true;
      QCoreApplication::sendEvent(field, &press);
      m_handingOver = false;
      return false;
    }
    default:
      return false;
  }
}

void ScrollView::beginDrag(QPointF globalPoint) {
  m_pressed = true;
  m_dragging = false;
  // Global coordinates keep the drag steady while the content, and any field under the pointer,
  // moves.
  m_pressGlobal = globalPoint;
  m_lastGlobal = globalPoint;
  m_pressOffset = m_offset;
  m_velocity = {};
}

void ScrollView::moveDrag(QPointF globalPoint) {
  if (!m_pressed) return;
  if (!m_dragging) {
    if ((globalPoint - m_pressGlobal).manhattanLength() <= kDragSlop) return;
    // The first move past the slop turns the press into a drag and stops any running animation.
    m_dragging = true;
    stopAnimation();
  }
  // The velocity is only the last step's movement, and paging reads it to pick a page.
  m_velocity = globalPoint - m_lastGlobal;
  m_lastGlobal = globalPoint;
  // Example: a press at offset (0,100) with the pointer then 40 px higher gives (0,140).
  QPointF offset = m_pressOffset - (globalPoint - m_pressGlobal);
  // With bouncing on, a drag may pass the ends, and endDrag clamps it back.
  if (!m_bounces) offset = clampOffset(offset);
  applyOffset(offset);
}

void ScrollView::endDrag() {
  const bool dragged = m_dragging;
  m_pressed = false;
  m_dragging = false;
  if (!dragged) return;
  QPointF target = clampOffset(m_offset);
  if (m_paging && width() > 0) {
    // The page the flick points to, or the nearest one.
    const double page = width();
    double x = m_offset.x() / page;
    if (m_velocity.x() < -2) {
      // A step of more than 2 px to the left goes to the next page, and one to the right goes to
      // the previous page. Example: width 320 and offset 500 (1.56 pages) give 640 for a leftward
      // flick, 320 for a rightward one, and 640 otherwise.
      x = std::ceil(x);
    } else if (m_velocity.x() > 2) {
      x = std::floor(x);
    } else {
      x = std::round(x);
    }
    target.setX(x * page);
    const double pageY = height();
    // Pages vertically only when the content is taller than the view, rounding to the nearest
    // page.
    if (pageY > 0 && contentSize().height() > height()) target.setY(std::round(m_offset.y() / pageY) * pageY);
    target = clampOffset(target);
  }
  // A listener that scrolls the view itself when the drag ends takes over from the deceleration.
  const QPointF before = m_offset;
  emit didEndDragging(true);
  if (m_offset != before || m_animation) return;
  emit willBeginDecelerating();
  // Checked again after willBeginDecelerating, for the same reason.
  if (m_offset != before || m_animation) return;
  animateTo(target, true);
}

void ScrollView::dragBy(QPointF distance) {
  beginDrag({0, 0});
  // Two moves, so the last one leaves a velocity for paging to read before the drag is let go.
  moveDrag(distance / 2);
  moveDrag(distance);
  endDrag();
}

void ScrollView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  beginDrag(event->globalPosition());
}

void ScrollView::mouseMoveEvent(QMouseEvent* event) {
  moveDrag(event->globalPosition());
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  endDrag();
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  // During a drag the wheel is passed on rather than mixed into it.
  if (m_paging || m_dragging) return QWidget::wheelEvent(event);
  const QPoint pixels = event->pixelDelta();
  // Touchpad pixel deltas are used as they are; otherwise a 120-unit notch scrolls 40 pixels.
  const QPointF delta = !pixels.isNull() ? QPointF(pixels) : QPointF(event->angleDelta()) / 120.0 * 40.0;
  const QPointF target = clampOffset(m_offset - delta);
  // At an end the wheel goes on to a view around this one.
  if (target == m_offset) return QWidget::wheelEvent(event);
  stopAnimation();
  // m_wheeling marks this offset as a person's, so the indicator flashes.
  m_wheeling = true;
  applyOffset(target);
  m_wheeling = false;
  event->accept();
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      // Each widget added to the content, or later to any watched widget, is watched together with
      // its subtree.
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
        watchSubtree(child);
      return false;
    case QEvent::Polish:
      // A field is whole (its own focus policy set) only once it is polished.
      if (qobject_cast<QLineEdit*>(watched) || qobject_cast<QAbstractButton*>(watched))
        takeOverTouches(static_cast<QWidget*>(watched));
      return false;
    default:
      break;
  }
  // Lets the replayed press reach the field untouched.
  if (m_handingOver) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      break;
    default:
      return false;
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Only fields that this view took over and owns get the held-press handling.
  if (auto* field = qobject_cast<QLineEdit*>(watched); field && takenOver(field) && owns(field)) {
    return fieldMouseEvent(field, mouse);
  }
  if (!qobject_cast<QAbstractButton*>(watched) || !owns(watched)) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A button still gets its press, so it shows as pressed and can click on a touch.
      if (mouse->button() == Qt::LeftButton) beginDrag(mouse->globalPosition());
      return false;
    case QEvent::MouseMove: {
      const bool was = m_dragging;
      moveDrag(mouse->globalPosition());
      if (m_dragging && !was) {
        // The drag takes over: the button under it does not click.
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->setDown(false);
      }
      // Once dragging has started, moves are swallowed so the button stops tracking the pointer.
      return m_dragging;
    }
    case QEvent::MouseButtonRelease:
      if (mouse->button() == Qt::LeftButton && m_dragging) {
        endDrag();
        // The release is swallowed, and with the button already set up, no click follows.
        return true;
      }
      // A touch: the button gets its release as usual.
      m_pressed = false;
      return false;
    default:
      return false;
  }
}

}  // namespace halvery
