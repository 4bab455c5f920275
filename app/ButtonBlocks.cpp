/*
 * Keeps one callable per button in a child object found by its object name, so the block goes with
 * the button and clicks run it through a connection made once.
 */
#include "app/ButtonBlocks.h"

#include <QAbstractButton>

namespace {

// Keeps a button's block; a child of the button, so it goes with it.
class ActionBlockHolder : public QObject {
 public:
  explicit ActionBlockHolder(QAbstractButton* button) : QObject(button) {
    setObjectName(QStringLiteral("HVActionBlock"));
    QObject::connect(button, &QAbstractButton::clicked, this, [this] {
      // A holder whose block is empty makes a click do nothing.
      if (block) block();
    });
  }
  std::function<void()> block;
};

ActionBlockHolder* holderOf(QAbstractButton* button) {
  // Only a direct child with exactly this name counts, so a holder on a nested widget is not
  // found.
  return button ? button->findChild<ActionBlockHolder*>(QStringLiteral("HVActionBlock"),
                                                        Qt::FindDirectChildrenOnly)
                : nullptr;
}

}  // namespace

void setBlock(QAbstractButton* button, std::function<void()> block) {
  if (!button) return;
  ActionBlockHolder* holder = holderOf(button);
  // Reusing the existing holder keeps a single clicked connection, so replacing a block never
  // makes one click run two.
  if (!holder) holder = new ActionBlockHolder(button);
  holder->block = std::move(block);
}

void callActionBlock(QAbstractButton* button) {
  if (ActionBlockHolder* holder = holderOf(button); holder && holder->block) holder->block();
}
