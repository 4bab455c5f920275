#pragma once
// A bare picture to touch (back, menu, search): the bundle image at 40x40 points,
// no frame or background, and no keyboard focus, so a touch never ends the
// editing of a field.

#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace halvery {

// Placed at `geometry` unless it is null (a layout places it later).
QPushButton* makeIconButton(QWidget* parent, const QString& image, const QString& accessibleName,
                            const QRect& geometry = QRect());

}  // namespace halvery
