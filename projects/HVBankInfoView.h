#pragma once
// The popup in which a talent gives the bank account that payouts go to
// before accepting a first project: account number, routing number and an
// account type picked on a wheel, a bar of Previous, Next and Done above the
// keyboard, and Continue and Cancel. It checks and sends nothing itself.

#include <QWidget>

#include "platform/widgets/TextField.h"

class QLabel;
class QPushButton;

namespace halvery {
class FormNavigator;
class ImageView;
class KeyboardToolbar;
class PickerView;
}  // namespace halvery

class HVBankInfoView : public QWidget, public halvery::TextFieldDelegate {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 500;
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 330;
  static constexpr int kBorder = 1;
  static constexpr int kPickerHeight = 216;

  // `owner` (the screen) holds the popup, centred on it, and the picker and
  // toolbar that show at its bottom while a field is edited.
  explicit HVBankInfoView(QWidget* owner);
  ~HVBankInfoView() override;

  void showPopup();
  // Fades out; once hidden the routing number, account type and account number are emptied.
  void hidePopup();
  bool isShown() const;

  // Moving through the fields: Next goes account number, routing number,
  // account type, then ends editing; Previous the other way.
  void nextPressed();
  void previousPressed();
  void donePressed();
  void pickerDidSelectRow(int row);

  // TextFieldDelegate
  void textFieldDidBeginEditing(halvery::TextField* field) override;
  bool textFieldShouldChangeCharacters(halvery::TextField* field, int start, int length,
                                       const QString& replacement) override;
  bool textFieldShouldReturn(halvery::TextField* field) override;

  QLabel* titleLabel() const { return m_titleLabel; }
  QLabel* bodyLabel() const { return m_bodyLabel; }
  halvery::TextField* accountTypeField() const { return m_accountTypeField; }
  halvery::TextField* routingNumberField() const { return m_routingNumberField; }
  halvery::TextField* accountNumberField() const { return m_accountNumberField; }
  halvery::PickerView* accountTypePicker() const { return m_accountTypePicker; }
  halvery::KeyboardToolbar* toolbar() const { return m_toolbar; }
  QPushButton* continueButton() const { return m_continueButton; }
  QPushButton* cancelButton() const { return m_cancelButton; }

 signals:
  void continuePressed();
  void cancelPressed();
  // A field began editing (the screen ends editing when its menu opens).
  void fieldBeganEditing(QWidget* field);

 private:
  halvery::TextField* makeField(const QString& placeholder, int y);
  void clearFields();
  QWidget* editingField() const;
  void endEditing();

  halvery::ImageView* m_background = nullptr;
  QLabel* m_titleLabel = nullptr;
  QLabel* m_bodyLabel = nullptr;
  halvery::TextField* m_accountNumberField = nullptr;
  halvery::TextField* m_routingNumberField = nullptr;
  halvery::TextField* m_accountTypeField = nullptr;
  QWidget* m_pickerView = nullptr;
  halvery::PickerView* m_accountTypePicker = nullptr;
  halvery::FormNavigator* m_navigator = nullptr;
  halvery::KeyboardToolbar* m_toolbar = nullptr;
  QPushButton* m_continueButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
};
