#include "app/HVIndustryPickerBand.h"

#include "app/HVRecords.h"
#include "platform/widgets/Fonts.h"

halvery::PickerBand makeIndustryPickerBand(QWidget* owner,
                                           const QList<std::shared_ptr<HVWorkCategory>>& industries,
                                           int titleSize, std::function<void(int row)> didSelectRow) {
  const halvery::PickerBand band = halvery::makePickerBand(owner, QStringLiteral("Industry"));
  const QList<std::shared_ptr<HVWorkCategory>>* list = &industries;
  band.picker->numberOfRows = [list] { return static_cast<int>(list->size()); };
  band.picker->titleForRow = [list, titleSize](int row) {
    const std::shared_ptr<HVWorkCategory> industry = list->value(row);
    return halvery::PickerRowTitle{industry ? industry->categoryName : QString(),
                                   halvery::appFont(0, titleSize), QColor(0x1f, 0x2a, 0x24)};
  };
  band.picker->didSelectRow = std::move(didSelectRow);
  return band;
}
