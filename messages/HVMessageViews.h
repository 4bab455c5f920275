#pragma once
// Small view helpers of the messaging screens.

class QPushButton;
class QRect;
class QString;
class QWidget;

namespace HVMessageViews {

// The bundle image "Map-BKG" filling the view, below its other children.
void addMapBackground(QWidget* view);

// In a list's place, as a phone shows a list that did not load: `text` above a
// "Try Again" button, in `frame` (110 high); hidden until shown.
struct LoadFailedView {
  QWidget* view = nullptr;
  QPushButton* tryAgainButton = nullptr;
};
LoadFailedView makeLoadFailedView(QWidget* parent, const QRect& frame, const QString& text);

}  // namespace HVMessageViews
