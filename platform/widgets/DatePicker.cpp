/*
 * Three wheels take their row counts and titles from lambdas that read m_date and m_minimum, so
 * they always draw the current state. A turn of any wheel goes to wheelTurned, which builds a date
 * from the three selected rows, clamps it and resets the wheels when the date had to move. setDate
 * and setMinimumDate clamp as well and then call showDate to select the rows.
 */
#include "platform/widgets/DatePicker.h"

#include <QLocale>

#include <algorithm>

#include "platform/widgets/Fonts.h"
#include "platform/widgets/PickerView.h"

namespace halvery {

namespace {

const QColor kRowColour(0x1f, 0x2a, 0x24);
const QColor kPastRowColour(0xb4, 0xb9, 0xb6);

}  // namespace

DatePicker::DatePicker(QWidget* parent) : QWidget(parent), m_date(QDateTime::currentDateTime()) {
  resize(kWidth, kHeight);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("halvery--DatePicker { background:#f7f8f7; }"));

  m_months = new PickerView(this);
  m_months->setAccessibleName(QStringLiteral("Month"));
  m_months->numberOfRows = [] { return 12; };
  m_months->titleForRow = [this](int row) {
    // Months are greyed only in the minimum's year: with a minimum of 15 March, rows 0 and 1 are
    // grey and March is not.
    const bool past = m_minimum.isValid() && m_date.date().year() == m_minimum.date().year() &&
                      row + 1 < m_minimum.date().month();
    return PickerRowTitle{QLocale().standaloneMonthName(row + 1), appFont(0, 18),
                          past ? kPastRowColour : kRowColour};
  };

  m_days = new PickerView(this);
  m_days->setAccessibleName(QStringLiteral("Day"));
  // The count follows the shown month, 29 for February 2024; showDate reloads it.
  m_days->numberOfRows = [this] { return m_date.date().daysInMonth(); };
  m_days->titleForRow = [this](int row) {
    const QDate day(m_date.date().year(), m_date.date().month(), row + 1);
    // The comparison is by day, so with a minimum of 15 March, days 1 to 14 of March are grey.
    const bool past = m_minimum.isValid() && day < m_minimum.date();
    return PickerRowTitle{QString::number(row + 1), appFont(0, 18), past ? kPastRowColour : kRowColour};
  };

  m_years = new PickerView(this);
  m_years->setAccessibleName(QStringLiteral("Year"));
  // Rows run from firstYear to firstYear + kYearsAhead, 51 in all.
  m_years->numberOfRows = [] { return kYearsAhead + 1; };
  m_years->titleForRow = [this](int row) {
    return PickerRowTitle{QString::number(firstYear() + row), appFont(0, 18), kRowColour};
  };

  for (PickerView* wheel : {m_months, m_days, m_years}) wheel->didSelectRow = [this](int) { wheelTurned(); };
  showDate(false);
}

void DatePicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Month, day and year share the width about as the phone's wheels do.
  const int w = width();
  // At the full width of 320, the wheels are 150, 70 and 100 wide.
  const int monthWidth = w * 15 / 32;
  const int dayWidth = w * 7 / 32;
  m_months->setGeometry(0, 0, monthWidth, height());
  m_days->setGeometry(monthWidth, 0, dayWidth, height());
  m_years->setGeometry(monthWidth + dayWidth, 0, w - monthWidth - dayWidth, height());
}

int DatePicker::firstYear() const {
  // Row 0 of the year wheel is this year.
  return m_minimum.isValid() ? m_minimum.date().year() : QDate::currentDate().year() - 100;
}

QDateTime DatePicker::clamped(const QDateTime& date) const {
  // An invalid date leaves the current one in place.
  if (!date.isValid()) return m_date;
  QDateTime result = date;
  if (m_minimum.isValid() && result < m_minimum) result = m_minimum;
  const int lastYear = firstYear() + kYearsAhead;
  // A year past the wheel keeps its month and caps its day at that month's length: with 2075 as
  // the last year, 29 Feb 2080 becomes 28 Feb 2075.
  if (result.date().year() > lastYear) {
    const QDate d = result.date();
    result.setDate(
        QDate(lastYear, d.month(), std::min(d.day(), QDate(lastYear, d.month(), 1).daysInMonth())));
  }
  return result;
}

void DatePicker::setDate(const QDateTime& date, bool animated) {
  m_date = clamped(date);
  showDate(animated);
}

void DatePicker::setMinimumDate(const QDateTime& minimum) {
  m_minimum = minimum;
  m_date = clamped(m_date);
  showDate(false);
}

void DatePicker::showDate(bool animated) {
  const QDate d = m_date.date();
  // The day wheel is reloaded before its row is selected, so its row count fits the month.
  m_days->reloadAllComponents();
  m_months->selectRow(d.month() - 1, animated);
  m_days->selectRow(d.day() - 1, animated);
  m_years->selectRow(d.year() - firstYear(), animated);
  m_months->update();
  m_years->update();
}

void DatePicker::wheelTurned() {
  const int year = firstYear() + m_years->selectedRow();
  const int month = m_months->selectedRow() + 1;
  // A day the new month lacks becomes its last day.
  const int day = std::min(m_days->selectedRow() + 1, QDate(year, month, 1).daysInMonth());
  QDateTime picked = m_date;
  picked.setDate(QDate(year, month, day));
  const QDateTime before = m_date;
  m_date = clamped(picked);
  // The wheels follow when the date had to move (a short month, the minimum).
  if (m_date != picked || m_date.date().daysInMonth() != before.date().daysInMonth()) {
    showDate(true);
  } else {
    m_days->update();
    m_months->update();
  }
  // Only a real change is reported; setDate does not pass through here.
  if (m_date != before) emit dateChanged(m_date);
}

}  // namespace halvery
