/*
 * Declares the controller class for the account screen. Its bases are the screen interface and
 * several delegate interfaces, so callbacks from the school selector, the text fields and alerts
 * all land on one object. Widgets are kept as raw pointers, the education selector and focused
 * field as QPointer guards, and the date formatter and card client as owned unique_ptrs. The
 * public members are grouped by flow: touch handlers, paired show/hide popup methods, form reading
 * and backend writes, keyboard toolbar navigation, and read-only accessors over the widgets and
 * the pending edits.
 */
#pragma once
// The signed-in user's own account: the form of the role (talent or client)
// with the photo, the video pitch and the school, saved through the backend;
// three popups for a new password, the payout bank account and the card; and
// signing out and deleting the account.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

#include "accounts/AccountForm.h"
#include "accounts/FormViews.h"
#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "platform/system/WeakDelegate.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/FormTextField.h"

// Each type forward-declared here is used in this header only through a pointer, reference or
// smart pointer, so none of their headers has to be included.
class HVSchool;
class HVUser;
class HVWorkCategory;
class QLabel;
class QPushButton;

namespace accounts {
class ProfileMediaChooser;
class WaitWithWayOut;
}  // namespace accounts

namespace halvery {
class CardPaymentClient;
class DatePicker;
class DateFormatter;
class FormNavigator;
class KeyboardToolbar;
class PickerView;
class ScrollView;
class Storyboard;
struct KeyboardNotification;
}  // namespace halvery

