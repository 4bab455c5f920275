#pragma once
// The industry picker of the forms that ask for an industry (sign-up, the
// account, posting a project): the industries' names on a wheel in the keys'
// place while an industry field is edited.

#include <QList>

#include <functional>
#include <memory>

#include "platform/widgets/PickerView.h"

class HVWorkCategory;

// `industries` (the screen's own list, which outlives the band) is read each
// time the wheel draws; each row's title is in the app's font type 0 at
// `titleSize`; `didSelectRow` hears the row the wheel comes to rest on. Each
// time the band comes up, the wheel stands on the industry `chosen` gives (the
// edited field's), without a report; with none chosen it stays where it was.
halvery::PickerBand makeIndustryPickerBand(QWidget* owner,
                                           const QList<std::shared_ptr<HVWorkCategory>>& industries,
                                           int titleSize, std::function<void(int row)> didSelectRow,
                                           std::function<std::shared_ptr<HVWorkCategory>()> chosen);
