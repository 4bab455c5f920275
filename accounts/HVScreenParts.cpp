/*
 * Helpers that each make one child widget of the given parent, set its frame, font, style or
 * image, and return it for the caller to keep; the Qt parent owns every widget made. addBackground
 * sizes its label to the screen's rect at the moment of the call, and centreInBand moves an
 * already sized view within a horizontal band.
 */
#include "accounts/HVScreenParts.h"

#include <QLabel>
#include <QPushButton>

#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

namespace HVScreenParts {

QLabel* addBackground(QWidget* screen) {
  auto* background = new QLabel(screen);
  background->setObjectName(QStringLiteral("Map-BKG"));
  background->setGeometry(screen->rect());
  background->setScaledContents(true);
  background->setPixmap(halvery::bundlePixmap(QStringLiteral("Map-BKG"), screen->size()));
  // lower() puts the label at the bottom of the parent's stack, so it sits below siblings made
  // both before and after it.
  background->lower();
  return background;
}

QLabel* label(QWidget* parent, const QString& text, const QRect& frame, int type, double size,
              const QString& colour) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(frame);
  label->setFont(halvery::appFont(type, size));
  // With the default colour the sheet reads "color: black; background: transparent;", so the
  // parent's background shows through around the text.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
  return label;
}

QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame) {
  auto* button = new QPushButton(title, parent);
  button->setGeometry(frame);
  button->setFont(halvery::appFont(0, 18));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: rgba(35,144,96,0.85); border: 1px solid white; }"
      "QPushButton:pressed { background: rgba(35,144,96,0.55); }"));
  return button;
}

QWidget* imageView(QWidget* parent, const QString& name, const QRect& frame) {
  auto* view = new halvery::ImageView(parent);
  view->setGeometry(frame);
  view->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  view->setImageNamed(name);
  return view;
}

QAbstractButton* imageButton(QWidget* parent, const QString& name, const QRect& frame,
                             const QString& accessibleName) {
  auto* button = new halvery::ImageButton(parent);
  button->setGeometry(frame);
  button->setImageName(name);
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(accessibleName);
  return button;
}

void centreInBand(QWidget* view, int top, int width, int height) {
  // Example: width 320 and a view 150 wide give x = 160 - 75 = 85; top 40, height 270 and a view
  // 134 high give y = 40 + 135 - 67 = 108. Integer division truncates, so odd sizes land up to a
  // pixel left or up.
  view->move(width / 2 - view->width() / 2, top + height / 2 - view->height() / 2);
}

}  // namespace HVScreenParts
