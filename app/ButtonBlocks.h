#pragma once
// A block of code kept with a button and run when it is clicked.

#include <functional>

class QAbstractButton;

// Runs `block` when the button is clicked; replaces a block set before.
void setBlock(QAbstractButton* button, std::function<void()> block);
// Runs the button's block, when it has one.
void callActionBlock(QAbstractButton* button);
