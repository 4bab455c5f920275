#pragma once
// A bar of buttons in the phone's manner (44 high, translucent): items from the
// left, a flexible space pushing the rest to the right.

#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace halvery {

class Toolbar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 44;

  explicit Toolbar(QWidget* parent = nullptr);

  // A plain button with the title; the caller connects it.
  QPushButton* addButton(const QString& title);
  void addFlexibleSpace();

 private:
  QHBoxLayout* m_layout = nullptr;
};

}  // namespace halvery
