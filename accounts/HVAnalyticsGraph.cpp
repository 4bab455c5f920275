/*
 * Draws one statistics graph. HVGraphView paints a translucent white panel and fills the outline
 * HVGraphLayout computes from the stored units and points in the brand green. It shows a centred
 * "No Results" label whenever HVGraphLayout says the points call for it. HVAnalyticsGraph owns a
 * title label and one HVGraphView at kGraphFrame. Each drawWithyTitles call deletes the previous
 * axis labels, places new ones in frames from HVGraphLayout, shrinks value titles that are too
 * wide, and then hands the points to the view.
 */
#include "accounts/HVAnalyticsGraph.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "accounts/HVGraphLayout.h"
#include "app/Colours.h"
#include "platform/widgets/Fonts.h"

namespace {

// Value titles shrink one pixel at a time but never below this size, so a text still too wide at 7
// stays cut.
constexpr int kSmallestValueTitleSize = 7;

}  // namespace

HVGraphView::HVGraphView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  m_noResultsLabel = new QLabel(QStringLiteral("No Results"), this);
  m_noResultsLabel->setGeometry(rect());
  m_noResultsLabel->setAlignment(Qt::AlignCenter);
  m_noResultsLabel->setFont(halvery::appFont(0, 20));
  m_noResultsLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  // The label stays hidden until drawWithHeightUnits decides from the points.
  m_noResultsLabel->hide();
}

void HVGraphView::drawWithHeightUnits(std::int64_t heightUnits, int widthUnits,
                                      const QList<QPointF>& points) {
  m_heightUnits = heightUnits;
  m_widthUnits = widthUnits;
  m_points = points;
  m_noResultsLabel->setVisible(HVGraphLayout::showsNoResults(m_points));
  update();
}

void HVGraphView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(rect());
  // An alpha of 77 out of 255 lays roughly 30% white over whatever lies behind.
  painter.fillRect(rect(), QColor(255, 255, 255, 77));
  const QPolygonF outline = HVGraphLayout::areaOutline(size(), m_heightUnits, m_widthUnits, m_points);
  // An empty outline leaves only the panel and the border.
  if (!outline.isEmpty()) {
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    painter.fillPath(path, halveryGreenColourWithAlpha(1.0));
  }
  // The white border, 0.5 wide, drawn last so the shape never covers it.
  painter.setPen(QPen(Qt::white, 0.5));
  painter.setBrush(Qt::NoBrush);
  // The rectangle is inset by half the pen width: a 0.5 pen centred at 0.25 covers 0 to 0.5, so
  // the whole line stays inside the clip.
  painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}

HVAnalyticsGraph::HVAnalyticsGraph(const QRect& frame, const QString& title, QWidget* parent)
    : QWidget(parent) {
  setGeometry(frame);
  m_graph = new HVGraphView(kGraphFrame, this);
  m_titleLabel = new QLabel(title, this);
  m_titleLabel->setGeometry(0, 0, width(), 40);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setFont(halvery::appFont(5, 18));
  m_titleLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
}

void HVAnalyticsGraph::drawWithyTitles(const QStringList& yTitles, const QStringList& xTitles,
                                       const QList<QPointF>& points) {
  // Old labels are deleted and the lists cleared before new ones are made, so repeated draws never
  // pile up labels or keep dangling pointers.
  qDeleteAll(m_xLabels);
  qDeleteAll(m_yLabels);
  m_xLabels.clear();
  m_yLabels.clear();
  m_points = points;

  auto titleLabel = [this](const QString& text, Qt::Alignment alignment) {
    auto* label = new QLabel(text, this);
    label->setFont(halvery::appFont(0, 12));
    label->setAlignment(alignment);
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    return label;
  };

  const QRectF area = m_graph->geometry();
  // There is one frame per date title, each with its own alignment.
  const auto dateFrames = HVGraphLayout::dateTitleFrames(area, height(), static_cast<int>(xTitles.size()));
  for (qsizetype i = 0; i < xTitles.size(); ++i) {
    QLabel* label = titleLabel(xTitles[i], dateFrames[i].alignment);
    label->setGeometry(dateFrames[i].frame.toRect());
    m_xLabels.append(label);
  }

  QList<QLabel*> valueLabels;
  QList<double> heights;
  for (const QString& title : yTitles) {
    QLabel* label = titleLabel(title, Qt::AlignRight | Qt::AlignVCenter);
    valueLabels.append(label);
    // The label heights must be known before the value frames can be laid out.
    heights.append(label->sizeHint().height());
  }
  const QList<QRectF> valueFrames = HVGraphLayout::valueTitleFrames(area, heights);
  for (qsizetype j = 0; j < valueLabels.size(); ++j) {
    valueLabels[j]->setGeometry(valueFrames[j].toRect());
    // A large amount ("$250000") is set smaller to fit beside the area rather than cut.
    QFont font = valueLabels[j]->font();
    // For example, at 12 pixels a title wider than its label drops to 11, then 10, and so on until
    // it fits or reaches 7.
    while (font.pixelSize() > kSmallestValueTitleSize &&
           QFontMetrics(font).horizontalAdvance(valueLabels[j]->text()) > valueLabels[j]->width())
      font.setPixelSize(font.pixelSize() - 1);
    valueLabels[j]->setFont(font);
    m_yLabels.append(valueLabels[j]);
  }
  // Labels created after the graph is already on screen stay hidden until they are shown.
  for (QLabel* label : m_xLabels + m_yLabels) label->show();

  // The highest value sets the vertical units and the point count sets the horizontal ones; empty
  // lists draw an empty graph.
  m_graph->drawWithHeightUnits(HVGraphLayout::highestValue(points), static_cast<int>(points.size()), points);
}
