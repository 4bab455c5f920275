#pragma once
// A two-thumb range slider: the person drags either thumb along the track and
// the delegate hears the two positions as fractions of the travel, from 0 at
// the left end towards 1 at the right end.

#include <QWidget>

#include "platform/system/WeakDelegate.h"

class RangeSelector;

class RangeSelectorDelegate {
 public:
  virtual void rangeSelectorSelectedUpperValue(RangeSelector* selector, float upperValue,
                                               float lowerValue) = 0;

 protected:
  ~RangeSelectorDelegate() = default;
};

class RangeSelector : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThumbSize = 40;
  // The thumbs never come closer than this to each other's centre.
  static constexpr int kThumbGap = 2;

  explicit RangeSelector(const QRect& frame, QWidget* parent = nullptr);
  ~RangeSelector() override;

  // Held weakly; an owner that is not a QObject clears it before it goes.
  void setDelegate(RangeSelectorDelegate* delegate) { m_delegate.set(delegate); }
  RangeSelectorDelegate* delegate() const { return m_delegate.get(); }

  // Touches, in the selector's coordinates.
  void touchesBegan(QPoint point);
  void touchesMoved(QPoint point);
  void touchesEnded();
  void touchesCancelled();
  // Moves the selected thumb to the point and reports.
  void handleTouch(QPoint point);

  QWidget* leftTab() const { return m_leftTab; }
  QWidget* rightTab() const { return m_rightTab; }
  QWidget* backgroundView() const { return m_backgroundView; }
  QWidget* selectedTab() const { return m_selectedTab; }
  float totalRange() const { return m_totalRange; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* m_leftTab = nullptr;
  QWidget* m_rightTab = nullptr;
  QWidget* m_backgroundView = nullptr;
  QWidget* m_selectedTab = nullptr;
  float m_totalRange = 0.0f;
  halvery::WeakDelegate<RangeSelectorDelegate> m_delegate;
};
