/*
 * Builds a horizontal strip of tab labels inside a scroll view, each label with an arrow picture
 * at its top and a flat transparent button laid over it. Pressing a button selects that tab: the
 * old and new tabs are restyled and the delegate is told the index. setTabs tears down the whole
 * strip and rebuilds it, so every pointer kept in the tab and button lists belongs to the current
 * scroll view only. Once followStripScrolling is on, the end of a drag and the start of
 * deceleration both snap the strip so that a tab's left edge meets the picker's left edge.
 */
#include "discovery/HVSubcategoryPicker.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "platform/system/Log.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"

namespace {

// Text colour of the selected tab's label; unselected labels are white.
const QColor kPureGreen(0, 255, 0);

}  // namespace

HVSubcategoryPicker::HVSubcategoryPicker(const QRect& frame, const QStringList& titles, int selectedTab,
                                         QWidget* parent)
    : QWidget(parent) {
  setGeometry(frame);
  setTabs(titles, selectedTab);
}

HVSubcategoryPicker::~HVSubcategoryPicker() = default;

void HVSubcategoryPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The background picture is scaled to the picker's size and drawn beneath the scroll view child.
  painter.drawPixmap(0, 0, halvery::bundlePixmap(QStringLiteral("SubCategory-Picker-BKG"), size()));
}

void HVSubcategoryPicker::styleTab(const TabInfo& tab, bool selected) {
  // The label's whole style sheet is replaced on each call, so any style set on it elsewhere is
  // lost.
  tab.label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                               .arg((selected ? kPureGreen : QColor(Qt::white)).name()));
  tab.indicator->setImageNamed(selected ? QStringLiteral("Arrow-Selected") : QStringLiteral("Arrow"));
}

void HVSubcategoryPicker::setTabs(const QStringList& titles, int selectedTab) {
  // The lists below point into the old strip, so they are emptied and the selection forgotten
  // before new widgets are made; on the first call the scroll view is null and the delete does
  // nothing.
  delete m_backgroundScrollView;
  m_tabs.clear();
  m_buttons.clear();
  m_selectedTabInfo.reset();
  m_backgroundScrollView = new halvery::ScrollView(this);
  m_backgroundScrollView->setGeometry(rect());
  m_backgroundScrollView->show();

  QWidget* strip = m_backgroundScrollView->contentView();
  // If the named font is unavailable, the labels fall back to a default QFont.
  const QFont font = halvery::fontWithName(QStringLiteral("nexalight"), 14).value_or(QFont());
  int right = 0;
  for (int i = 0; i < titles.size(); ++i) {
    auto* label = new QLabel(titles[i], strip);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    // Labels sit end to end, each as wide as its text plus 20. For example, text widths of 40 and
    // 60 give labels at x 0 (width 60) and x 60 (width 80), and a content width of 140.
    const int labelWidth = label->sizeHint().width() + 20;
    label->setGeometry(right, 0, labelWidth, height());
    label->show();

    auto* indicator = new halvery::ImageView(strip);
    // The 12 by 10 arrow starts at the label's centre rather than being centred on it.
    indicator->setGeometry(label->x() + label->width() / 2, 0, 12, 10);
    indicator->setContentMode(halvery::ImageView::ContentMode::AspectFit);
    indicator->show();

    auto* button = new QPushButton(strip);
    button->setGeometry(label->geometry());
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // The button's index is stored in its "tag" property; tabButtonPressed reads it back.
    button->setProperty("tag", i);
    button->show();
    connect(button, &QPushButton::clicked, this, [this, button] { tabButtonPressed(button); });
    m_buttons.append(button);

    const TabInfo tab{label, indicator, i};
    styleTab(tab, i == selectedTab);
    m_tabs.append(tab);
    // A selectedTab outside 0 to titles.size() - 1 matches no i, so no tab starts selected.
    if (i == selectedTab) m_selectedTabInfo = tab;
    right = label->x() + label->width();
  }
  m_backgroundScrollView->setContentSize(titles.isEmpty() ? QSize() : QSize(right, height()));
  // Connections to the deleted scroll view went with it, so the new one must be connected again.
  if (m_followsScrolling) connectStrip();
}

void HVSubcategoryPicker::tabButtonPressed(QPushButton* button) {
  const int tag = button->property("tag").toInt();
  // Pressing the tab that is already selected neither restyles it nor tells the delegate.
  if (selectedTabIndex() != tag) tabSelectedAtIndex(tag);
}

void HVSubcategoryPicker::tabSelectedAtIndex(int index) {
  if (index < 0 || index >= m_tabs.size()) return;
  if (m_selectedTabInfo) styleTab(*m_selectedTabInfo, false);
  styleTab(m_tabs[index], true);
  m_selectedTabInfo = m_tabs[index];
  m_selectedIndex = index;
  // The delegate always gets an empty title; only the index carries information.
  if (HVSubcategoryPickerDelegate* d = delegate()) d->tabPickedAtIndex(index, QString());
}

void HVSubcategoryPicker::handleScroll(halvery::ScrollView* scrollView) {
  if (!scrollView || m_tabs.isEmpty()) return;
  // Each tab's left edge is measured relative to the offset. For example, with labels at x 0, 60
  // and 140 and an offset of 90, the distances are 90, 30 and 50, so the strip scrolls to 60.
  const double offset = scrollView->contentOffset().x();
  // Each tab's left edge as seen in the picker; the one nearest the left edge wins.
  const TabInfo* candidate = &m_tabs.first();
  double nearest = std::abs(candidate->label->x() - offset);
  for (int i = 1; i < m_tabs.size(); ++i) {
    const double seen = m_tabs[i].label->x() - offset;
    qCDebug(halvery::lcSearch).noquote() << QString::number(seen, 'f', 6);
    if (std::abs(seen) < nearest) {
      nearest = std::abs(seen);
      candidate = &m_tabs[i];
    }
  }
  // The scroll is animated, and the vertical offset is kept.
  scrollView->setContentOffset(QPointF(candidate->label->x(), scrollView->contentOffset().y()), true);
}

void HVSubcategoryPicker::scrollViewWillBeginDecelerating(halvery::ScrollView* scrollView) {
  // The snap comes 300 ms after deceleration begins. The QPointer skips the snap if the scroll
  // view was deleted in the meantime, for example by setTabs; `this` as the timer's context drops
  // it if the picker itself is gone.
  QPointer<halvery::ScrollView> target(scrollView);
  QTimer::singleShot(kSnapDelayMs, this, [this, target] {
    if (target) handleScroll(target);
  });
}

void HVSubcategoryPicker::scrollViewDidEndDragging(halvery::ScrollView* scrollView, bool) {
  // willDecelerate is ignored, so a flick snaps twice: here, and again from the timer.
  handleScroll(scrollView);
}

void HVSubcategoryPicker::followStripScrolling() {
  // This guard keeps the handlers from being connected twice, which would run them twice per
  // signal.
  if (m_followsScrolling) return;
  m_followsScrolling = true;
  connectStrip();
}

void HVSubcategoryPicker::connectStrip() {
  halvery::ScrollView* strip = m_backgroundScrollView;
  connect(strip, &halvery::ScrollView::willBeginDecelerating, this,
          [this, strip] { scrollViewWillBeginDecelerating(strip); });
  connect(strip, &halvery::ScrollView::didEndDragging, this,
          [this, strip](bool decelerate) { scrollViewDidEndDragging(strip, decelerate); });
}
