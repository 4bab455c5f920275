#pragma once
// A date picker in the phone's manner for days: wheels of month, day and
// year side by side. Its date keeps the time of day it was given; a minimum
// date cannot be passed (the wheels turn back to it, and the days and months
// before it are drawn greyed). Only a person's turn of a wheel is reported.

#include <QDateTime>
#include <QWidget>

namespace halvery {

class PickerView;

class DatePicker : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 216;
  // How many years the year wheel offers after the first (the minimum's year,
  // or a hundred years back without a minimum).
  static constexpr int kYearsAhead = 50;

  explicit DatePicker(QWidget* parent = nullptr);

  QDateTime date() const { return m_date; }
  // Turns the wheels to `date` (not before the minimum); reports nothing.
  void setDate(const QDateTime& date, bool animated = false);

  QDateTime minimumDate() const { return m_minimum; }
  // An invalid date removes the minimum. The date moves up to it when earlier.
  void setMinimumDate(const QDateTime& minimum);

  PickerView* monthWheel() const { return m_months; }
  PickerView* dayWheel() const { return m_days; }
  PickerView* yearWheel() const { return m_years; }

 signals:
  // A person turned a wheel to another date.
  void dateChanged(const QDateTime& date);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int firstYear() const;
  QDateTime clamped(const QDateTime& date) const;
  void showDate(bool animated);
  void wheelTurned();

  QDateTime m_date;
  QDateTime m_minimum;
  PickerView* m_months = nullptr;
  PickerView* m_days = nullptr;
  PickerView* m_years = nullptr;
};

}  // namespace halvery
