#include "messages/HVMessageViews.h"

#include <QPushButton>

#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

namespace HVMessageViews {

QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame, const QColor& colour) {
  auto* button = new QPushButton(title, parent);
  button->setGeometry(frame);
  button->setFlat(true);
  button->setFont(halvery::appFont(0, 18));
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }"
                                       "QPushButton:disabled { color: #999999; }")
                            .arg(colour.name(QColor::HexArgb)));
  return button;
}

void addMapBackground(QWidget* view) {
  auto* background = new halvery::ImageView(view);
  background->setGeometry(view->rect());
  background->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  background->setImageNamed(QStringLiteral("Map-BKG"));
  background->lower();
}

}  // namespace HVMessageViews
