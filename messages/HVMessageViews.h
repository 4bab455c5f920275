#pragma once
// Small view helpers of the messaging screens.

class QWidget;

namespace HVMessageViews {

// The bundle image "Map-BKG" filling the view, below its other children.
void addMapBackground(QWidget* view);

}  // namespace HVMessageViews
