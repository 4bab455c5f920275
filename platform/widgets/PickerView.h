#pragma once
// A one-column picker in the phone's manner: a wheel of rows with the chosen
// row in the middle band. It is turned by dragging or the mouse wheel and
// comes to rest on a whole row, or a touched row turns to the middle. The
// rows are read from the data source each time the picker draws.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace halvery {

struct PickerRowTitle {
  QString text;
  QFont font;
  QColor colour;
};

class PickerView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 32;
  static constexpr int kTurnMs = 250;

  explicit PickerView(QWidget* parent = nullptr);
  ~PickerView() override;

  std::function<int()> numberOfRows;
  std::function<PickerRowTitle(int row)> titleForRow;
  // After the wheel comes to rest on another row.
  std::function<void(int row)> didSelectRow;
  // A touch on the row already in the middle reports it as well, so that the
  // first row can be chosen without turning away from it and back.
  bool reportsTouchOnSelectedRow = false;

  int selectedRow() const { return m_selected; }
  // The row drawn in the middle band now (between two rows while turning).
  double position() const { return m_position; }
  // Turns the wheel to the row without telling the data source.
  void selectRow(int row, bool animated);
  // Asks the data source again (the chosen row is kept within the new count).
  void reloadAllComponents();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int rowCount() const;
  void turnTo(int row, bool animated, bool report);
  void stopTurning();
  void setPosition(double position);

  // The wheel's position in rows: the row drawn in the middle band.
  double m_position = 0.0;
  int m_selected = 0;
  bool m_pressed = false;
  bool m_dragging = false;
  double m_pressY = 0.0;
  double m_pressPosition = 0.0;
  double m_wheelRemainder = 0.0;
  // Counts turns, so a turn that its own report overtook ends there.
  quint64 m_turns = 0;
  QVariantAnimation* m_animation = nullptr;
};

// A picker that takes the keys' place while a field chosen from a list is
// edited: 320 by 216 on the keyboard's light grey, a child of `owner`, hidden.
struct PickerBand {
  QWidget* view = nullptr;
  PickerView* picker = nullptr;
};
PickerBand makePickerBand(QWidget* owner, const QString& accessibleName);

}  // namespace halvery
