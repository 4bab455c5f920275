#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QWheelEvent>

#include "common/TestSupport.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/TableView.h"

using halvery::IndexPath;
using halvery::TableView;

namespace {

// A table of sections whose rows are labels "section.row", with the heights
// and headers the test gives.
struct SectionsFixture : ::testing::Test {
  void SetUp() override {
    halvery::Animations::setInstant(true);
    table.setGeometry(0, 0, 320, 200);
    table.numberOfSections = [this] { return static_cast<int>(rows.size()); };
    table.numberOfRowsInSection = [this](int section) { return rows[section]; };
    table.heightForRowAtIndexPath = [this](TableView*, const IndexPath& path) {
      return heights.value(path.row % heights.size());
    };
    table.heightForHeaderInSection = [this](TableView*, int section) { return headerHeights[section]; };
    table.viewForHeaderInSection = [](TableView*, int section) {
      return new QLabel(QStringLiteral("header %1").arg(section));
    };
    table.cellForRowAtIndexPath = [this](TableView* t, const IndexPath& path) {
      auto* label = qobject_cast<QLabel*>(t->dequeueReusableCellWithIdentifier("row"));
      if (!label) {
        label = new QLabel(t->viewport());
        t->setReuseIdentifier(label, "row");
        ++made;
      }
      label->setText(QStringLiteral("%1.%2").arg(path.section).arg(path.row));
      return label;
    };
    table.didSelectRowAtIndexPath = [this](TableView*, const IndexPath& path) { selected.append(path); };
    table.show();
    table.reloadData();
  }

  QStringList shownTexts() const {
    QStringList texts;
    for (QWidget* cell : table.visibleCells()) texts << qobject_cast<QLabel*>(cell)->text();
    return texts;
  }

  QList<int> rows{2, 6};
  QList<int> heights{70, 30};
  QList<int> headerHeights{0, 40};
  TableView table;
  int made = 0;
  QList<IndexPath> selected;
};

TEST_F(SectionsFixture, RowsAndHeadersLieOneAfterAnotherInTheirOwnHeights) {
  // Section 0: 70 + 30; the header of section 1 at 100, 40 high; its rows from 140.
  EXPECT_EQ(table.rectForRowAtIndexPath({0, 1}), QRect(0, 70, 320, 30));
  EXPECT_EQ(table.rectForRowAtIndexPath({1, 0}), QRect(0, 140, 320, 70));
  EXPECT_EQ(table.rectForRowAtIndexPath({1, 5}), QRect(0, 410, 320, 30));
  EXPECT_TRUE(table.rectForRowAtIndexPath({1, 6}).isNull());
  EXPECT_TRUE(table.rectForRowAtIndexPath({2, 0}).isNull());

  // 200 high: rows up to y 200 show, the header of section 1 at its place.
  EXPECT_EQ(shownTexts(), (QStringList{"0.0", "0.1", "1.0"}));
  ASSERT_NE(table.headerViewForSection(1), nullptr);
  EXPECT_EQ(table.headerViewForSection(1)->geometry(), QRect(0, 100, 320, 40));
  EXPECT_EQ(table.headerViewForSection(0), nullptr);
}

TEST_F(SectionsFixture, AHeaderStaysAtTheTopWhileItsRowsScrollUnderIt) {
  table.verticalScrollBar()->setValue(150);
  EXPECT_EQ(shownTexts(), (QStringList{"1.0", "1.1", "1.2", "1.3", "1.4"}));
  QWidget* header = table.headerViewForSection(1);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->y(), 0);
  // A touch on the header selects nothing; one below it selects the row there.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(10, 20));
  EXPECT_TRUE(selected.isEmpty());
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(10, 65));
  EXPECT_EQ(selected, (QList<IndexPath>{{1, 1}}));
  // Scrolled back to the top, the header goes back to its place.
  table.verticalScrollBar()->setValue(0);
  EXPECT_EQ(table.headerViewForSection(1)->y(), 100);
}

TEST_F(SectionsFixture, ScrollingToARowPutsItAtTheBottomAsFarAsTheContentAllows) {
  table.scrollToRowAtIndexPath({1, 5}, TableView::ScrollPosition::Bottom);
  EXPECT_EQ(table.verticalScrollBar()->value(), 440 - 200);
  EXPECT_EQ(table.visibleCells().last()->geometry().bottom() + 1, 200);
  table.scrollToRowAtIndexPath({0, 0}, TableView::ScrollPosition::Bottom);
  EXPECT_EQ(table.verticalScrollBar()->value(), 0);
  table.scrollToRowAtIndexPath({1, 1}, TableView::ScrollPosition::Top);
  EXPECT_EQ(table.verticalScrollBar()->value(), 210);
  table.scrollToRowAtIndexPath({1, 4}, TableView::ScrollPosition::Top);
  EXPECT_EQ(table.verticalScrollBar()->value(), 240);  // the most the content allows
}

TEST_F(SectionsFixture, DeletedRowsFadeAndTheRestMoveUpReusingTheirWidgets) {
  const int madeBefore = made;
  rows[0] = 1;
  table.deleteRowsAtIndexPaths({{0, 0}});
  EXPECT_EQ(table.numberOfRowsInSectionShown(0), 1);
  EXPECT_EQ(shownTexts(), (QStringList{"0.0", "1.0", "1.1"}));
  EXPECT_EQ(made, madeBefore);
  // The picture of the deleted row is gone once its fade ends.
  EXPECT_TRUE(halvery_test::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return table.viewport()->findChildren<QLabel*>().size() == 4;  // three rows and the header
  }));
}

