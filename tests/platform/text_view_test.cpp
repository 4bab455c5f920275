/*
 * Exercises the multi-line text view on its own: its fitted height for one, two and wrapped lines
 * at a fixed width, and its editing lifecycle as reported to a delegate and to the window's
 * keyboard. A recording delegate collects each callback as a string, so the whole order of begin,
 * change and end can be compared in one check. Instant animations let the keyboard's show signal
 * be counted right after the view takes focus.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "common/TestSupport.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/TextView.h"

using halvery::TextView;

namespace {

// Records each delegate callback in order; a change entry carries the view's text at that moment,
// which shows which edits were reported.
struct Journal : halvery::TextViewDelegate {
  void textViewDidBeginEditing(TextView*) override { entries << "begin"; }
  void textViewDidEndEditing(TextView*) override { entries << "end"; }
  void textViewDidChange(TextView* view) override { entries << "change:" + view->text(); }
  QStringList entries;
};

TEST(TextView, FitsItsTextInHeightAtAGivenWidth) {
  TextView view;
  view.setFont(halvery::appFont(0, 14));
  const int oneLine = view.sizeThatFits(QStringLiteral("Hello"), 290).height();
  const int twoLines = view.sizeThatFits(QStringLiteral("Hello\rthere"), 290).height();
  // Four hundred 'w' characters with a single space at index 5 cannot fit 290 points, so the text
  // must wrap onto several lines.
  const int wrapped = view.sizeThatFits(QString(400, QLatin1Char('w')).replace(5, 1, " "), 290).height();
  EXPECT_GT(oneLine, 2 * TextView::kTextInset);
  EXPECT_LT(oneLine, 40);
  EXPECT_GT(twoLines, oneLine);
  EXPECT_GT(wrapped, twoLines);
  EXPECT_EQ(view.sizeThatFits(290).width(), 290);
}

// The expected journal has no "change:by code" entry, so text set from code is not reported as a
// change; giving focus to the field ends the view's editing and adds "end".
TEST(TextView, EditingIsToldToTheDelegateAndTheKeyboardAndOneInputEditsAtATime) {
  halvery::Animations::setInstant(true);
  QWidget window;
  window.resize(320, 568);
  auto* view = new TextView(&window);
  auto* field = new halvery::TextField(&window);
  Journal journal;
  view->setDelegate(&journal);
  window.show();
  QSignalSpy shown(halvery::Keyboard::of(&window), &halvery::Keyboard::willShow);

  view->becomeFirstResponder();
  EXPECT_TRUE(view->isEditing());
  EXPECT_EQ(shown.count(), 1);
  QTest::keyClicks(view, "hi");
  view->setText(QStringLiteral("by code"));  // no change of the person's
  field->becomeFirstResponder();
  EXPECT_FALSE(view->isEditing());
  EXPECT_EQ(journal.entries, (QStringList{"begin", "change:h", "change:hi", "end"}));

  // A read-only view never edits.
  view->setEditable(false);
  view->becomeFirstResponder();
  EXPECT_FALSE(view->isEditing());
}

}  // namespace
