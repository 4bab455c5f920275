/*
 * Builds the industry wheel out of a generic picker band. The row count and the titles are read
 * from the caller's industry list through its address, so the wheel follows later changes to that
 * list rather than a copy. The row callback is passed straight to the picker. A helper object,
 * owned by the band, watches the band's Show events and moves the wheel to the chosen industry's
 * row.
 */
#include "app/HVIndustryPickerBand.h"

#include <QEvent>

#include "app/HVRecords.h"
#include "platform/widgets/Fonts.h"

namespace {

// Turns the wheel to the chosen industry as the band is shown.
class OpensOnChosen : public QObject {
 public:
  // Parented to the band, so it is deleted with it. It holds a reference to the list, not a copy,
  // and needs the list to stay alive as long as the band.
  OpensOnChosen(QWidget* band, halvery::PickerView* picker,
                const QList<std::shared_ptr<HVWorkCategory>>& industries,
                std::function<std::shared_ptr<HVWorkCategory>()> chosen)
      : QObject(band), m_picker(picker), m_industries(industries), m_chosen(std::move(chosen)) {
    band->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && m_chosen) {
      if (const std::shared_ptr<HVWorkCategory> chosen = m_chosen()) {
        // Matching compares shared pointers, so it matches the same object, not equal content. An
        // equal category held in a different object finds no row, and the wheel stays where it
        // was.
        if (const qsizetype row = m_industries.indexOf(chosen); row >= 0)
          m_picker->selectRow(static_cast<int>(row), false);
      }
    }
    // The event is never consumed, so the band still shows as usual.
    return QObject::eventFilter(watched, event);
  }

 private:
  halvery::PickerView* m_picker;
  const QList<std::shared_ptr<HVWorkCategory>>& m_industries;
  std::function<std::shared_ptr<HVWorkCategory>()> m_chosen;
};

}  // namespace

halvery::PickerBand makeIndustryPickerBand(QWidget* owner,
                                           const QList<std::shared_ptr<HVWorkCategory>>& industries,
                                           int titleSize, std::function<void(int row)> didSelectRow,
                                           std::function<std::shared_ptr<HVWorkCategory>()> chosen) {
  const halvery::PickerBand band = halvery::makePickerBand(owner, QStringLiteral("Industry"));
  const QList<std::shared_ptr<HVWorkCategory>>* list = &industries;
  band.picker->numberOfRows = [list] { return static_cast<int>(list->size()); };
  band.picker->titleForRow = [list, titleSize](int row) {
    // value() gives a null pointer for a row out of range, which yields an empty title instead of
    // a crash.
    const std::shared_ptr<HVWorkCategory> industry = list->value(row);
    return halvery::PickerRowTitle{industry ? industry->categoryName : QString(),
                                   halvery::appFont(0, titleSize), QColor(0x1f, 0x2a, 0x24)};
  };
  band.picker->didSelectRow = std::move(didSelectRow);
  new OpensOnChosen(band.view, band.picker, industries, std::move(chosen));
  return band;
}
