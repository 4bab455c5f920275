#pragma once
// The thin bar a phone's list shows at its right edge while it moves: where
// the shown part lies in the whole. It goes once the list has rested a moment.

#include <QWidget>

class QAbstractScrollArea;
class QTimer;

namespace halvery {

class ScrollIndicator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 3;
  static constexpr int kMinimumLength = 24;
  // Shown this long after the last move.
  static constexpr int kRestMs = 600;

  explicit ScrollIndicator(QWidget* parent);

  // Shows the bar along the right edge of `area` (parent coordinates) for a
  // view of `viewLength` at `offset` in content of `contentLength`; content
  // that fits the view shows none.
  void flash(const QRect& area, double offset, int viewLength, int contentLength);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer* m_rest;
};

// A scroll area that shows the thin bar while it moves in place of a desktop
// scroll bar. What moves it stays as it is: an input of a few lines still
// follows its caret, and the wheel still scrolls.
void showPhoneScrollIndicator(QAbstractScrollArea* area);

// A read-only scroll area (a text to read) scrolled as a phone does: no desktop
// scroll bar, a drag or a flick moves it (the wheel still does) and selects no
// text, and the thin bar shows while it moves. Call it once the text is read-only.
void scrollLikeAPhone(QAbstractScrollArea* area);

}  // namespace halvery
