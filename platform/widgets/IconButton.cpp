/*
 * Builds a flat, frameless push button showing a bundle image at a fixed 40 by 40 icon size.
 */
#include "platform/widgets/IconButton.h"

#include <QIcon>
#include <QPushButton>

#include "platform/widgets/BundleImage.h"

namespace halvery {

QPushButton* makeIconButton(QWidget* parent, const QString& image, const QString& accessibleName,
                            const QRect& geometry) {
  constexpr QSize kIconSize(40, 40);
  auto* button = new QPushButton(parent);
  if (!geometry.isNull()) button->setGeometry(geometry);
  // The pixmap is asked for at the icon size itself, the size the icon is drawn at.
  button->setIcon(QIcon(bundlePixmap(image, kIconSize)));
  button->setIconSize(kIconSize);
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(accessibleName);
  button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  return button;
}

}  // namespace halvery
