/*
 * Declares one controller that holds every panel of the screen (sign-in, sign-up step one, the
 * client's step two, the talent's steps two and three), the LinkedIn role overlay and a keyboard
 * toolbar, and moves between the panels with flip, whose FlipTarget sets the panel and, where
 * given, the title, pager and page. Typed values leave the fields through currentForm for the
 * checks and the requests. Each request the LinkedIn code sends goes through the network handler,
 * with its completion wrapped by m_wait->begin. The LinkedIn flows first get a token from
 * m_linkedInClient, with m_linkedInFlow recording which flow asked, and then ask the backend
 * whether that member is registered. A signed-in result goes to the login model before
 * tellDelegateFinishedLogin tells the opener; most panels, buttons and fields also have public
 * accessors.
 */
#pragma once
// The screen on which a visitor signs in or makes an account, by e-mail and
// password or through LinkedIn: the sign-in panel and the sign-up steps flip
// inside it. A successful sign-in goes to the session, and the screen that
// opened this one is told; it decides what follows.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

#include "accounts/FormViews.h"
#include "accounts/SignupForm.h"
#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "app/requests/HVAccountRequests.h"
#include "platform/networking/OAuth2Client.h"
#include "platform/system/WeakDelegate.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/FormTextField.h"

class HVSchool;
class HVWorkCategory;
class QLabel;
class QPushButton;

namespace accounts {
class ProfileMediaChooser;
class WaitWithWayOut;
}  // namespace accounts

namespace halvery {
class FormNavigator;
class ScrollView;
class PageControl;
class PickerView;
class Storyboard;
struct KeyboardNotification;
struct Settings;
}  // namespace halvery