// With Q_OBJECT, the QObject-derived base has to come first in this list. The other bases are
// interfaces whose overrides are marked below.
class HVAccountViewController : public HVViewController,
                                public HVAccountScreen,
                                public HVSchoolSelectorDelegate,
                                public halvery::TextFieldDelegate,
                                public halvery::AlertViewDelegate {
  Q_OBJECT

 public:
  // Equals the number of FormTextField pointer members declared below (23). Adding or removing one
  // of those members leaves this constant out of step.
  static constexpr int kFieldCount = 23;
  // Fade length of the popups in milliseconds. The popupHidden signal notes that the fade is
  // skipped when animations are instant.
  static constexpr int kPopupFadeMs = 500;
  // The messages are C++17 inline static members, so every translation unit shares one definition
  // without a separate out-of-class definition.
  static inline const QString kSavedMessage = QStringLiteral("Thanks, we have saved your updates");
  // The escape is U+2019, the right single quotation mark, used as the apostrophe.
  static inline const QString kDeleteQuestion =
      QStringLiteral("Deleting your account is permanent. Say it ain\u2019t so?");
  static inline const QString kBankSavedMessage = QStringLiteral("Successfully stored banking information");
  static inline const QString kCardSavedMessage =
      QStringLiteral("Successfully stored credit card information");

  // Static, so the screen can be registered before any instance of it exists.
  static void registerInStoryboard(halvery::Storyboard& storyboard);

  explicit HVAccountViewController(HVContext& context, QWidget* parent = nullptr);
  // The destructor is not inline because m_formatter and m_cardClient are unique_ptrs to types
  // only forward-declared here. Their deleters need the complete types wherever the destructor is
  // compiled.
  ~HVAccountViewController() override;

  // HVAccountScreen
  void setDelegate(HVAccountViewControllerDelegate* delegate) override;
  HVAccountViewControllerDelegate* delegate() const { return m_delegate.get(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // The screen has no home menu.
  void layoutHomeMenu() override {}
  void showMenuAnimated(bool animated) override;

  // Fills the screen from a user (the signed-in one, when the view loads).
  void setupWithUser(std::shared_ptr<HVUser> user);

  // --- touches ---
  void savePressed();
  void backPressed();
  void photoUploadPressed();
  void videoUploadPressed();
  void displayVideoInfo();
  void displayHourlyRateInfo();
  void changePasswordPressed();
  void changeBankInfoPressed();
  void changeCCInfoPressed();
  void changePasswordContinuePressed();
  void changeBankInfoContinuePressed();
  void changeCCInfoContinuePressed();
  // Back and Escape end the wait for the sign-out's answer, which is then dropped.
  void logoutPressed();
  void deleteAccountPressed();

  // --- popups ---
  void showChangePasswordPopup();
  void hideChangePasswordPopup();
  void showChangeBankInfoPopup();
  void hideChangeBankInfoPopup();
  void showChangeCCInfoPopup();
  void hideChangeCCInfoPopup();
  void clearBankInfo();
  void clearCCInfo();
  void datePicked(const QDateTime& date);
  // Static and takes a const widget, so it depends only on the popup passed in and not on this
  // controller's state.
  static bool isPopupVisible(const QWidget* popup);

  // --- the form and the backend ---
  accounts::AccountForm currentForm() const;
  QStringList validateFields() const;
  void updateUserAccount();
  void writeBankInfoToBackend();
  // Card entry is a two-step flow. This obtains a token through the card client, and the next
  // method takes that token as its only argument rather than the card fields.
  void getStripeToken();
  void writeCCInfoToBackendWithStripeToken(const QString& cardToken);
  void deleteUserAccount();

  // --- keyboard toolbar and fields ---
  void previousPressed();
  void nextPressed();
  void donePressed();
  void firstResponderResign();
  void keyboardDidShow(const halvery::KeyboardNotification& notification);
  void textFieldDidBeginEditing(halvery::TextField* field) override;
  void textFieldDidEndEditing(halvery::TextField* field) override;
  // start and length give the span of the field's text that replacement would overwrite; the bool
  // answer tells the field whether to accept the edit.
  bool textFieldShouldChangeCharacters(halvery::TextField* field, int start, int length,
                                       const QString& replacement) override;
  bool textFieldShouldReturn(halvery::TextField* field) override;

  // --- pickers and the school ---
  void categoryPickerDidSelectRow(int row);
  void accountTypePickerDidSelectRow(int row);
  void showSchoolSelector();
  void schoolSelectorDidSelectSchool(HVSchoolSelectorView* selector,
                                     std::shared_ptr<HVSchool> school) override;
  void schoolSelectorDidCancel(HVSchoolSelectorView* selector) override;

  // AlertViewDelegate: the saved alert and the deletion question.
  void alertViewClickedButtonAtIndex(halvery::AlertView* alertView, qint64 buttonIndex) override;

  // --- parts ---
  const std::shared_ptr<HVUser>& userProfile() const { return m_userProfile; }
  // The role lists below hold QWidget pointers rather than text fields, so they can also carry
  // non-field elements that appear for one role only.
  const QList<halvery::FormTextField*>& allFields() const { return m_allFields; }
  const QList<QWidget*>& providerFields() const { return m_providerFields; }
  const QList<QWidget*>& demanderFields() const { return m_demanderFields; }
  halvery::FormTextField* firstNameField() const { return m_firstNameField; }
  halvery::FormTextField* lastNameField() const { return m_lastNameField; }
  halvery::FormTextField* passwordField() const { return m_passwordField; }
  halvery::FormTextField* confirmPasswordField() const { return m_confirmPasswordField; }
  halvery::FormTextField* zipField() const { return m_zipField; }
  halvery::FormTextField* categoryField() const { return m_categoryField; }
  halvery::FormTextField* skillsField() const { return m_skillsField; }
  halvery::FormTextField* experienceField() const { return m_experienceField; }
  halvery::FormTextField* yearsExperienceField() const { return m_yearsExperienceField; }
  halvery::FormTextField* educationField() const { return m_educationField; }
  halvery::FormTextField* hourlyRateField() const { return m_hourlyRateField; }
  halvery::FormTextField* taglineField() const { return m_taglineField; }
  halvery::FormTextField* summaryField() const { return m_summaryField; }
  halvery::FormTextField* portfolioField() const { return m_portfolioField; }
  halvery::FormTextField* demanderCompanyField() const { return m_demanderCompanyField; }
  halvery::FormTextField* demanderCompanyDescriptionField() const {
    return m_demanderCompanyDescriptionField;
  }
  halvery::FormTextField* demanderIndustryField() const { return m_demanderIndustryField; }
  halvery::FormTextField* cvcField() const { return m_cvcField; }
  halvery::FormTextField* cardNumberField() const { return m_cardNumberField; }
  halvery::FormTextField* expiryDateField() const { return m_expiryDateField; }
  halvery::FormTextField* bankNumberField() const { return m_bankNumberField; }
  halvery::FormTextField* accountTypeField() const { return m_accountTypeField; }
  halvery::FormTextField* routingNumberField() const { return m_routingNumberField; }
  // Converts from the QPointer member, so it yields null once the focused field has been
  // destroyed.
  halvery::FormTextField* firstResponder() const { return m_firstResponder; }

  QLabel* titleLabel() const { return m_titleLabel; }
  halvery::ScrollView* userScrollView() const { return m_userScrollView; }
  QWidget* accountButtonsView() const { return m_accountButtonsView; }
  accounts::ProfilePhotoButton* photoUploadButton() const { return m_photoUploadButton; }
  QPushButton* videoUploadButton() const { return m_videoUploadButton; }
  QPushButton* changePasswordButton() const { return m_changePasswordButton; }
  QPushButton* changeBankInfoButton() const { return m_changeBankInfoButton; }
  QPushButton* changeCCInfoButton() const { return m_changeCCInfoButton; }
  QPushButton* saveInfoButton() const { return m_saveInfoButton; }
  QPushButton* logoutButton() const { return m_logoutButton; }
  QPushButton* deleteAccountButton() const { return m_deleteAccountButton; }
  QPushButton* backButton() const { return m_backButton; }
  QWidget* changePasswordView() const { return m_changePasswordView; }
  QWidget* changeBankInfoView() const { return m_changeBankInfoView; }
  QWidget* changeCCInfoView() const { return m_changeCCInfoView; }
  halvery::KeyboardToolbar* keyboardToolbar() const { return m_toolbar; }
  halvery::PickerView* categoryPicker() const { return m_categoryPicker; }
  halvery::PickerView* accountTypePicker() const { return m_accountTypePicker; }
  halvery::DatePicker* datePicker() const { return m_datePicker; }
  // Returns the QPointer's target, which is null after the selector widget is deleted.
  QWidget* educationSelector() const { return m_educationSelector; }
  accounts::ProfileMediaChooser* mediaChooser() const { return m_mediaChooser; }

  const std::shared_ptr<HVWorkCategory>& selectedCategory() const { return m_selectedCategory; }
  const std::shared_ptr<HVSchool>& selectedSchool() const { return m_selectedSchool; }
  const QList<std::shared_ptr<HVWorkCategory>>& categories() const { return m_categories; }
  // nullopt means no new password is pending, which is kept distinct from an empty string the user
  // might have entered.
  const std::optional<QString>& newPassword() const { return m_newPassword; }
  const std::optional<QDateTime>& cardExpiryDate() const { return m_cardExpiryDate; }
  const QByteArray& imageData() const { return m_imageData; }
  const QByteArray& videoData() const { return m_videoData; }
  void setImageData(const QByteArray& jpeg, const QImage& shown);
  // QByteArray is implicitly shared, so this assignment shares the caller's data until either copy
  // is modified.
  void setVideoData(const QByteArray& data) { m_videoData = data; }

 signals:
  // A popup has finished fading out (at once when animations are instant).
  void popupHidden(QWidget* popup);

 private:
  // Building.
  void buildForm();
  void buildAccountButtons();
  // Returns the popup container and writes its continue button through the out-pointer, so the
  // caller can store it in one of the m_change*ContinueButton members.
  QWidget* buildPopup(const QString& title, int fieldCount, QPushButton** continueButton);
  void buildPopups();
  void buildPickers();
  void styleFields();
  // Creates a text field inside container; tag is an integer identifier the caller assigns.
  halvery::FormTextField* makeField(QWidget* container, int tag, const QString& placeholder);
  // Places the role's elements one below another and the buttons under them.
  void layOutForm(bool provider);

  // Fields.
  void resetScrollInset();

  void showPopup(QWidget* popup);
  // emptied defaults to an empty std::function, so callers with nothing to run after the popup is
  // hidden can leave it out.
  void hidePopup(QWidget* popup, std::function<void()> emptied = {});
  void saveSucceeded(const std::shared_ptr<HVUser>& saved);
  halvery::CardPaymentClient* cardClient();

  // The delegate is held through WeakDelegate rather than owned; delegate() reads it back with
  // get().
  halvery::WeakDelegate<HVAccountViewControllerDelegate> m_delegate;
  std::shared_ptr<HVUser> m_userProfile;
  bool m_provider = false;

  QLabel* m_titleLabel = nullptr;
  QPushButton* m_backButton = nullptr;
  halvery::ScrollView* m_userScrollView = nullptr;
  QWidget* m_formView = nullptr;
  accounts::ProfilePhotoButton* m_photoUploadButton = nullptr;
  QPushButton* m_videoUploadButton = nullptr;
  QPushButton* m_videoInfoButton = nullptr;
  QPushButton* m_hourlyRateInfoButton = nullptr;

  QWidget* m_accountButtonsView = nullptr;
  QPushButton* m_changePasswordButton = nullptr;
  QPushButton* m_changeBankInfoButton = nullptr;
  QPushButton* m_changeCCInfoButton = nullptr;
  QPushButton* m_saveInfoButton = nullptr;
  QPushButton* m_logoutButton = nullptr;
  QPushButton* m_deleteAccountButton = nullptr;

  QWidget* m_changePasswordView = nullptr;
  QWidget* m_changeBankInfoView = nullptr;
  QWidget* m_changeCCInfoView = nullptr;
  QPushButton* m_changePasswordContinueButton = nullptr;
  QPushButton* m_changeBankInfoContinueButton = nullptr;
  QPushButton* m_changeCCInfoContinueButton = nullptr;

  halvery::FormNavigator* m_navigator = nullptr;
  halvery::KeyboardToolbar* m_toolbar = nullptr;
  QWidget* m_categoryPickerView = nullptr;
  halvery::PickerView* m_categoryPicker = nullptr;
  QWidget* m_accountTypePickerView = nullptr;
  halvery::PickerView* m_accountTypePicker = nullptr;
  halvery::DatePicker* m_datePicker = nullptr;
  // Owned by the controller and destroyed with it, unlike the widget pointers around it.
  std::unique_ptr<halvery::DateFormatter> m_formatter;
  // A QPointer, so it resets to null if the selector widget is destroyed elsewhere, and stale
  // access is avoided.
  QPointer<QWidget> m_educationSelector;
  accounts::ProfileMediaChooser* m_mediaChooser = nullptr;
  // Raw pointer to the wait overlay that logoutPressed's comment describes as endable with Back or
  // Escape.
  accounts::WaitWithWayOut* m_wait = nullptr;
  // Owned client used for card tokenization; cardClient() hands out a raw pointer to it.
  std::unique_ptr<halvery::CardPaymentClient> m_cardClient;

  halvery::FormTextField* m_firstNameField = nullptr;
  halvery::FormTextField* m_lastNameField = nullptr;
  halvery::FormTextField* m_passwordField = nullptr;
  halvery::FormTextField* m_confirmPasswordField = nullptr;
  halvery::FormTextField* m_zipField = nullptr;
  halvery::FormTextField* m_categoryField = nullptr;
  halvery::FormTextField* m_skillsField = nullptr;
  halvery::FormTextField* m_experienceField = nullptr;
  halvery::FormTextField* m_yearsExperienceField = nullptr;
  halvery::FormTextField* m_educationField = nullptr;
  halvery::FormTextField* m_hourlyRateField = nullptr;
  halvery::FormTextField* m_taglineField = nullptr;
  halvery::FormTextField* m_summaryField = nullptr;
  halvery::FormTextField* m_portfolioField = nullptr;
  halvery::FormTextField* m_demanderCompanyField = nullptr;
  halvery::FormTextField* m_demanderCompanyDescriptionField = nullptr;
  halvery::FormTextField* m_demanderIndustryField = nullptr;
  halvery::FormTextField* m_cvcField = nullptr;
  halvery::FormTextField* m_cardNumberField = nullptr;
  halvery::FormTextField* m_expiryDateField = nullptr;
  halvery::FormTextField* m_bankNumberField = nullptr;
  halvery::FormTextField* m_accountTypeField = nullptr;
  halvery::FormTextField* m_routingNumberField = nullptr;
  // The FormTextField pointers in one ordered list, which kFieldCount is sized to match.
  QList<halvery::FormTextField*> m_allFields;
  QList<QWidget*> m_providerFields;
  QList<QWidget*> m_demanderFields;
  // A QPointer, so a field destroyed while focused leaves this null rather than dangling.
  QPointer<halvery::FormTextField> m_firstResponder;

  // Shared ownership with whatever supplied the category, so the selection stays valid even if the
  // categories list is replaced.
  std::shared_ptr<HVWorkCategory> m_selectedCategory;
  std::shared_ptr<HVSchool> m_selectedSchool;
  QList<std::shared_ptr<HVWorkCategory>> m_categories;
  std::optional<QString> m_newPassword;
  // nullopt until an expiry date is chosen; datePicked receives candidate dates as QDateTime.
  std::optional<QDateTime> m_cardExpiryDate;
  // Encoded image bytes kept apart from the displayed QImage passed to setImageData. It stays
  // empty when no new photo has been chosen.
  QByteArray m_imageData;
  QByteArray m_videoData;
};
