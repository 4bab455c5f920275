/*
 * Shows a sectioned list while keeping widgets only for the rows that meet the visible band.
 * measure asks the data source callbacks for section counts, row counts and heights, and stores
 * each section's content offsets. layoutRows turns the hidden scroll bar's value into the set of
 * index paths on screen. Rows that leave that set go to per-identifier reuse queues, from which
 * the data source can take them back through dequeueReusableCellWithIdentifier when makeCell asks
 * for a new path. Headers are made anew and pinned to the view's top until their section's end
 * pushes them up. Every scroll, resize and reload ends in layoutRows.
 */
#include "platform/widgets/TableView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>

#include <algorithm>

#include "platform/widgets/KineticScrolling.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/ViewAlpha.h"

namespace halvery {

// With no stored tops every row is rowHeight tall, so row 3 at height 44 starts 132 below the
// header; row == rows gives the section's end.
int TableView::Section::rowTop(int row, int rowHeight) const {
  return rowTops.empty() ? row * rowHeight : rowTops[static_cast<std::size_t>(row)];
}

// Uniform rows need only a division; otherwise a binary search finds the first top above y, so
// rowTops {0, 30, 80, 120} and local 50 give index 2, hence row 1.
int TableView::Section::rowAt(int y, int rowHeight) const {
  const int local = y - rowsTop();
  int row = 0;
  if (rowTops.empty()) {
    row = local / rowHeight;
  } else {
    row = static_cast<int>(std::upper_bound(rowTops.begin(), rowTops.end(), local) - rowTops.begin()) - 1;
  }
  // Local 120 in that example yields 3 and is clamped back to the last row, 2; an empty section
  // yields 0.
  return std::clamp(row, 0, std::max(0, rows - 1));
}

TableView::TableView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // rows keep the full width; the wheel still scrolls
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  m_indicator = new ScrollIndicator(this);
  enableKineticScrolling(viewport());
}

void TableView::setScrollEnabled(bool enabled) {
  if (enabled == m_scrollEnabled) return;
  m_scrollEnabled = enabled;
  if (enabled) {
    enableKineticScrolling(viewport());
  } else {
    // Only the drag gesture goes; wheelEvent ignores the wheel on its own while m_scrollEnabled is
    // false, and setValue by code still moves the rows.
    QScroller::ungrabGesture(viewport());
  }
}

void TableView::flashIndicator() {
  // Only a person's scrolling shows it, not a list placed by code.
  if (m_wheeling || isKineticScrolling(viewport())) flashScrollIndicators();
}

void TableView::flashScrollIndicators() {
  // The area of the rows, also before the viewport has its size (a list filled before it is first shown).
  const QRect area = contentsRect();
  m_indicator->flash(area, verticalScrollBar()->value(), area.height(), contentHeight());
}

TableView::~TableView() = default;

void TableView::setRowHeight(int height) {
  // At least 1, so rowAt's division for uniform rows never divides by zero.
  m_rowHeight = std::max(1, height);
  reloadData();
}

// Queues are last in, first out, so the cell that left most recently comes back first.
QWidget* TableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
  auto it = m_reuseQueues.find(identifier);
  if (it == m_reuseQueues.end() || it->isEmpty()) return nullptr;
  return it->takeLast();
}

void TableView::setReuseIdentifier(QWidget* cell, const QString& identifier) {
  // recycle reads this map to choose a cell's queue; registering a cell again replaces its
  // identifier.
  if (cell) m_identifiers.insert(cell, identifier);
}

void TableView::reloadData() {
  layoutRows(true);
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>& paths) {
  for (const IndexPath& path : paths) {
    QWidget* cell = m_visible.value(path, nullptr);
    if (!cell) continue;
    // A picture of the row fades where the row was.
    auto* ghost = new QLabel(viewport());
    // The ghost lets clicks through to the rows beneath, and it is not kept in m_visible, so
    // layoutRows neither moves nor recycles it.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(cell->grab());
    ghost->setGeometry(cell->geometry());
    ghost->show();
    ghost->raise();
    animateViewAlpha(ghost, 0.0, kFadeMs, [ghost] { ghost->deleteLater(); });
  }
  // The reload comes after every grab: it recycles the cells just pictured and lays out what the
  // data source holds now.
  reloadData();
}

int TableView::contentHeight() const {
  return m_sections.empty() ? 0 : m_sections.back().bottom(m_rowHeight);
}