TEST_F(SectionsFixture, ATableThatDoesNotScrollIgnoresTheWheel) {
  table.setScrollEnabled(false);
  QWheelEvent wheel(QPointF(10, 10), table.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(table.viewport(), &wheel);
  EXPECT_EQ(table.verticalScrollBar()->value(), 0);
  table.setScrollEnabled(true);
  QCoreApplication::sendEvent(table.viewport(), &wheel);
  EXPECT_GT(table.verticalScrollBar()->value(), 0);
}

TEST(TableView, AOneSectionTableKeepsItsRowCallbacks) {
  TableView table;
  table.setGeometry(0, 0, 320, 100);
  QList<int> selected;
  table.numberOfRows = [] { return 10; };
  table.cellForRow = [](TableView* t, int row) { return new QLabel(QString::number(row), t->viewport()); };
  table.didSelectRow = [&](TableView*, int row) { selected.append(row); };
  table.setRowHeight(40);
  table.show();
  EXPECT_EQ(table.visibleCells().size(), 3);
  EXPECT_EQ(table.rowForCell(table.cellForRowIfVisible(2)), 2);
  table.selectRow(9);
  table.selectRow(10);  // no such row
  EXPECT_EQ(selected, (QList<int>{9}));
}

// Thirty rows of 40, each with a button at its right end that reports its row.
struct ButtonRowsFixture : ::testing::Test {
  void SetUp() override {
    halvery::Animations::setInstant(true);
    table.setGeometry(0, 0, 320, 200);
    table.numberOfRows = [] { return 30; };
    table.cellForRow = [this](TableView* t, int row) {
      QWidget* cell = t->dequeueReusableCellWithIdentifier("row");
      if (!cell) {
        cell = new QWidget(t->viewport());
        t->setReuseIdentifier(cell, "row");
        auto* button = new QPushButton(QStringLiteral("Go"), cell);
        button->setGeometry(260, 5, 50, 30);
        QObject::connect(button, &QPushButton::clicked,
                         [this, cell] { clicked.append(cell->property("row").toInt()); });
      }
      cell->setProperty("row", row);
      return cell;
    };
    table.didSelectRow = [this](TableView*, int row) { selected.append(row); };
    table.setRowHeight(40);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  }

  QPushButton* buttonOfRow(int row) const {
    QWidget* cell = table.cellForRowIfVisible(row);
    return cell ? cell->findChild<QPushButton*>() : nullptr;
  }

  bool resting() { return QScroller::scroller(table.viewport())->state() == QScroller::Inactive; }

  TableView table;
  QList<int> selected;
  QList<int> clicked;
};

TEST_F(ButtonRowsFixture, ADragMovesTheListWithItsIndicatorAndNeitherSelectsNorClicks) {
  auto* indicator = table.findChild<halvery::ScrollIndicator*>();
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->isVisible());

  // The drag starts on a row's button and goes up by 120 points in small steps.
  QPushButton* button = buttonOfRow(3);
  ASSERT_NE(button, nullptr);
  const QPoint start = button->rect().center();
  QTest::mousePress(button, Qt::LeftButton, {}, start);
  for (int step = 1; step <= 12; ++step) QTest::mouseMove(button, start - QPoint(0, 10 * step));
  // The list follows the pointer on its next frame.
  ASSERT_TRUE(halvery_test::waitUntil([&] { return table.verticalScrollBar()->value() > 0; }));
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_LT(indicator->width(), 5);
  QTest::mouseRelease(button, Qt::LeftButton, {}, start - QPoint(0, 120));

  ASSERT_TRUE(halvery_test::waitUntil([&] { return resting(); }));
  // At least as far as the drag went (a quick drag flicks on further).
  EXPECT_GE(table.verticalScrollBar()->value(), 100);
  EXPECT_TRUE(selected.isEmpty());
  EXPECT_TRUE(clicked.isEmpty());
  // The indicator goes once the list rests.
  EXPECT_TRUE(halvery_test::waitUntil([&] { return !indicator->isVisible(); }));

  // Touches that do not move still select a row and click a row's button.
  const int firstShown = table.indexPathsForVisibleRows().first().row;
  const int row = firstShown + 2;
  QTest::mouseClick(buttonOfRow(row), Qt::LeftButton);
  EXPECT_EQ(clicked, QList<int>{row});
  QTest::mouseClick(table.cellForRowIfVisible(row), Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(selected, QList<int>{row});
  // Placing the list by code shows no indicator.
  table.scrollToRowAtIndexPath({0, 0}, TableView::ScrollPosition::Top);
  EXPECT_FALSE(indicator->isVisible());
}

TEST_F(ButtonRowsFixture, ATableThatDoesNotScrollIgnoresDrags) {
  table.setScrollEnabled(false);
  QWidget* cell = table.cellForRowIfVisible(1);
  QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(40, 20));
  for (int step = 1; step <= 6; ++step) QTest::mouseMove(cell, QPoint(40, 20 - 10 * step));
  QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(40, -40));
  EXPECT_EQ(table.verticalScrollBar()->value(), 0);
}

}  // namespace
