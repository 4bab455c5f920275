/*
 * Draws a rounded translucent bar over a scroll area's right edge. Each call to flash sizes and
 * places it from the view and content lengths. A single-shot timer hides it once moves have
 * stopped for kRestMs. showPhoneScrollIndicator turns off the area's scroll bars and flashes the
 * bar on each change of the vertical scroll value; scrollLikeAPhone adds kinetic scrolling on top
 * of that.
 */
#include "platform/widgets/ScrollIndicator.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "platform/widgets/KineticScrolling.h"

namespace halvery {

ScrollIndicator::ScrollIndicator(QWidget* parent) : QWidget(parent), m_rest(new QTimer(this)) {
  // Clicks and drags pass through the bar to the content beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  m_rest->setSingleShot(true);
  m_rest->setInterval(kRestMs);
  connect(m_rest, &QTimer::timeout, this, &QWidget::hide);
  hide();
}

void ScrollIndicator::flash(const QRect& area, double offset, int viewLength, int contentLength) {
  if (contentLength <= viewLength || viewLength <= 0 || area.height() <= 0) {
    hide();
    return;
  }
  const int track = area.height() - 2 * kWidth;
  // Example: an area 200 high gives a track of 194, and a view of 200 in content of 1000 gives 38.
  // A track shorter than 24 gives the whole track.
  const int length = std::clamp(track * viewLength / contentLength, std::min(kMinimumLength, track), track);
  const double travel = contentLength - viewLength;
  const double fraction = std::clamp(offset / travel, 0.0, 1.0);
  // The bar's top moves from the top of the track down to track - length, in proportion to how far
  // the offset has travelled.
  const int top = area.top() + kWidth + static_cast<int>(std::lround(fraction * (track - length)));
  setGeometry(area.right() + 1 - 2 * kWidth, top, kWidth, length);
  raise();
  show();
  // Each flash restarts the timer, so the bar stays while moves keep coming.
  m_rest->start();
}

void ScrollIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 115));
  painter.drawRoundedRect(QRectF(rect()), kWidth / 2.0, kWidth / 2.0);
}

void showPhoneScrollIndicator(QAbstractScrollArea* area) {
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* indicator = new ScrollIndicator(area);
  const QScrollBar* bar = area->verticalScrollBar();
  QObject::connect(bar, &QScrollBar::valueChanged, indicator, [area, bar, indicator](int offset) {
    const int view = area->viewport()->height();
    // The content length is rebuilt as maximum + view height, because the scroll bar's range
    // leaves out one view.
    indicator->flash(area->viewport()->geometry(), offset, view, bar->maximum() + view);
  });
}

void scrollLikeAPhone(QAbstractScrollArea* area) {
  showPhoneScrollIndicator(area);
  enableKineticScrolling(area->viewport());
  // A drag moves the text; it never selects (a press that outlasts the scroller's
  // wait would otherwise reach the text and start a selection).
  if (auto* text = qobject_cast<QTextEdit*>(area))
    text->setTextInteractionFlags(text->textInteractionFlags() & ~Qt::TextSelectableByMouse);
}

}  // namespace halvery