QRect TableView::rectForRowAtIndexPath(const IndexPath& path) const {
  // Uses the sections from the last measure, not the live data source; an out-of-range path gives
  // a null rectangle, which scrollToRowAtIndexPath treats as nothing to do.
  if (path.section < 0 || path.section >= numberOfSectionsShown()) return {};
  const Section& section = m_sections[static_cast<std::size_t>(path.section)];
  if (path.row < 0 || path.row >= section.rows) return {};
  const int top = section.rowsTop() + section.rowTop(path.row, m_rowHeight);
  // A difference of two tops serves both forms, and the last row reads the section-end entry of
  // rowTops.
  const int bottom = section.rowsTop() + section.rowTop(path.row + 1, m_rowHeight);
  return QRect(0, top, contentsRect().width(), bottom - top);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position) {
  const QRect row = rectForRowAtIndexPath(path);
  if (row.isNull()) return;
  const int viewHeight = contentsRect().height();
  int value = row.top();
  // With a 300-high view and a row from 440 to 483, Bottom gives 484 - 300 = 184 and Middle gives
  // 461 - 150 = 311.
  if (position == ScrollPosition::Bottom) value = row.bottom() + 1 - viewHeight;
  if (position == ScrollPosition::Middle) value = row.center().y() - viewHeight / 2;
  verticalScrollBar()->setValue(std::clamp(value, 0, std::max(0, contentHeight() - viewHeight)));
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
  QList<IndexPath> paths = m_visible.keys();
  std::sort(paths.begin(), paths.end());
  return paths;
}

QList<QWidget*> TableView::visibleCells() const {
  QList<QWidget*> cells;
  for (const IndexPath& path : indexPathsForVisibleRows()) cells.append(m_visible.value(path));
  return cells;
}

IndexPath TableView::indexPathForCell(QWidget* cell, bool* found) const {
  // A missing cell yields a default path, which is also a real path, so callers tell the two apart
  // by found.
  for (auto it = m_visible.cbegin(); it != m_visible.cend(); ++it) {
    if (it.value() != cell) continue;
    if (found) *found = true;
    return it.key();
  }
  if (found) *found = false;
  return {};
}

int TableView::rowForCell(QWidget* cell) const {
  bool found = false;
  const IndexPath path = indexPathForCell(cell, &found);
  // -1 both for a cell not on screen and for one outside section 0.
  return found && path.section == 0 ? path.row : -1;
}

QWidget* TableView::visibleCellAtIndexPath(const IndexPath& path) const {
  return m_visible.value(path, nullptr);
}

int TableView::numberOfRowsInSectionShown(int section) const {
  return section >= 0 && section < numberOfSectionsShown()
             ? m_sections[static_cast<std::size_t>(section)].rows
             : 0;
}

void TableView::selectRowAtIndexPath(const IndexPath& path) {
  // Asked of the data source as it is now: a row may have gone since the last reload.
  const int sections = numberOfSections ? numberOfSections() : 1;
  if (path.section < 0 || path.section >= sections || path.row < 0) return;
  const int rows =
      numberOfRowsInSection ? numberOfRowsInSection(path.section) : (numberOfRows ? numberOfRows() : 0);
  if (path.row >= rows) return;
  // The section-aware callback wins when both are set; the one-section form hears only about
  // section 0.
  if (didSelectRowAtIndexPath) {
    didSelectRowAtIndexPath(this, path);
  } else if (didSelectRow && path.section == 0) {
    didSelectRow(this, path.row);
  }
}

bool TableView::indexPathAtViewportY(int y, IndexPath* path) const {
  if (y < 0) return false;
  // A header on screen lies over the rows that scroll under it.
  for (QWidget* header : m_headers) {
    if (header && header->geometry().contains(QPoint(header->x(), y))) return false;
  }
  const int contentY = y + verticalScrollBar()->value();
  for (std::size_t s = 0; s < m_sections.size(); ++s) {
    const Section& section = m_sections[s];
    if (contentY < section.top || contentY >= section.bottom(m_rowHeight)) continue;
    // A point on a section's header area or in an empty section selects nothing.
    if (contentY < section.rowsTop() || section.rows == 0) return false;
    *path = {static_cast<int>(s), section.rowAt(contentY, m_rowHeight)};
    return true;
  }
  return false;
}

void TableView::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton &&
              indexPathAtViewportY(event->position().toPoint().y(), &m_pressedPath);
  event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
  IndexPath path;
  // The release must land on the same path as the press, so pressing one row and letting go on
  // another selects neither.
  const bool same = m_pressed && event->button() == Qt::LeftButton &&
                    indexPathAtViewportY(event->position().toPoint().y(), &path) && path == m_pressedPath;
  m_pressed = false;
  event->accept();
  if (same) selectRowAtIndexPath(path);
}

void TableView::wheelEvent(QWheelEvent* event) {
  if (!m_scrollEnabled) {
    // An ignored wheel event goes on to the parent widget.
    event->ignore();
    return;
  }
  // The flag brackets the base call, during which scrollContentsBy runs, so flashIndicator sees a
  // person's scroll.
  m_wheeling = true;
  QAbstractScrollArea::wheelEvent(event);
  m_wheeling = false;
}

void TableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Resize events of a hidden view arrive late, even in the middle of painting
  // (a grab): rows are made afterwards, never from inside it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        measure();
        layoutRows(false);
      },
      Qt::QueuedConnection);
}

// The deltas go unused: layoutRows reads the scroll bar value itself.
void TableView::scrollContentsBy(int, int) {
  layoutRows(false);
  flashIndicator();
}

void TableView::recycle(const IndexPath& path) {
  QWidget* cell = m_visible.take(path);
  if (!cell) return;
  // The cell stays shown here; idle cells are hidden only at the end of layoutRows.
  m_reuseQueues[m_identifiers.value(cell)].append(cell);
}

