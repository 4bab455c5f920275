// The date picker: its wheels, a person's turns, the minimum date and short months.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/widgets/DatePicker.h"
#include "platform/widgets/PickerView.h"

using halvery::DatePicker;
using halvery::PickerView;

namespace {

// A person touches the row `rows` below (or above) the middle one.
void turn(PickerView* wheel, int rows) {
  QTest::mouseClick(wheel, Qt::LeftButton, {},
                    QPoint(wheel->width() / 2, wheel->height() / 2 + rows * PickerView::kRowHeight));
}

QDateTime at(int year, int month, int day, int hour = 9, int minute = 30) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

}  // namespace

TEST(DatePicker, WheelsShowTheDateAndATurnChangesOnlyWhatWasTurned) {
  DatePicker picker;
  picker.setMinimumDate(at(2030, 1, 10));
  QSignalSpy changed(&picker, &DatePicker::dateChanged);
  picker.setDate(at(2030, 3, 14, 16, 45));
  EXPECT_EQ(changed.count(), 0);  // only a person's turn is reported
  EXPECT_EQ(picker.monthWheel()->selectedRow(), 2);
  EXPECT_EQ(picker.dayWheel()->selectedRow(), 13);
  EXPECT_EQ(picker.yearWheel()->selectedRow(), 0);

  turn(picker.dayWheel(), 2);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(picker.date(), at(2030, 3, 16, 16, 45));  // the time of day stays
  EXPECT_EQ(changed.last().at(0).toDateTime(), picker.date());
  turn(picker.monthWheel(), 1);
  turn(picker.yearWheel(), 3);
  EXPECT_EQ(picker.date(), at(2033, 4, 16, 16, 45));
  EXPECT_EQ(changed.count(), 3);
}

TEST(DatePicker, ADayTheMonthLacksBecomesItsLastDay) {
  DatePicker picker;
  picker.setMinimumDate(at(2030, 1, 1, 0, 0));
  picker.setDate(at(2031, 1, 31));
  turn(picker.monthWheel(), 1);
  EXPECT_EQ(picker.date().date(), QDate(2031, 2, 28));
  EXPECT_EQ(picker.dayWheel()->selectedRow(), 27);
  EXPECT_EQ(picker.dayWheel()->numberOfRows(), 28);
}

TEST(DatePicker, NothingBeforeTheMinimumCanBePickedOrSet) {
  DatePicker picker;
  const QDateTime minimum = at(2030, 6, 15, 14, 0);
  picker.setDate(at(2030, 1, 1));
  picker.setMinimumDate(minimum);
  EXPECT_EQ(picker.date(), minimum);
  picker.setDate(at(2029, 12, 31));
  EXPECT_EQ(picker.date(), minimum);

  QSignalSpy changed(&picker, &DatePicker::dateChanged);
  // The 12th, then May: before the minimum, the wheels spring back and rest on the minimum,
  // not on the greyed row that was touched.
  turn(picker.dayWheel(), -3);
  EXPECT_EQ(picker.date(), minimum);
  EXPECT_EQ(picker.dayWheel()->selectedRow(), 14);
  EXPECT_EQ(picker.dayWheel()->position(), 14.0);
  EXPECT_EQ(changed.count(), 0);
  turn(picker.monthWheel(), -1);
  EXPECT_EQ(picker.date(), minimum);
  EXPECT_EQ(picker.monthWheel()->selectedRow(), 5);
  EXPECT_EQ(picker.monthWheel()->position(), 5.0);

  // The same day at an earlier hour is before the minimum too.
  picker.setDate(at(2030, 7, 15, 9, 0));
  turn(picker.monthWheel(), -1);
  EXPECT_EQ(picker.date(), minimum);
  EXPECT_EQ(changed.count(), 1);
}
