#pragma once
// A check shared by the screens' tests: a text to read scrolls as on a phone.

#include <QCoreApplication>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "common/TestSupport.h"

namespace halvery_test {

// No desktop bar takes the text's width, the text still moves (a wheel turn
// stands in for a flick), and a drag moves it on without selecting any of it.
inline ::testing::AssertionResult scrollsLikeAPhone(QTextEdit* text) {
  const int fullWidth = text->width() - 2 * text->frameWidth();
  if (text->viewport()->width() != fullWidth)
    return ::testing::AssertionFailure()
           << "the text is " << text->viewport()->width() << " wide, not " << fullWidth;
  if (text->verticalScrollBar()->maximum() <= 0) return ::testing::AssertionFailure() << "nothing to scroll";
  QWheelEvent wheel(QPointF(50, 50), text->viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, -120},
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(text->viewport(), &wheel);
  const int turned = text->verticalScrollBar()->value();
  if (turned <= 0) return ::testing::AssertionFailure() << "a turn did not move it";

  // A drag up by 60 points in small steps, started on the words.
  QWidget* viewport = text->viewport();
  const QPoint start(viewport->width() / 2, viewport->height() - 20);
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  for (int step = 1; step <= 6; ++step) QTest::mouseMove(viewport, start - QPoint(0, 10 * step));
  const bool moved = waitUntil([&] { return text->verticalScrollBar()->value() > turned; }, 5000);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(0, 60));
  waitUntil([&] { return QScroller::scroller(viewport)->state() == QScroller::Inactive; }, 5000);
  if (!moved) return ::testing::AssertionFailure() << "a drag did not move it";
  if (text->textCursor().hasSelection())
    return ::testing::AssertionFailure()
           << "a drag selected \"" << text->textCursor().selectedText().toStdString() << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace halvery_test
