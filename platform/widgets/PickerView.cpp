/*
 * Runs a one-column wheel whose fractional position is drawn on each paint, while turnTo sets the
 * whole selected row. A press, a move past a small slop and a release drag the position with the
 * pointer and then round it to a row. A release without a drag picks the row under the pointer,
 * and the mouse wheel steps whole rows. turnTo clamps the row, stops any running turn, reports the
 * choice before animating, and keeps a turn counter so that a turn the listener makes itself wins.
 */
#include "platform/widgets/PickerView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/widgets/Animations.h"

namespace halvery {

namespace {
// Pointer travel in pixels that a press may make and still count as a touch rather than a drag.
constexpr double kDragSlop = 4.0;
}

PickerView::PickerView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
}

PickerView::~PickerView() {
  // Disconnects a running turn first, so that no step of it calls back into a picker being torn
  // down.
  stopTurning();
}

int PickerView::rowCount() const {
  // An unset or negative count reads as zero, so callers clamp against count - 1 only when the
  // count is above zero.
  return numberOfRows ? std::max(0, numberOfRows()) : 0;
}

void PickerView::stopTurning() {
  if (!m_animation) return;
  m_animation->disconnect(this);
  m_animation->stop();
  m_animation->deleteLater();
  // m_position stays where the cut turn had reached, and the next turn animates on from there.
  m_animation = nullptr;
}

void PickerView::setPosition(double position) {
  m_position = position;
  // Every position change repaints, because paintEvent lays out the rows from m_position alone.
  update();
}

void PickerView::selectRow(int row, bool animated) {
  turnTo(row, animated, false);
}

void PickerView::reloadAllComponents() {
  const int count = rowCount();
  // Only a selected row past the new end moves: to the last row, or to 0 when the list is empty,
  // without animation or report.
  if (m_selected >= count) turnTo(std::max(0, count - 1), false, false);
  update();
}

void PickerView::turnTo(int row, bool animated, bool report) {
  const int count = rowCount();
  // Example: with 5 rows, row 7 becomes 4 and row -2 becomes 0; an empty list always gives 0.
  row = count == 0 ? 0 : std::clamp(row, 0, count - 1);
  stopTurning();
  const bool changed = row != m_selected;
  m_selected = row;
  // A nested turnTo made from didSelectRow increments m_turns, so the check after the report can
  // see it.
  const quint64 turn = ++m_turns;
  // The choice is reported as it is made, so that a turn cut short by the next one loses none.
  if (report && changed && didSelectRow) {
    // If the listener deletes the picker, the QPointer goes null, and nothing below touches the
    // destroyed object.
    QPointer<PickerView> self(this);
    didSelectRow(row);
    // The listener turned the wheel itself (back from a row it refuses): that turn stands.
    if (!self || m_turns != turn) return;
  }
  const int duration = animated ? Animations::duration(kTurnMs) : 0;
  // A duration of 0 or less, or a position already on the row, jumps straight to the row.
  if (duration <= 0 || m_position == row) {
    setPosition(row);
    return;
  }
  m_animation = new QVariantAnimation(this);
  // Starts from the current position, which may be fractional, so a turn that cuts into a drag or
  // another turn carries on without a jump.
  m_animation->setStartValue(m_position);
  m_animation->setEndValue(double(row));
  m_animation->setDuration(duration);
  m_animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPosition(value.toDouble()); });
  connect(m_animation, &QAbstractAnimation::finished, this, [this, row] {
    m_animation->deleteLater();
    m_animation = nullptr;
    // Sets the exact whole row at the end, so the last eased step leaves no fraction.
    setPosition(row);
  });
  m_animation->start();
}

void PickerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double middle = height() / 2.0;
  // The middle band between two thin lines.
  painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
  painter.drawLine(QPointF(0, middle - kRowHeight / 2.0), QPointF(width(), middle - kRowHeight / 2.0));
  painter.drawLine(QPointF(0, middle + kRowHeight / 2.0), QPointF(width(), middle + kRowHeight / 2.0));

  const int count = rowCount();
  if (count == 0 || !titleForRow) return;
  const int first = std::max(0, int(std::floor(m_position - middle / kRowHeight)) - 1);
  // Draws only the rows that can fall within the widget, plus one more at each side. Example: at
  // height 216, middle is 108, which is 3.375 rows. At position 10.5 this draws rows 6 to 15,
  // clamped to 0 and count - 1.
  const int last = std::min(count - 1, int(std::ceil(m_position + middle / kRowHeight)) + 1);
  for (int row = first; row <= last; ++row) {
    const double centre = middle + (row - m_position) * kRowHeight;
    // Rows fade and shrink towards the wheel's edges.
    const double distance = std::min(1.0, std::abs(centre - middle) / std::max(1.0, middle));
    const PickerRowTitle title = titleForRow(row);
    painter.save();
    // At the edge (distance 1) a row is drawn at 0.3 opacity and three quarters of its height; the
    // max(1.0, middle) above avoids dividing by a zero height.
    painter.setOpacity(1.0 - 0.7 * distance);
    painter.translate(width() / 2.0, centre);
    painter.scale(1.0, 1.0 - 0.25 * distance);
    painter.setFont(title.font);
    // A title with an invalid colour falls back to the palette's text colour.
    painter.setPen(title.colour.isValid() ? title.colour : palette().color(QPalette::WindowText));
    painter.drawText(QRectF(-width() / 2.0, -kRowHeight / 2.0, width(), kRowHeight), Qt::AlignCenter,
                     title.text);
    painter.restore();
  }
}

void PickerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A press stops any running turn, so the drag starts from the position where that turn froze.
  stopTurning();
  m_pressed = true;
  m_dragging = false;
  m_pressY = event->position().y();
  m_pressPosition = m_position;
}

void PickerView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressed) return;
  const double moved = event->position().y() - m_pressY;
  // Once a drag has started, it stays one until release, even if the pointer comes back within the
  // slop.
  if (!m_dragging && std::abs(moved) <= kDragSlop) return;
  m_dragging = true;
  const double last = std::max(0, rowCount() - 1);
  // Dragging down moves to earlier rows, and the wheel may overshoot half a row past either end.
  // Example: a press at position 3 followed by a drag of 64 px down gives 3 - 2 = 1.
  setPosition(std::clamp(m_pressPosition - moved / kRowHeight, -0.5, last + 0.5));
}

void PickerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(event);
  m_pressed = false;
  if (m_dragging) {
    m_dragging = false;
    // Rounds to the nearest row. A position half a row past the last rounds to count, and turnTo
    // clamps it back and reports it.
    turnTo(int(std::lround(m_position)), true, true);
    return;
  }
  // A touch on a row turns it to the middle.
  const double row = m_position + (event->position().y() - height() / 2.0) / kRowHeight;
  // Example: at height 216 and position 2, a release at y 150 gives 2 + 42/32 = 3.31, which is row
  // 3.
  const int touched = int(std::lround(row));
  // turnTo reports only a change, so a touch on the selected row, when in range, is reported here.
  // setPosition snaps away any fraction left by a turn that was cut short.
  if (touched == m_selected && reportsTouchOnSelectedRow && touched >= 0 && touched < rowCount()) {
    setPosition(touched);
    if (didSelectRow) didSelectRow(touched);
    return;
  }
  turnTo(touched, true, true);
}

void PickerView::wheelEvent(QWheelEvent* event) {
  // A wheel notch is 120 units. Fine touchpad deltas are kept until they add up to a whole step.
  // Example: three deltas of 50 give 1.25, which is one step with 0.25 kept.
  m_wheelRemainder += event->angleDelta().y() / 120.0;
  const int steps = int(m_wheelRemainder);
  if (steps == 0) return;
  m_wheelRemainder -= steps;
  // A positive delta (scrolling up) moves to earlier rows.
  turnTo(m_selected - steps, true, true);
  event->accept();
}

PickerBand makePickerBand(QWidget* owner, const QString& accessibleName) {
  PickerBand band;
  // Qt parenting owns both widgets: owner owns the view and the view owns the picker. The caller
  // places the band and shows it.
  band.view = new QWidget(owner);
  band.view->resize(320, 216);
  band.view->setAttribute(Qt::WA_StyledBackground);
  band.view->setStyleSheet(QStringLiteral("background:#f7f8f7;"));
  band.picker = new PickerView(band.view);
  band.picker->setGeometry(0, 0, 320, 216);
  band.picker->setAccessibleName(accessibleName);
  band.view->hide();
  return band;
}

}  // namespace halvery
