#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <vector>

#include "common/TestSupport.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/ScrollIndicator.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TextField.h"

namespace {

TEST(ScrollView, ThePersonsScrollingShowsTheIndicatorAndCodeDoesNot) {
  halvery::Animations::setInstant(true);
  halvery::ScrollView view;
  view.setGeometry(0, 0, 320, 200);
  view.setContentSize(QSize(320, 1000));
  view.show();
  auto* indicator = view.findChild<halvery::ScrollIndicator*>();
  ASSERT_NE(indicator, nullptr);

  view.setContentOffset(QPointF(0, 100), false);
  EXPECT_FALSE(indicator->isVisible());

  // A drag half way down: a thin bar at the right edge, in the middle of its travel.
  view.dragBy(QPointF(0, -300));
  EXPECT_EQ(view.contentOffset(), QPointF(0, 400));
  ASSERT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->geometry().right(), view.width() - 1 - halvery::ScrollIndicator::kWidth);
  EXPECT_EQ(indicator->height(), (200 - 2 * halvery::ScrollIndicator::kWidth) * 200 / 1000);
  EXPECT_NEAR(indicator->geometry().center().y(), 100, 2);
  EXPECT_TRUE(halvery_test::waitUntil([&] { return !indicator->isVisible(); }));

  // Content that fits the view shows none.
  view.setContentSize(QSize(320, 150));
  view.dragBy(QPointF(0, -50));
  EXPECT_FALSE(indicator->isVisible());
}

}  // namespace

// A form of text fields, each in a row of its own, made after the view.
struct FieldForm {
  FieldForm() {
    halvery::Animations::setInstant(true);
    view.setGeometry(0, 0, 320, 200);
    view.setContentSize(QSize(320, 1000));
    for (int i = 0; i < 4; ++i) {
      auto* row = new QWidget(view.contentView());
      row->setGeometry(0, 20 + 60 * i, 320, 50);
      auto* field = new halvery::TextField(row);
      field->setGeometry(10, 5, 300, 40);
      field->setText(QStringLiteral("alpha beta gamma"));
      fields.push_back(field);
    }
    view.show();
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
  }
  // Press, moves of 10 a step straight up, release: a person's drag. The pointer's
  // steps are fixed on the screen while the widget under it moves.
  void drag(QWidget* on, QPoint from, int steps) {
    const QPoint start = on->mapTo(&view, from);
    const auto at = [&](int step) { return on->mapFrom(&view, start - QPoint(0, 10 * step)); };
    QTest::mousePress(on, Qt::LeftButton, {}, at(0));
    for (int step = 1; step <= std::abs(steps); ++step) QTest::mouseMove(on, at(steps < 0 ? -step : step));
    QTest::mouseRelease(on, Qt::LeftButton, {}, at(steps));
  }
  halvery::ScrollView view;
  std::vector<halvery::TextField*> fields;
};

TEST(ScrollView, ADragThatStartsOnATextFieldScrollsTheFormAndATouchEditsIt) {
  FieldForm form;
  halvery::TextField* editing = form.fields[0];
  halvery::TextField* dragged = form.fields[1];
  editing->setFocus();
  ASSERT_TRUE(editing->hasFocus());

  // Beyond the threshold: the form moves with the pointer; the field is not
  // focused, selects nothing, and the field being edited stays so.
  form.drag(dragged, QPoint(60, 20), 8);
  EXPECT_EQ(form.view.contentOffset(), QPointF(0, 80));
  EXPECT_FALSE(dragged->hasFocus());
  EXPECT_FALSE(dragged->hasSelectedText());
  EXPECT_TRUE(editing->hasFocus());
  EXPECT_FALSE(form.view.isDragging());

  // A touch, even one that trembles within the threshold: focus, caret where it touched.
  const QPoint touched(60, 20);
  for (const int tremble : {0, 3}) {
    editing->setFocus();
    dragged->setCursorPosition(dragged->text().size());
    QTest::mousePress(dragged, Qt::LeftButton, {}, touched);
    EXPECT_FALSE(dragged->hasFocus()) << "not before it is let go";
    QTest::mouseMove(dragged, touched + QPoint(tremble, tremble));
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, touched + QPoint(tremble, tremble));
    EXPECT_TRUE(dragged->hasFocus()) << tremble;
    EXPECT_EQ(dragged->cursorPosition(), dragged->cursorPositionAt(touched)) << tremble;
    EXPECT_EQ(form.view.contentOffset(), QPointF(0, 80)) << tremble;
  }

  // A double touch still selects the word under it.
  QTest::mouseDClick(dragged, Qt::LeftButton, {}, QPoint(dragged->width() - 20, 20));
  EXPECT_FALSE(dragged->selectedText().isEmpty());
  EXPECT_EQ(form.view.contentOffset(), QPointF(0, 80));

  // A drag from the field being edited scrolls too and keeps its text as it was.
  form.drag(dragged, QPoint(40, 20), -4);
  EXPECT_EQ(form.view.contentOffset(), QPointF(0, 40));
  EXPECT_EQ(dragged->text(), QStringLiteral("alpha beta gamma"));
}

// A button inside, placed by a screen that asked for nothing: a drag that starts on
// it scrolls the form without a click, a touch in place clicks it.
TEST(ScrollView, ADragThatStartsOnAButtonScrollsTheFormAndATouchClicksIt) {
  FieldForm form;
  auto* button = new QPushButton(QStringLiteral("Credit Card"), form.view.contentView());
  button->setGeometry(10, 300, 300, 40);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

  form.drag(button, QPoint(60, 20), 8);
  EXPECT_EQ(form.view.contentOffset(), QPointF(0, 80));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->isDown());

  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(60, 20));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form.view.contentOffset(), QPointF(0, 80));
}

// A field in a list inside the form belongs to the list, which scrolls itself.
TEST(ScrollView, FieldsOfAnInnerScrollViewAreItsOwn) {
  FieldForm form;
  auto* inner = new halvery::ScrollView(form.view.contentView());
  inner->setGeometry(0, 300, 320, 100);
  inner->setContentSize(QSize(320, 400));
  auto* field = new halvery::TextField(inner->contentView());
  field->setGeometry(10, 10, 300, 40);
  inner->show();
  form.drag(field, QPoint(60, 20), 5);
  EXPECT_EQ(inner->contentOffset(), QPointF(0, 50));
  EXPECT_EQ(form.view.contentOffset(), QPointF(0, 0));
}

// A field that takes the focus only by a click (a chooser that opens on a touch),
// placed after the form was shown, still does so on a touch, and still begins
// editing when code asks it to.
TEST(ScrollView, AClickOnlyFieldStillEditsOnATouchAndWhenAsked) {
  FieldForm form;
  auto* chooser = new halvery::TextField(form.view.contentView());
  chooser->setGeometry(10, 400, 300, 40);
  chooser->setFocusPolicy(Qt::ClickFocus);
  chooser->show();
  form.fields[0]->setFocus();
  QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(60, 20));
  EXPECT_TRUE(chooser->isEditing());
  form.fields[0]->setFocus();
  chooser->becomeFirstResponder();
  EXPECT_TRUE(chooser->isEditing());
}
