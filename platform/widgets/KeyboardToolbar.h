#pragma once
// The bar a form puts above the keyboard as its inputs' accessory: "Previous",
// "Next", a flexible space and "Done". Its items never take the focus, so the
// input being edited keeps the keyboard while one is touched.

#include <QWidget>

class QPushButton;

namespace halvery {

class KeyboardToolbar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 40;

  explicit KeyboardToolbar(QWidget* parent = nullptr);

  QPushButton* previousItem() const { return m_previous; }
  QPushButton* nextItem() const { return m_next; }
  QPushButton* doneItem() const { return m_done; }

 signals:
  void previousPressed();
  void nextPressed();
  void donePressed();

 private:
  QPushButton* m_previous = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_done = nullptr;
};

}  // namespace halvery
