#pragma once
// A list of fixed-height rows that makes widgets only for the rows on screen
// and reuses rows that scroll away, like a phone's table view: the data source
// fills a row each time it comes into view.

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace halvery {

class TableView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TableView(QWidget* parent = nullptr);
  ~TableView() override;

  // The number of rows, and the row widget for a row (taken from
  // dequeueReusableCellWithIdentifier or made new, with this view's viewport as parent).
  std::function<int()> numberOfRows;
  std::function<QWidget*(TableView* table, int row)> cellForRow;
  std::function<void(TableView* table, int row)> didSelectRow;

  void setRowHeight(int height);
  int rowHeight() const { return m_rowHeight; }

  // A row widget that went out of view, or null.
  QWidget* dequeueReusableCellWithIdentifier(const QString& identifier);
  // Registers the identifier of a row widget made new, so it can be reused.
  void setReuseIdentifier(QWidget* cell, const QString& identifier);

  // Asks the data source again for every row on screen.
  void reloadData();
  // Fills the rows on screen again (the same as reloadData here: rows are cheap).
  void reloadVisibleRows() { reloadData(); }

  // The row widgets on screen, top to bottom, and their rows.
  QList<QWidget*> visibleCells() const;
  int rowForCell(QWidget* cell) const;
  QWidget* cellForRowIfVisible(int row) const;

  // Tells didSelectRow about the row, as a touch on it does.
  void selectRow(int row);

 protected:
  // A press and release on one row that no child took selects the row.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void layoutRows(bool refill);
  void recycle(int row);

  int rowAtViewportY(int y) const;

  int m_rowHeight = 44;
  int m_pressedRow = -1;
  QHash<int, QWidget*> m_visible;                 // row -> widget
  QHash<QWidget*, QString> m_identifiers;         // widget -> reuse identifier
  QHash<QString, QList<QWidget*>> m_reuseQueues;  // identifier -> idle widgets
};

}  // namespace halvery
