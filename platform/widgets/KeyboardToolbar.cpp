/*
 * Builds the accessory bar: three flat buttons in a row, with Previous and Next at the left and
 * Done pushed right by a stretch. Each click is passed on as the toolbar's own signal. The bar
 * starts at its fixed size and hidden, and is shown only when it is laid out for an edited input.
 */
#include "platform/widgets/KeyboardToolbar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "platform/widgets/Fonts.h"

namespace halvery {

KeyboardToolbar::KeyboardToolbar(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  // Without this, a plain QWidget subclass ignores the style sheet's background and border.
  setAttribute(Qt::WA_StyledBackground);
  // The brand green of the app's buttons.
  setStyleSheet(
      QStringLiteral("halvery--KeyboardToolbar { background:#f2f4f3; border-top:1px solid #c9d1cc; }"
                     "QPushButton { background:transparent; border:none; color:#239060; padding:0 10px; }"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(0);
  const auto addItem = [this, layout](const QString& title, void (KeyboardToolbar::*pressed)()) {
    auto* item = new QPushButton(title, this);
    item->setFont(appFont(0, 16));
    item->setFocusPolicy(Qt::NoFocus);
    item->setCursor(Qt::PointingHandCursor);
    connect(item, &QPushButton::clicked, this, pressed);
    layout->addWidget(item);
    return item;
  };
  m_previous = addItem(QStringLiteral("Previous"), &KeyboardToolbar::previousPressed);
  m_next = addItem(QStringLiteral("Next"), &KeyboardToolbar::nextPressed);
  layout->addStretch(1);
  m_done = addItem(QStringLiteral("Done"), &KeyboardToolbar::donePressed);
  hide();
}

}  // namespace halvery
