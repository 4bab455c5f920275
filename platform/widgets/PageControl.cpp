/*
 * Draws one dot per page, centred in a row, with the current page's dot in its own colour, while
 * mouse events pass through to the widget beneath. A negative count is taken as zero, and the
 * current page is kept within 0 to pages minus one. No pages means nothing is drawn.
 */
#include "platform/widgets/PageControl.h"

#include <QPainter>

#include <algorithm>

namespace halvery {

PageControl::PageControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(int pages) {
  m_pages = std::max(0, pages);
  // Clamps the current page again: a control of 5 pages on page 4 that shrinks to 3 moves to page
  // 2.
  setCurrentPage(m_current);
  update();
}

void PageControl::setCurrentPage(int page) {
  m_current = m_pages == 0 ? 0 : std::clamp(page, 0, m_pages - 1);
  update();
}

void PageControl::setPageIndicatorTintColor(const QColor& colour) {
  m_dotColour = colour;
  update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& colour) {
  m_currentColour = colour;
  update();
}

void PageControl::paintEvent(QPaintEvent*) {
  if (m_pages == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const int rowWidth = m_pages * kDotSize + (m_pages - 1) * kDotSpacing;
  double x = (width() - rowWidth) / 2.0;
  const double y = (height() - kDotSize) / 2.0;
  for (int page = 0; page < m_pages; ++page) {
    painter.setBrush(page == m_current ? m_currentColour : m_dotColour);
    painter.drawEllipse(QRectF(x, y, kDotSize, kDotSize));
    x += kDotSize + kDotSpacing;
  }
}

}  // namespace halvery
