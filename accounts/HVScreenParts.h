#pragma once
// Pieces the account screens build their scenes from: the background picture,
// labels and buttons in the app's faces, and bundle image views.

#include <QString>

class QAbstractButton;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

namespace HVScreenParts {

// "Map-BKG" over the whole of `screen`, below everything else.
QLabel* addBackground(QWidget* screen);
// A label in font `type` at `size`, black unless told.
QLabel* label(QWidget* parent, const QString& text, const QRect& frame, int type, double size,
              const QString& colour = QStringLiteral("black"));
// A flat button with a white title in font type 0 size 18 and a thin white border.
QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame);
// A bundle image fitted into `frame`, keeping its proportions.
QWidget* imageView(QWidget* parent, const QString& name, const QRect& frame);
// A button drawn from a bundle image.
QAbstractButton* imageButton(QWidget* parent, const QString& name, const QRect& frame,
                             const QString& accessibleName);
// Centres `view` in the band from `top`, `width` wide and `height` high.
void centreInBand(QWidget* view, int top, int width, int height);

}  // namespace HVScreenParts
