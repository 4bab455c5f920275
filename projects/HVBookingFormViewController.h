#pragma once
// What the hire and post forms share: the screen without a home menu over the
// map background, its title and back button, the form fields and the
// description view with its placeholder, the keyboard bar with its chains of
// inputs, the one date picker of the due-date and expiry fields, the budget's
// "$", the card fields and their token, and the keyboard's insets.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "app/HVViewController.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/TextView.h"
#include "projects/HVBookingFormLogic.h"

class QLabel;
class QPushButton;

namespace halvery {
class CardPaymentClient;
class DateFormatter;
class DatePicker;
class FormNavigator;
class FormTextField;
class KeyboardToolbar;
class ScrollView;
struct KeyboardNotification;
}  // namespace halvery

class HVBookingFormViewController : public HVViewController,
                                    public halvery::TextFieldDelegate,
                                    public halvery::TextViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kSlideMs = 500;
  static constexpr int kHeaderHeight = 64;

  explicit HVBookingFormViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVBookingFormViewController() override;

  // The forms have no home menu.
  void layoutHomeMenu() override {}
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // --- keyboard bar ---
  void previousPressed();
  void nextPressed();
  void donePressed();
  // Ends editing and gives the form's scroll views their whole height back.
  void firstResponderResign();

  virtual void backPressed() = 0;

  // --- state ---
  // The card fields are in use: the signed-in user has no card on file. Set
  // each time the form is shown, never cleared.
  bool shouldShowCCFields() const { return m_shouldShowCCFields; }
  std::optional<QDateTime> dueDate() const { return m_dueDate; }
  std::optional<QDateTime> expiryDate() const { return m_expiryDate; }
  QWidget* firstResponder() const { return m_firstResponder; }

  // --- views ---
  QLabel* titleLabel() const { return m_titleLabel; }
  QPushButton* backButton() const { return m_backButton; }
  halvery::KeyboardToolbar* keyboardToolbar() const;
  halvery::DatePicker* datePicker() const { return m_datePicker; }
  halvery::FormTextField* dueDateField() const { return m_dueDateField; }
  halvery::FormTextField* cardNumberField() const { return m_cardNumberField; }
  halvery::FormTextField* cvcField() const { return m_cvcField; }
  halvery::FormTextField* expiryDateField() const { return m_expiryDateField; }

  // TextFieldDelegate
  void textFieldDidBeginEditing(halvery::TextField* field) override;
  void textFieldDidEndEditing(halvery::TextField* field) override;
  bool textFieldShouldChangeCharacters(halvery::TextField* field, int start, int length,
                                       const QString& replacement) override;
  bool textFieldShouldReturn(halvery::TextField* field) override;
  // TextViewDelegate
  void textViewDidBeginEditing(halvery::TextView* view) override;
  void textViewDidEndEditing(halvery::TextView* view) override;

 protected:
  // --- building (from the subclass's viewDidLoad, after this one's) ---
  halvery::FormTextField* makeField(QWidget* container, const QString& placeholder, const QRect& frame);
  // A description view that shows `placeholder` in light grey while empty.
  halvery::TextView* makeDescriptionView(QWidget* container, const QString& placeholder, const QRect& frame);
  QPushButton* makeButton(QWidget* container, const QString& title, const QRect& frame);
  // A box of white at alpha 0.3 with a thin white border holding a label of
  // wrapped text (the charge notice); answers the label.
  QLabel* makeNotice(QWidget* container, const QRect& frame);
  // The due-date field: its text comes from the date picker.
  halvery::FormTextField* makeDueDateField(QWidget* container, const QString& placeholder,
                                           const QRect& frame);
  // The budget field: digits only, and "$" before them while edited.
  void makeBudgetField(halvery::FormTextField* field);
  // Card number, CVC and expiry: the number on one row, the other two below it.
  void makeCardFields(QWidget* container, int top);
  // The chains that "Previous" and "Next" walk, one per step of the form.
  void setInputChains(const QList<QList<QWidget*>>& chains);
  // Moves `view` to `x` (other frame values kept) in half a second.
  void slideView(QWidget* view, int x, std::function<void()> done = {});

  // --- the keyboard ---
  // The scroll views that hold the inputs; `keyboardHeight` is the keyboard's
  // (with its bar) as it covers the window. Answers the bottom inset to give.
  virtual QList<halvery::ScrollView*> formScrollViews() const = 0;
  virtual int bottomInsetForKeyboard(halvery::ScrollView* scrollView, int keyboardHeight) const;

  // --- dates ---
  // The date picked for the date field being edited; nothing for other inputs.
  void selectDate(const QDateTime& date);

  // --- card ---
  projects::CardFields cardFields() const;
  // Asks the card service for a token for the typed card.
  void getCardToken(std::function<void(const halvery::CardTokenResult& result)> completion);

  // Text views whose placeholder is their text while empty.
  bool isShowingPlaceholder(const halvery::TextView* view) const;
  QString descriptionText(const halvery::TextView* view) const;

  void setTitleText(const QString& title);

 private:
  void keyboardWillShow(const halvery::KeyboardNotification& notification);
  bool isDateField(const QWidget* field) const;

  bool m_shouldShowCCFields = false;
  std::optional<QDateTime> m_dueDate;
  std::optional<QDateTime> m_expiryDate;
  QPointer<QWidget> m_firstResponder;
  QList<halvery::FormTextField*> m_budgetFields;
  QHash<const halvery::TextView*, QString> m_placeholders;

  QLabel* m_titleLabel = nullptr;
  QPushButton* m_backButton = nullptr;
  halvery::FormNavigator* m_navigator = nullptr;
  halvery::DatePicker* m_datePicker = nullptr;
  halvery::FormTextField* m_dueDateField = nullptr;
  halvery::FormTextField* m_cardNumberField = nullptr;
  halvery::FormTextField* m_cvcField = nullptr;
  halvery::FormTextField* m_expiryDateField = nullptr;
  std::unique_ptr<halvery::DateFormatter> m_formatter;
  std::unique_ptr<halvery::CardPaymentClient> m_cardClient;
};
