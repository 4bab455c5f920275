#pragma once
// One titled graph of the statistics screen: the plotting area filled in the
// brand green under a line through the points, value titles at its left
// (highest at the top, zero at the bottom) and date titles under it.

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class QLabel;

class HVGraphView : public QWidget {
 public:
  explicit HVGraphView(const QRect& frame, QWidget* parent = nullptr);

  // Stores the three and redraws.
  void drawWithHeightUnits(std::int64_t heightUnits, int widthUnits, const QList<QPointF>& points);

  std::int64_t heightUnits() const { return m_heightUnits; }
  int widthUnits() const { return m_widthUnits; }
  const QList<QPointF>& points() const { return m_points; }
  QLabel* noResultsLabel() const { return m_noResultsLabel; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<QPointF> m_points;
  std::int64_t m_heightUnits = 0;
  int m_widthUnits = 0;
  QLabel* m_noResultsLabel = nullptr;
};

class HVAnalyticsGraph : public QWidget {
 public:
  static constexpr QRect kGraphFrame{50, 40, 250, 100};

  HVAnalyticsGraph(const QRect& frame, const QString& title, QWidget* parent = nullptr);

  // Replaces the titles and draws the points.
  void drawWithyTitles(const QStringList& yTitles, const QStringList& xTitles, const QList<QPointF>& points);

  HVGraphView* graph() const { return m_graph; }
  QLabel* titleLabel() const { return m_titleLabel; }
  const QList<QLabel*>& xLabels() const { return m_xLabels; }
  const QList<QLabel*>& yLabels() const { return m_yLabels; }
  const QList<QPointF>& points() const { return m_points; }

 private:
  HVGraphView* m_graph = nullptr;
  QLabel* m_titleLabel = nullptr;
  QList<QLabel*> m_xLabels;
  QList<QLabel*> m_yLabels;
  QList<QPointF> m_points;
};
