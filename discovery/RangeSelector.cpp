/*
 * Implements a two-thumb range slider out of plain child widgets. Mouse events become touch calls:
 * a press picks the thumb under the pointer, and each move drags that thumb, clamps it against the
 * other thumb and the edges, stretches the track between both centres and reports to the delegate.
 * The selected thumb is the only state kept between calls; release, losing the mouse grab or
 * hiding clears it.
 */
#include "discovery/RangeSelector.h"

#include <QMouseEvent>

#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

namespace {

// Builds a thumb with the given frame and a 20 by 15 picture centred on imageCentre, in the
// thumb's coordinates.
QWidget* makeThumb(QWidget* parent, const QRect& frame, const QString& image, QPoint imageCentre) {
  auto* thumb = new QWidget(parent);
  thumb->setGeometry(frame);
  // The selector itself follows the touches on its thumbs.
  thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* picture = new halvery::ImageView(thumb);
  picture->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  picture->setImageNamed(image);
  picture->setGeometry(imageCentre.x() - 10, imageCentre.y() - 7, 20, 15);
  return thumb;
}

int centreX(const QWidget* view) {
  return view->x() + view->width() / 2;
}

}  // namespace

RangeSelector::RangeSelector(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  const int w = frame.width();
  m_backgroundView = new QWidget(this);
  // The track runs from the left thumb's centre to the right thumb's centre; handleTouch later
  // fits it to the span between the thumbs.
  m_backgroundView->setGeometry(kThumbSize / 2, 19, w - kThumbSize, 2);
  m_backgroundView->setAttribute(Qt::WA_StyledBackground);
  m_backgroundView->setStyleSheet(
      QStringLiteral("background: %1;").arg(QColor::fromRgbF(0.21f, 0.21f, 0.21f).name()));
  m_backgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_leftTab =
      makeThumb(this, QRect(0, 0, kThumbSize, kThumbSize), QStringLiteral("Left-Slider"), QPoint(20, 20));
  m_rightTab = makeThumb(this, QRect(w - kThumbSize, 0, kThumbSize, kThumbSize),
                         QStringLiteral("Right-Slider"), QPoint(15, 20));
  // The travel of a thumb's left edge: a 300-wide selector has centres at 20 and 280, giving 260.
  m_totalRange = static_cast<float>(centreX(m_rightTab) - centreX(m_leftTab));
}

RangeSelector::~RangeSelector() = default;

// Hit-testing happens here because the thumbs themselves ignore the mouse.
void RangeSelector::touchesBegan(QPoint point) {
  if (m_leftTab->geometry().contains(point)) {
    m_selectedTab = m_leftTab;
  } else if (m_rightTab->geometry().contains(point)) {
    m_selectedTab = m_rightTab;
  } else {
    // A touch beside the thumbs must not drag the thumb of an earlier touch.
    m_selectedTab = nullptr;
  }
}

void RangeSelector::touchesMoved(QPoint point) {
  if (m_selectedTab) handleTouch(point);
}

void RangeSelector::touchesEnded() {
  m_selectedTab = nullptr;
}

void RangeSelector::touchesCancelled() {
  m_selectedTab = nullptr;
}

void RangeSelector::handleTouch(QPoint point) {
  if (!m_selectedTab) return;
  m_selectedTab->move(point.x() - m_selectedTab->width() / 2, m_selectedTab->y());
  if (m_selectedTab == m_leftTab) {
    const int limit = centreX(m_rightTab) - kThumbGap;
    // The left thumb's right edge stops kThumbGap short of the right thumb's centre, and its left
    // edge stops at 0.
    if (m_leftTab->x() + m_leftTab->width() > limit) {
      m_leftTab->move(limit - m_leftTab->width(), m_leftTab->y());
    } else if (m_leftTab->x() < 0) {
      m_leftTab->move(0, m_leftTab->y());
    }
  } else {
    const int limit = centreX(m_leftTab) + kThumbGap;
    // The right thumb's left edge stays kThumbGap past the left thumb's centre, and its right edge
    // stays inside the selector.
    if (m_rightTab->x() < limit) {
      m_rightTab->move(limit, m_rightTab->y());
    } else if (m_rightTab->x() > width() - m_rightTab->width()) {
      m_rightTab->move(width() - m_rightTab->width(), m_rightTab->y());
    }
  }
  const QRect track = m_backgroundView->geometry();
  m_backgroundView->setGeometry(centreX(m_leftTab), track.y(), centreX(m_rightTab) - centreX(m_leftTab),
                                track.height());

  // A selector too narrow for any travel reports 0 rather than dividing by nothing.
  float upper = 0.0f;
  float lower = 0.0f;
  if (m_totalRange > 0.0f) {
    // With a travel of 260, a left thumb dragged to point 150 sits at x 130 and reports 0.5, and a
    // right thumb at x 260 reports 1.
    upper = static_cast<float>(m_rightTab->x()) / m_totalRange;
    lower = static_cast<float>(m_leftTab->x()) / m_totalRange;
  }
  if (upper < lower) upper = lower;
  if (RangeSelectorDelegate* d = delegate()) d->rangeSelectorSelectedUpperValue(this, upper, lower);
}

void RangeSelector::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts or ends a drag; moves without a selected thumb do nothing.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  touchesBegan(event->position().toPoint());
}

void RangeSelector::mouseMoveEvent(QMouseEvent* event) {
  touchesMoved(event->position().toPoint());
}

void RangeSelector::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  touchesEnded();
}

bool RangeSelector::event(QEvent* event) {
  // The pointer taken away mid-drag (a popup, say) cancels the touch.
  if (event->type() == QEvent::UngrabMouse) touchesCancelled();
  return QWidget::event(event);
}

// Ends a drag cut short by hiding as a release would.
void RangeSelector::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  touchesCancelled();
}
