#pragma once
// A list of rows that makes widgets only for the rows on screen and reuses
// rows that scroll away, like a phone's table view: the data source fills a
// row each time it comes into view. Rows may be grouped in sections, each with
// a header that stays at the top while its rows scroll under it, and rows may
// each have their own height.

#include <QAbstractScrollArea>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <compare>
#include <functional>
#include <vector>

namespace halvery {

class ScrollIndicator;

// A row's place: its section and its row within the section.
struct IndexPath {
  int section = 0;
  int row = 0;
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

inline size_t qHash(const IndexPath& path, size_t seed = 0) {
  return qHashMulti(seed, path.section, path.row);
}

class TableView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // How a row is placed by scrollToRowAtIndexPath.
  enum class ScrollPosition { Top, Middle, Bottom };
  static constexpr int kFadeMs = 300;

  explicit TableView(QWidget* parent = nullptr);
  ~TableView() override;

  // The data source of a table of one section: the number of rows, and the row
  // widget for a row (taken from dequeueReusableCellWithIdentifier or made new,
  // with this view's viewport as parent).
  std::function<int()> numberOfRows;
  std::function<QWidget*(TableView* table, int row)> cellForRow;
  std::function<void(TableView* table, int row)> didSelectRow;

  // The data source of a table of sections; where one of these is set it is
  // asked in place of the one-section form above.
  std::function<int()> numberOfSections;
  std::function<int(int section)> numberOfRowsInSection;
  std::function<QWidget*(TableView* table, const IndexPath& path)> cellForRowAtIndexPath;
  std::function<void(TableView* table, const IndexPath& path)> didSelectRowAtIndexPath;

  // Optional in either form: a row's own height (else rowHeight()), and a
  // section's header, of the given height (0: none) and made new each time the
  // section comes into view (the table takes it and deletes it when done).
  std::function<int(TableView* table, const IndexPath& path)> heightForRowAtIndexPath;
  std::function<int(TableView* table, int section)> heightForHeaderInSection;
  std::function<QWidget*(TableView* table, int section)> viewForHeaderInSection;

  void setRowHeight(int height);
  int rowHeight() const { return m_rowHeight; }

  // A table that does not scroll ignores the wheel and drags; scrolling by
  // code still works. A table that scrolls follows a drag of the finger or the
  // left mouse button and flicks on with its speed, showing a thin indicator
  // while it moves; a drag never selects a row nor clicks a button in it.
  void setScrollEnabled(bool enabled);
  bool isScrollEnabled() const { return m_scrollEnabled; }

  // A row widget that went out of view, or null.
  QWidget* dequeueReusableCellWithIdentifier(const QString& identifier);
  // Registers the identifier of a row widget made new, so it can be reused.
  void setReuseIdentifier(QWidget* cell, const QString& identifier);

  // Asks the data source again for the sections, heights and every row on screen.
  void reloadData();
  // Fills the rows on screen again (the same as reloadData here: rows are cheap).
  void reloadVisibleRows() { reloadData(); }
  // The data source has already dropped these rows: they fade out where they
  // were while the table shows what is left.
  void deleteRowsAtIndexPaths(const QList<IndexPath>& paths);

  // Shows the thin indicator for a moment (when the rows do not all fit), so
  // that a list just filled tells that it scrolls.
  void flashScrollIndicators();

  // Scrolls, without animation, so that the row stands at the top, middle or
  // bottom of the view (as far as the content allows).
  void scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position);
  // The row's place in the content, from the top of the first section.
  QRect rectForRowAtIndexPath(const IndexPath& path) const;

  // The row widgets on screen, top to bottom, and their places.
  QList<QWidget*> visibleCells() const;
  QList<IndexPath> indexPathsForVisibleRows() const;
  IndexPath indexPathForCell(QWidget* cell, bool* found = nullptr) const;
  QWidget* visibleCellAtIndexPath(const IndexPath& path) const;
  // The same for the rows of section 0.
  int rowForCell(QWidget* cell) const;
  QWidget* cellForRowIfVisible(int row) const { return visibleCellAtIndexPath({0, row}); }
  // A header on screen, or null.
  QWidget* headerViewForSection(int section) const { return m_headers.value(section, nullptr); }

  // Tells the data source about the row's selection, as a touch on it does.
  void selectRowAtIndexPath(const IndexPath& path);
  void selectRow(int row) { selectRowAtIndexPath({0, row}); }

  int numberOfSectionsShown() const { return static_cast<int>(m_sections.size()); }
  int numberOfRowsInSectionShown(int section) const;

 protected:
  // A press and release on one row that no child took selects the row.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // Where a section lies in the content, from the last reload.
  struct Section {
    int top = 0;           // the header's top
    int headerHeight = 0;  // 0: no header
    int rows = 0;
    // The rows' tops from the header's bottom, with the section's end last
    // (rows + 1 entries); empty when every row has the table's row height.
    std::vector<int> rowTops;
    int rowsTop() const { return top + headerHeight; }
    int rowTop(int row, int rowHeight) const;
    int bottom(int rowHeight) const { return rowsTop() + rowTop(rows, rowHeight); }
    // The row at content y (which lies within the rows), clamped to them.
    int rowAt(int y, int rowHeight) const;
  };

  void measure();
  void layoutRows(bool refill);
  void recycle(const IndexPath& path);
  QWidget* makeCell(const IndexPath& path);
  bool indexPathAtViewportY(int y, IndexPath* path) const;
  int contentHeight() const;

  void flashIndicator();

  int m_rowHeight = 44;
  ScrollIndicator* m_indicator = nullptr;
  bool m_wheeling = false;
  bool m_scrollEnabled = true;
  bool m_pressed = false;
  IndexPath m_pressedPath;
  int m_measuredWidth = -1;
  std::vector<Section> m_sections;
  QHash<IndexPath, QWidget*> m_visible;           // index path -> widget
  QHash<int, QWidget*> m_headers;                 // section -> header on screen
  QHash<QWidget*, QString> m_identifiers;         // widget -> reuse identifier
  QHash<QString, QList<QWidget*>> m_reuseQueues;  // identifier -> idle widgets
};

}  // namespace halvery
