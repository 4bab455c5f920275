#include "platform/TableView.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace halvery {

TableView::TableView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // rows keep the full width; the wheel still scrolls
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
}

TableView::~TableView() = default;

void TableView::setRowHeight(int height) {
  m_rowHeight = std::max(1, height);
  reloadData();
}

QWidget* TableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
  auto it = m_reuseQueues.find(identifier);
  if (it == m_reuseQueues.end() || it->isEmpty()) return nullptr;
  return it->takeLast();
}

void TableView::setReuseIdentifier(QWidget* cell, const QString& identifier) {
  if (cell) m_identifiers.insert(cell, identifier);
}

void TableView::reloadData() {
  layoutRows(true);
}

QList<QWidget*> TableView::visibleCells() const {
  QList<int> rows = m_visible.keys();
  std::sort(rows.begin(), rows.end());
  QList<QWidget*> cells;
  for (int row : rows) cells.append(m_visible.value(row));
  return cells;
}

int TableView::rowForCell(QWidget* cell) const {
  for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
    if (it.value() == cell) return it.key();
  }
  return -1;
}

QWidget* TableView::cellForRowIfVisible(int row) const {
  return m_visible.value(row, nullptr);
}

void TableView::selectRow(int row) {
  if (didSelectRow && row >= 0 && row < (numberOfRows ? numberOfRows() : 0)) didSelectRow(this, row);
}

int TableView::rowAtViewportY(int y) const {
  const int count = numberOfRows ? numberOfRows() : 0;
  if (y < 0) return -1;
  const int row = (y + verticalScrollBar()->value()) / m_rowHeight;
  return row < count ? row : -1;
}

void TableView::mousePressEvent(QMouseEvent* event) {
  m_pressedRow = event->button() == Qt::LeftButton ? rowAtViewportY(event->position().toPoint().y()) : -1;
  event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
  const int row = rowAtViewportY(event->position().toPoint().y());
  const bool same = event->button() == Qt::LeftButton && row >= 0 && row == m_pressedRow;
  m_pressedRow = -1;
  event->accept();
  if (same) selectRow(row);
}

void TableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Resize events of a hidden view arrive late, even in the middle of painting
  // (a grab): rows are made afterwards, never from inside it.
  QMetaObject::invokeMethod(
      this, [this] { layoutRows(false); }, Qt::QueuedConnection);
}

void TableView::scrollContentsBy(int, int) {
  layoutRows(false);
}

void TableView::recycle(int row) {
  QWidget* cell = m_visible.take(row);
  if (!cell) return;
  m_reuseQueues[m_identifiers.value(cell)].append(cell);
}

void TableView::layoutRows(bool refill) {
  const int count = numberOfRows ? std::max(0, numberOfRows()) : 0;
  // The area of the rows: the view less its frame (no scroll bars are shown).
  // The viewport itself gets its size only when the view is first shown.
  const int viewHeight = contentsRect().height();
  const int viewWidth = contentsRect().width();
  verticalScrollBar()->setPageStep(viewHeight);
  verticalScrollBar()->setSingleStep(m_rowHeight / 4 + 1);
  verticalScrollBar()->setRange(0, std::max(0, count * m_rowHeight - viewHeight));
  const int offset = verticalScrollBar()->value();
  const int first = count == 0 ? 0 : std::min(count - 1, offset / m_rowHeight);
  const int last =
      count == 0 ? -1 : std::min(count - 1, (offset + std::max(0, viewHeight - 1)) / m_rowHeight);

  // Rows that left the screen (or every row, when refilling) go to the reuse queues.
  for (int row : m_visible.keys()) {
    if (refill || row < first || row > last) recycle(row);
  }
  for (int row = first; row <= last; ++row) {
    QWidget* cell = m_visible.value(row, nullptr);
    if (!cell) {
      if (!cellForRow) break;
      cell = cellForRow(this, row);
      if (!cell) continue;
      if (cell->parentWidget() != viewport()) cell->setParent(viewport());
      for (auto& queue : m_reuseQueues) queue.removeAll(cell);
      m_visible.insert(row, cell);
    }
    cell->setGeometry(0, row * m_rowHeight - offset, viewWidth, m_rowHeight);
    if (cell->isHidden()) cell->show();
  }
  // Rows left in the queues are off screen. Hidden only now, so a row that is
  // filled again in place never blinks.
  for (auto& queue : m_reuseQueues) {
    for (QWidget* idle : queue) idle->hide();
  }
}

}  // namespace halvery
