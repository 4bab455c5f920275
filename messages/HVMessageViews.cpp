/*
 * Builds two view pieces for the messaging screens: a map image laid behind a view's other
 * children, and a hidden load-failure panel. The panel's text and Try Again button come back
 * together, so the caller can connect the button and show the panel when needed.
 */
#include "messages/HVMessageViews.h"

#include <QLabel>
#include <QPushButton>

#include "app/Colours.h"
#include "app/TextButton.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

namespace HVMessageViews {

void addMapBackground(QWidget* view) {
  auto* background = new halvery::ImageView(view);
  background->setGeometry(view->rect());
  background->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  background->setImageNamed(QStringLiteral("Map-BKG"));
  // lower() puts the image beneath any children the view already has.
  background->lower();
}

LoadFailedView makeLoadFailedView(QWidget* parent, const QRect& frame, const QString& text) {
  LoadFailedView made;
  made.view = new QWidget(parent);
  made.view->setGeometry(frame);
  const int w = frame.width();
  auto* label = new QLabel(text, made.view);
  label->setGeometry(20, 20, w - 40, 44);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(halvery::appFont(0, 16));
  label->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  // The button is centred under the label: in a 320-wide frame it starts at x = (320 - 160) / 2 =
  // 80, at y 64, where the 44-high label starting at y 20 ends.
  made.tryAgainButton = textButton(made.view, QStringLiteral("Try Again"), QRect((w - 160) / 2, 64, 160, 40),
                                   halveryGreenColourWithAlpha(1.0));
  made.view->hide();
  return made;
}

}  // namespace HVMessageViews