QWidget* TableView::makeCell(const IndexPath& path) {
  if (cellForRowAtIndexPath) return cellForRowAtIndexPath(this, path);
  if (cellForRow) return cellForRow(this, path.row);
  return nullptr;
}

void TableView::measure() {
  m_sections.clear();
  const int sections = numberOfSections ? std::max(0, numberOfSections()) : 1;
  int top = 0;
  for (int s = 0; s < sections; ++s) {
    Section section;
    section.top = top;
    section.headerHeight = heightForHeaderInSection ? std::max(0, heightForHeaderInSection(this, s)) : 0;
    section.rows =
        std::max(0, numberOfRowsInSection ? numberOfRowsInSection(s) : (numberOfRows ? numberOfRows() : 0));
    if (heightForRowAtIndexPath) {
      // Each height counts as at least 1, so the tops keep rising, as upper_bound in rowAt needs.
      section.rowTops.reserve(static_cast<std::size_t>(section.rows) + 1);
      int rowTop = 0;
      for (int r = 0; r < section.rows; ++r) {
        section.rowTops.push_back(rowTop);
        rowTop += std::max(1, heightForRowAtIndexPath(this, {s, r}));
      }
      section.rowTops.push_back(rowTop);
    }
    top = section.bottom(m_rowHeight);
    m_sections.push_back(std::move(section));
  }
}

void TableView::layoutRows(bool refill) {
  if (refill) measure();
  // The area of the rows: the view less its frame (no scroll bars are shown).
  // The viewport itself gets its size only when the view is first shown.
  const int viewHeight = contentsRect().height();
  const int viewWidth = contentsRect().width();
  verticalScrollBar()->setPageStep(viewHeight);
  // A wheel or arrow step is about a quarter row: 12 for a 44-high row.
  verticalScrollBar()->setSingleStep(m_rowHeight / 4 + 1);
  verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewHeight));
  const int offset = verticalScrollBar()->value();
  // A view of no height yet still makes its first row.
  const int viewTop = offset;
  const int viewBottom = offset + std::max(1, viewHeight);

  QList<IndexPath> wanted;
  QList<int> wantedHeaders;
  for (std::size_t s = 0; s < m_sections.size(); ++s) {
    const Section& section = m_sections[s];
    const int bottom = section.bottom(m_rowHeight);
    // Sections rise in order, so the first that starts below the view ends the search.
    if (section.top >= viewBottom) break;
    if (bottom <= viewTop) continue;
    if (section.headerHeight > 0) wantedHeaders.append(static_cast<int>(s));
    const int from = std::max(viewTop, section.rowsTop());
    const int to = std::min(viewBottom, bottom) - 1;
    if (section.rows == 0 || from > to) continue;
    // Offset 100, view 300, no header and 44-high rows give from 100 and to 399, so rows 2 to 9.
    const int last = section.rowAt(to, m_rowHeight);
    for (int row = section.rowAt(from, m_rowHeight); row <= last; ++row)
      wanted.append({static_cast<int>(s), row});
  }

  // Rows that left the screen (or every row, when refilling) go to the reuse queues.
  for (const IndexPath& path : m_visible.keys()) {
    if (refill || !wanted.contains(path)) recycle(path);
  }
  for (const IndexPath& path : wanted) {
    QWidget* cell = m_visible.value(path, nullptr);
    if (!cell) {
      cell = makeCell(path);
      if (!cell) continue;
      if (cell->parentWidget() != viewport()) cell->setParent(viewport());
      // A cell handed back without dequeue may still sit in a queue; removing it keeps the closing
      // loop from hiding a row just placed.
      for (auto& queue : m_reuseQueues) queue.removeAll(cell);
      m_visible.insert(path, cell);
    }
    cell->setGeometry(rectForRowAtIndexPath(path).translated(0, -offset));
    if (cell->isHidden()) cell->show();
  }

  // Headers are made new for each showing; one stays at the top while its rows scroll under it.
  for (int section : m_headers.keys()) {
    // Headers are never reused: those off screen, or all of them on refill, are hidden at once and
    // deleted later.
    if (refill || !wantedHeaders.contains(section)) {
      QWidget* header = m_headers.take(section);
      if (!header) continue;
      header->hide();
      header->deleteLater();
    }
  }
  for (int s : wantedHeaders) {
    QWidget* header = m_headers.value(s, nullptr);
    if (!header) {
      header = viewForHeaderInSection ? viewForHeaderInSection(this, s) : nullptr;
      if (!header) continue;
      header->setParent(viewport());
      m_headers.insert(s, header);
    }
    const Section& section = m_sections[static_cast<std::size_t>(s)];
    const int top =
        std::min(std::max(section.top, offset), section.bottom(m_rowHeight) - section.headerHeight);
    header->setGeometry(0, top - offset, viewWidth, section.headerHeight);
    header->show();
    header->raise();
  }

  // Rows left in the queues are off screen. Hidden only now, so a row that is
  // filled again in place never blinks.
  for (auto& queue : m_reuseQueues) {
    for (QWidget* idle : queue) idle->hide();
  }
}

}  // namespace halvery
