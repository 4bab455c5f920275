#pragma once
// A horizontally scrolling strip of text tabs with a selection arrow under
// the chosen one. A touch on another tab chooses it and tells the delegate;
// when its owner lets it follow the strip's scrolling, the strip comes to
// rest with a tab at its left edge.

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "platform/system/WeakDelegate.h"

class QLabel;
class QPushButton;

namespace halvery {
class ImageView;
class ScrollView;
}  // namespace halvery

class HVSubcategoryPickerDelegate {
 public:
  virtual void tabPickedAtIndex(int index, const QString& title) = 0;

 protected:
  ~HVSubcategoryPickerDelegate() = default;
};

class HVSubcategoryPicker : public QWidget {
  Q_OBJECT

 public:
  struct TabInfo {
    QLabel* label = nullptr;
    halvery::ImageView* indicator = nullptr;
    int index = 0;
  };

  static constexpr int kSnapDelayMs = 300;

  HVSubcategoryPicker(const QRect& frame, const QStringList& titles, int selectedTab,
                      QWidget* parent = nullptr);
  ~HVSubcategoryPicker() override;

  // Held weakly; an owner that is not a QObject clears it before it goes.
  void setDelegate(HVSubcategoryPickerDelegate* delegate) { m_delegate.set(delegate); }
  HVSubcategoryPickerDelegate* delegate() const { return m_delegate.get(); }

  // Builds the strip anew; a selected index outside the titles selects nothing.
  void setTabs(const QStringList& titles, int selectedTab);
  void tabButtonPressed(QPushButton* button);
  void tabSelectedAtIndex(int index);
  // Scrolls the strip, animated, so that the tab nearest its left edge starts there.
  void handleScroll(halvery::ScrollView* scrollView);

  // The strip's scrolling moments; they act only once the owner lets the
  // picker follow the strip (followStripScrolling, kept across setTabs).
  void scrollViewWillBeginDecelerating(halvery::ScrollView* scrollView);
  void scrollViewDidEndDragging(halvery::ScrollView* scrollView, bool willDecelerate);
  void followStripScrolling();

  halvery::ScrollView* backgroundScrollView() const { return m_backgroundScrollView; }
  const QList<TabInfo>& tabs() const { return m_tabs; }
  const std::optional<TabInfo>& selectedTabInfo() const { return m_selectedTabInfo; }
  // -1 while no tab is selected.
  int selectedTabIndex() const { return m_selectedTabInfo ? m_selectedTabInfo->index : -1; }
  int selectedIndex() const { return m_selectedIndex; }
  QList<QPushButton*> tabButtons() const { return m_buttons; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void styleTab(const TabInfo& tab, bool selected);
  void connectStrip();

  halvery::ScrollView* m_backgroundScrollView = nullptr;
  QList<TabInfo> m_tabs;
  QList<QPushButton*> m_buttons;
  std::optional<TabInfo> m_selectedTabInfo;
  int m_selectedIndex = 0;
  bool m_followsScrolling = false;
  halvery::WeakDelegate<HVSubcategoryPickerDelegate> m_delegate;
};
