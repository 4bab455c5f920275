#pragma once
// A row of page dots, the current one in its own colour. It shows the page;
// it takes no touches, so it can never disagree with the page shown.

#include <QColor>
#include <QWidget>

namespace halvery {

class PageControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDotSize = 7;
  static constexpr int kDotSpacing = 9;

  explicit PageControl(QWidget* parent = nullptr);

  int numberOfPages() const { return m_pages; }
  void setNumberOfPages(int pages);
  int currentPage() const { return m_current; }
  // Kept within the pages.
  void setCurrentPage(int page);
  void setPageIndicatorTintColor(const QColor& colour);
  void setCurrentPageIndicatorTintColor(const QColor& colour);
  QColor pageIndicatorTintColor() const { return m_dotColour; }
  QColor currentPageIndicatorTintColor() const { return m_currentColour; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_pages = 0;
  int m_current = 0;
  QColor m_dotColour = QColor(255, 255, 255, 128);
  QColor m_currentColour = Qt::white;
};

}  // namespace halvery