// The controller is its own delegate for text fields, the school selector and the welcome alert,
// and the opener reaches it through the HVLoginScreen interface.
class LoginViewController : public HVViewController,
                            public HVLoginScreen,
                            public HVSchoolSelectorDelegate,
                            public halvery::TextFieldDelegate,
                            public halvery::AlertViewDelegate {
  Q_OBJECT

 public:
  // The step marker, kept as the back button's tag.
  enum Step { SignIn = 0, StepOne = 1, StepTwo = 2, StepThree = 3 };

  static constexpr int kFlipDurationMs = 800;
  // The LinkedIn role overlay fades in and out over this many milliseconds in
  // showLinkedInSignupOptions and hideLinkedInSignupOptions.
  static constexpr int kOptionsFadeMs = 500;
  // Equals the count of field pointers declared below: six client fields, twelve talent fields,
  // three sign-up account fields and two sign-in fields, so 6 + 12 + 3 + 2 = 23.
  static constexpr int kFieldCount = 23;
  // What a complete-with-LinkedIn button takes at the top of its form: its 40 points and a gap.
  static constexpr int kLinkedInRoom = 45;

  static void registerInStoryboard(halvery::Storyboard& storyboard);
  // The LinkedIn client's application from the build settings.
  static halvery::OAuth2Client::Application linkedInApplication(const halvery::Settings& settings);

  explicit LoginViewController(HVContext& context, QWidget* parent = nullptr);
  ~LoginViewController() override;

  // HVLoginScreen
  void setDelegate(LoginViewControllerDelegate* delegate) override;
  LoginViewControllerDelegate* delegate() const { return m_delegate.get(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // The screen has no home menu.
  void layoutHomeMenu() override {}

  // --- touches ---
  void loginPressed();
  void signupPressed();
  void backPressed();
  void lookingToHirePressed();
  void lookingToWorkPressed();
  void demanderCompleteProfilePressed();
  void providerContinuePressed();
  void providerCompleteProfilePressed();
  // Starts the sign-in flow: a LinkedIn token, then a backend check that either signs a registered
  // member in or offers the role overlay to a new one.
  void signInWithLinkedInPressed();
  // Starts the completing flow from a client or talent form: the token's profile fills the form,
  // unless the LinkedIn member is already registered, in which case an alert shows and nothing is
  // stored.
  void completeWithLinkedInPressed();
  // By the touched button's tag: 1 client, 2 talent, else only closes.
  void linkedInSignupOptionPressed(int tag);
  void photoPressed();
  void videoPressed();
  void displayVideoInfo();
  void displayHourlyRateInfo();

  // --- keyboard toolbar ---
  void previousPressed();
  void nextPressed();
  void donePressed();
  void firstResponderResign();
  void keyboardDidShow(const halvery::KeyboardNotification& notification);
  void keyboardDidHide(const halvery::KeyboardNotification& notification);

  // TextFieldDelegate: every field of the form.
  void textFieldDidBeginEditing(halvery::TextField* field) override;
  void textFieldDidEndEditing(halvery::TextField* field) override;
  // Answered by the field's input rule.
  bool textFieldShouldChangeCharacters(halvery::TextField* field, int start, int length,
                                       const QString& replacement) override;
  bool textFieldShouldReturn(halvery::TextField* field) override;

  // --- steps ---
  void login();
  QStringList validateLogin() const;
  // A sign-in, sign-up or LinkedIn check is waiting for its answer; Back and Escape end the wait.
  bool waiting() const;
  void completedSignupStepOne();
  void completedSignupStepTwoDemander();
  void completedSignupStepTwoProvider();
  void completedSignupStepThreeProvider();
  void backToSignupStepOne();
  void backToSignupStepTwoProvider();
  void backToLogin();
  void signup();
  void clearAllFields();
  // The form as typed and chosen, for the checks and the requests.
  accounts::SignupForm currentForm() const;

  // --- industry and school ---
  void industryPickerDidSelectRow(int row);
  void showSchoolSelector();
  // HVSchoolSelectorDelegate
  void schoolSelectorDidSelectSchool(HVSchoolSelectorView* selector,
                                     std::shared_ptr<HVSchool> school) override;
  void schoolSelectorDidCancel(HVSchoolSelectorView* selector) override;

  // --- LinkedIn ---
  void linkedInUserWantsToBeProvider(bool provider);
  // Stores the profile and writes only the values accounts::linkedInFormFill returns, so fields it
  // leaves out keep what was typed; the completing flow passes false for overrideStepOneFields,
  // and the role overlay passes true.
  void fillFieldsWithLinkedInInfo(const HVLinkedInProfile& info, bool overrideStepOneFields);
  void showLinkedInSignupOptions();
  void hideLinkedInSignupOptions();
  // Shows both complete-with-LinkedIn buttons and moves the forms back down by kLinkedInRoom only
  // if they were shifted up, so two calls in a row shift once.
  void showCompleteWithLinkedInButtons();
  void hideCompleteWithLinkedInButtons();
  // Sends the LinkedIn sign-up with the stored token and profile identifier, each empty when
  // unset, and takes the role from m_linkedInWantsToBeProvider rather than m_wantsToBeProvider.
  void signUpWithLinkedIn();

  // AlertViewDelegate: the welcome alert.
  void alertViewClickedButtonAtIndex(halvery::AlertView* alertView, qint64 buttonIndex) override;

  // --- parts ---
  int step() const;
  QLabel* titleLabel() const { return m_titleLabel; }
  halvery::PageControl* pager() const { return m_pager; }
  QPushButton* backButton() const { return m_backButton; }
  QWidget* flipView() const { return m_flipView; }
  QWidget* currentPanel() const { return m_currentPanel; }
  QWidget* loginView() const { return m_loginView; }
  QWidget* loginFieldsView() const { return m_loginFieldsView; }
  QRect originalLoginFieldsRect() const { return m_originalLoginFieldsRect; }
  QWidget* signupStepOneView() const { return m_signupStepOneView; }
  QWidget* demanderStepTwoView() const { return m_demanderStepTwoView; }
  QWidget* providerStepTwoView() const { return m_providerStepTwoView; }
  QWidget* providerStepThreeView() const { return m_providerStepThreeView; }
  halvery::ScrollView* demanderScrollView() const { return m_demanderScrollView; }
  halvery::ScrollView* providerStepTwoScrollView() const { return m_providerStepTwoScrollView; }
  halvery::ScrollView* providerStepThreeScrollView() const { return m_providerStepThreeScrollView; }
  QWidget* linkedInSignupOptionsView() const { return m_linkedInSignupOptionsView; }
  QPushButton* loginButton() const { return m_loginButton; }
  QPushButton* signupButton() const { return m_signupButton; }
  QPushButton* linkedInLoginButton() const { return m_linkedInLoginButton; }
  accounts::ProfilePhotoButton* photoUploadButton() const { return m_photoUploadButton; }
  QPushButton* videoUploadButton() const { return m_videoUploadButton; }
  QPushButton* lookingToHireButton() const { return m_lookingToHireButton; }
  QPushButton* lookingToWorkButton() const { return m_lookingToWorkButton; }
  QPushButton* demanderCompleteWithLinkedInButton() const { return m_demanderCompleteWithLinkedInButton; }
  QPushButton* demanderCompleteProfileButton() const { return m_demanderCompleteProfileButton; }
  QPushButton* providerContinueButton() const { return m_providerContinueButton; }
  QPushButton* providerCompleteWithLinkedInButton() const { return m_providerCompleteWithLinkedInButton; }
  QPushButton* providerCompleteProfileButton() const { return m_providerCompleteProfileButton; }
  QPushButton* linkedInHireButton() const { return m_linkedInHireButton; }
  QPushButton* linkedInWorkButton() const { return m_linkedInWorkButton; }
  QWidget* keyboardToolbar() const { return m_toolbar; }
  halvery::PickerView* industryPicker() const { return m_industryPicker; }
  // The industry picker's band, the input view of both industry fields.
  QWidget* industryPickerView() const { return m_industryPickerView; }
  // Null when the storyboard has no school selector.
  QWidget* educationSelector() const { return m_educationSelector; }
  const QList<halvery::FormTextField*>& allFields() const { return m_allFields; }
  halvery::FormTextField* firstResponder() const { return m_firstResponder; }

  halvery::FormTextField* loginEmailField() const { return m_loginEmailField; }
  halvery::FormTextField* loginPasswordField() const { return m_loginPasswordField; }
  halvery::FormTextField* emailField() const { return m_emailField; }
  halvery::FormTextField* passwordField() const { return m_passwordField; }
  halvery::FormTextField* confirmPasswordField() const { return m_confirmPasswordField; }
  halvery::FormTextField* demanderFirstNameField() const { return m_demanderFirstNameField; }
  halvery::FormTextField* demanderLastNameField() const { return m_demanderLastNameField; }
  halvery::FormTextField* demanderZipField() const { return m_demanderZipField; }
  halvery::FormTextField* demanderCompanyField() const { return m_demanderCompanyField; }
  halvery::FormTextField* demanderCompanyDescriptionField() const {
    return m_demanderCompanyDescriptionField;
  }
  halvery::FormTextField* demanderIndustryField() const { return m_demanderIndustryField; }
  halvery::FormTextField* providerFirstNameField() const { return m_providerFirstNameField; }
  halvery::FormTextField* providerLastNameField() const { return m_providerLastNameField; }
  halvery::FormTextField* providerZipField() const { return m_providerZipField; }
  halvery::FormTextField* providerIndustryField() const { return m_providerIndustryField; }
  halvery::FormTextField* providerSkillsField() const { return m_providerSkillsField; }
  halvery::FormTextField* providerHourlyRateField() const { return m_providerHourlyRateField; }
  halvery::FormTextField* providerExperienceField() const { return m_providerExperienceField; }
  halvery::FormTextField* providerYearsExperienceField() const { return m_providerYearsExperienceField; }
  halvery::FormTextField* providerTaglineField() const { return m_providerTaglineField; }
  halvery::FormTextField* providerEducationField() const { return m_providerEducationField; }
  halvery::FormTextField* providerPortfolioField() const { return m_providerPortfolioField; }
  halvery::FormTextField* providerSummaryField() const { return m_providerSummaryField; }

  // The role of an e-mail sign-up; a LinkedIn sign-up keeps its own in
  // m_linkedInWantsToBeProvider, which the completing flow copies from this.
  bool wantsToBeProvider() const { return m_wantsToBeProvider; }
  const QByteArray& photoData() const { return m_photoData; }
  const QByteArray& videoData() const { return m_videoData; }
  void setPhotoData(const QByteArray& jpeg, const QImage& shown);
  // Stores the bytes as given; unlike setPhotoData it takes no image to show.
  void setVideoData(const QByteArray& data) { m_videoData = data; }
  const QList<std::shared_ptr<HVWorkCategory>>& categories() const { return m_categories; }
  const std::shared_ptr<HVWorkCategory>& demanderCategory() const { return m_demanderCategory; }
  const std::shared_ptr<HVWorkCategory>& providerCategory() const { return m_providerCategory; }
  const std::shared_ptr<HVSchool>& selectedSchool() const { return m_selectedSchool; }
  // Set once the backend has answered a LinkedIn check. It is reset when the role overlay closes
  // without a role, or when a registered member's reply holds no user.
  const std::optional<QString>& linkedInAccessToken() const { return m_linkedInAccessToken; }
  // The profile from the latest LinkedIn check; fillFieldsWithLinkedInInfo also stores any profile
  // it is given.
  const std::optional<HVLinkedInProfile>& linkedInUserInfo() const { return m_linkedInUserInfo; }
  halvery::OAuth2Client* linkedInClient() const { return m_linkedInClient; }
  accounts::ProfileMediaChooser* mediaChooser() const { return m_mediaChooser; }

 private:
  // Building.
  void buildFrame();
  void buildLoginPanel();
  void buildStepOnePanel();
  void buildDemanderStepTwoPanel();
  void buildProviderStepTwoPanel();
  void buildProviderStepThreePanel();
  void buildLinkedInOptions();
  void buildToolbar();
  QWidget* makePanel();
  halvery::FormTextField* makeField(QWidget* container, int tag, const QString& placeholder, int y);
  QPushButton* makeButton(QWidget* container, const QString& title, const QRect& frame, bool green);
  QPushButton* makeCompleteWithLinkedInButton(QWidget* content);
  void styleFields();

  // Flips.
  struct FlipTarget {
    QWidget* panel = nullptr;
    std::optional<QString> title;
    std::optional<bool> pagerShown;
    std::optional<int> pages;
    std::optional<int> page;
  };
  // endTag takes a Step value; after a LinkedIn role choice it is StepTwo, because step one is
  // skipped.
  void flip(bool forward, const FlipTarget& target, int endTag, bool closeKeyboard,
            std::function<void()> afterwards = {});

  // Fields.
  void reloadCategories();

  // Requests.
  // How a sign-up ends: signed in with the e-mail account, or (with its
  // token) the LinkedIn one.
  HVRequestCompletion<HVUserSignup> signupEnded(const QString& linkedInToken);
  // A sign-up refused because its account exists signs in to it with the
  // credentials the sign-up was given; signed in, it ends as the sign-up would
  // have, else `refused` shows the refusal.
  void signInToTakenAccount(const HVLoginInfo& loginInfo, const HVOutcome<HVSignInReply::Result>& refusal,
                            const HVRequestCompletion<HVUserSignup>& refused);
  void finishSignup(const HVSignedIn& signedIn, const HVLoginInfo& loginInfo);
  // Whether there is a user to sign in; if not, the error is shown.
  static bool signedInOrShowError(const std::optional<HVSignedIn>& signedIn);
  // Called after the login model has taken the signed-in user, as the LinkedIn sign-in does, so
  // the opener is told only once the account is in the session.
  void tellDelegateFinishedLogin();
  // Passed with the form into the LinkedIn sign-up parameters.
  QString locationMode() const;
  void checkZipThen(const QString& zip, std::function<void()> then);

  // LinkedIn.
  enum class LinkedInFlow { SignIn, Complete };
  // Does nothing without a client. If the LinkedIn client identifier, secret or redirect address
  // is empty in the settings, it shows an alert and leaves m_linkedInFlow unchanged.
  void getLinkedInToken(LinkedInFlow flow);
  void linkedInTokenReceived(const QString& accessToken);
  void linkedInFailed(halvery::OAuth2Client::Stage stage, const QString& error);
  void checkBackendForLinkedInUser(const QString& accessToken);
  // The completion runs only when a network handler exists and the reply could be read; an
  // unreadable reply shows the error instead.
  void checkLinkedInUserWithAccessToken(const QString& accessToken,
                                        std::function<void(const HVLinkedInCheck& check)> completion);

  halvery::WeakDelegate<LoginViewControllerDelegate> m_delegate;

  QWidget* m_flipView = nullptr;
  QWidget* m_currentPanel = nullptr;
  QLabel* m_titleLabel = nullptr;
  halvery::PageControl* m_pager = nullptr;
  QPushButton* m_backButton = nullptr;
  int m_backTag = SignIn;
  // Each request the LinkedIn code sends passes its completion through m_wait->begin for that
  // request type.
  accounts::WaitWithWayOut* m_wait = nullptr;

  QWidget* m_loginView = nullptr;
  QWidget* m_loginFieldsView = nullptr;
  QWidget* m_logoView = nullptr;
  QRect m_originalLoginFieldsRect;
  QWidget* m_signupStepOneView = nullptr;
  QWidget* m_demanderStepTwoView = nullptr;
  QWidget* m_providerStepTwoView = nullptr;
  QWidget* m_providerStepThreeView = nullptr;
  halvery::ScrollView* m_demanderScrollView = nullptr;
  halvery::ScrollView* m_providerStepTwoScrollView = nullptr;
  halvery::ScrollView* m_providerStepThreeScrollView = nullptr;
  // True while the forms below both complete-with-LinkedIn buttons are shifted up by
  // kLinkedInRoom; it keeps repeated hides or shows from shifting twice.
  bool m_completeWithLinkedInButtonsHidden = false;
  // A dimmed layer over the whole screen, kept at alpha zero when not in use and raised above its
  // siblings before it fades in.
  QWidget* m_linkedInSignupOptionsView = nullptr;
  QLabel* m_linkedInSignupOptionsTitleLabel = nullptr;
  QPushButton* m_linkedInHireButton = nullptr;
  QPushButton* m_linkedInWorkButton = nullptr;
  QPushButton* m_linkedInOptionsCancelButton = nullptr;

  QPushButton* m_loginButton = nullptr;
  QPushButton* m_signupButton = nullptr;
  QPushButton* m_linkedInLoginButton = nullptr;
  accounts::ProfilePhotoButton* m_photoUploadButton = nullptr;
  QPushButton* m_videoUploadButton = nullptr;
  QPushButton* m_videoInfoButton = nullptr;
  QPushButton* m_hourlyRateInfoButton = nullptr;
  QPushButton* m_lookingToHireButton = nullptr;
  QPushButton* m_lookingToWorkButton = nullptr;
  QPushButton* m_demanderCompleteWithLinkedInButton = nullptr;
  QPushButton* m_demanderCompleteProfileButton = nullptr;
  QPushButton* m_providerContinueButton = nullptr;
  QPushButton* m_providerCompleteWithLinkedInButton = nullptr;
  QPushButton* m_providerCompleteProfileButton = nullptr;

  halvery::FormNavigator* m_navigator = nullptr;
  QWidget* m_toolbar = nullptr;
  QWidget* m_industryPickerView = nullptr;
  halvery::PickerView* m_industryPicker = nullptr;
  // A QPointer, so it reads as null again if the selector widget is deleted.
  QPointer<QWidget> m_educationSelector;
  accounts::ProfileMediaChooser* m_mediaChooser = nullptr;

  halvery::FormTextField* m_demanderFirstNameField = nullptr;
  halvery::FormTextField* m_demanderLastNameField = nullptr;
  halvery::FormTextField* m_demanderZipField = nullptr;
  halvery::FormTextField* m_demanderCompanyField = nullptr;
  halvery::FormTextField* m_demanderCompanyDescriptionField = nullptr;
  halvery::FormTextField* m_demanderIndustryField = nullptr;
  halvery::FormTextField* m_providerFirstNameField = nullptr;
  halvery::FormTextField* m_providerLastNameField = nullptr;
  halvery::FormTextField* m_providerZipField = nullptr;
  halvery::FormTextField* m_providerIndustryField = nullptr;
  halvery::FormTextField* m_providerSkillsField = nullptr;
  halvery::FormTextField* m_providerHourlyRateField = nullptr;
  halvery::FormTextField* m_providerExperienceField = nullptr;
  halvery::FormTextField* m_providerYearsExperienceField = nullptr;
  halvery::FormTextField* m_providerTaglineField = nullptr;
  halvery::FormTextField* m_providerEducationField = nullptr;
  halvery::FormTextField* m_providerPortfolioField = nullptr;
  halvery::FormTextField* m_providerSummaryField = nullptr;
  halvery::FormTextField* m_emailField = nullptr;
  halvery::FormTextField* m_passwordField = nullptr;
  halvery::FormTextField* m_confirmPasswordField = nullptr;
  halvery::FormTextField* m_loginEmailField = nullptr;
  halvery::FormTextField* m_loginPasswordField = nullptr;
  QList<halvery::FormTextField*> m_allFields;
  QList<halvery::FormTextField*> m_noSpaceTextFields;
  QList<halvery::FormTextField*> m_onlyNumberTextFields;
  // A QPointer, so a deleted field reads as null instead of dangling.
  QPointer<halvery::FormTextField> m_firstResponder;

  bool m_wantsToBeProvider = false;
  // The role a LinkedIn sign-up takes. It is set by the role overlay in the sign-in flow or copied
  // from m_wantsToBeProvider in the completing flow, and it also picks which name fields the
  // profile fills.
  bool m_linkedInWantsToBeProvider = false;
  QByteArray m_photoData;
  QByteArray m_videoData;
  QList<std::shared_ptr<HVWorkCategory>> m_categories;
  std::shared_ptr<HVWorkCategory> m_demanderCategory;
  std::shared_ptr<HVWorkCategory> m_providerCategory;
  std::shared_ptr<HVSchool> m_selectedSchool;

  // With it null, getLinkedInToken returns at once and neither LinkedIn flow starts.
  halvery::OAuth2Client* m_linkedInClient = nullptr;
  // Set by getLinkedInToken; read by linkedInTokenReceived and linkedInFailed.
  LinkedInFlow m_linkedInFlow = LinkedInFlow::SignIn;
  // Kept while a LinkedIn sign-up is possible; signUpWithLinkedIn sends it, or an empty token if
  // it is unset.
  std::optional<QString> m_linkedInAccessToken;
  std::optional<HVLinkedInProfile> m_linkedInUserInfo;
  QPointer<halvery::AlertView> m_welcomeAlert;
};
