#pragma once
// A check shared by the screens' tests: a text to read scrolls as on a phone.

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace halvery_test {

// No desktop bar takes the text's width, and the text still moves (a wheel turn stands in for a drag).
inline ::testing::AssertionResult scrollsLikeAPhone(QTextEdit* text) {
  const int fullWidth = text->width() - 2 * text->frameWidth();
  if (text->viewport()->width() != fullWidth)
    return ::testing::AssertionFailure()
           << "the text is " << text->viewport()->width() << " wide, not " << fullWidth;
  if (text->verticalScrollBar()->maximum() <= 0) return ::testing::AssertionFailure() << "nothing to scroll";
  QWheelEvent wheel(QPointF(50, 50), text->viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, -120},
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(text->viewport(), &wheel);
  if (text->verticalScrollBar()->value() <= 0)
    return ::testing::AssertionFailure() << "a turn did not move it";
  return ::testing::AssertionSuccess();
}

}  // namespace halvery_test
