#pragma once
// Small view helpers of the messaging screens.

#include <QColor>
#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace HVMessageViews {

// A flat button with a title in the given colour that never takes the focus.
QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame, const QColor& colour);

// The bundle image "Map-BKG" filling the view, below its other children.
void addMapBackground(QWidget* view);

}  // namespace HVMessageViews
