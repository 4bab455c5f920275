#include "messages/HVMessageViews.h"

#include "platform/widgets/ImageView.h"

namespace HVMessageViews {

void addMapBackground(QWidget* view) {
  auto* background = new halvery::ImageView(view);
  background->setGeometry(view->rect());
  background->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  background->setImageNamed(QStringLiteral("Map-BKG"));
  background->lower();
}

}  // namespace HVMessageViews
