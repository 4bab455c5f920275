// The account screen: building the form and its popups, filling it from the
// signed-in user, field navigation and the keyboard, and the photo and video.
// Saving, the popups' requests, sign-out and deletion live in
// HVAccountViewControllerActions.cpp.

#include "accounts/HVAccountViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "accounts/ProfileMedia.h"
#include "accounts/WaitWithWayOut.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVIndustryPickerBand.h"
#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "platform/networking/CardPaymentClient.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/DateFunctions.h"
#include "platform/widgets/DatePicker.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/FormNavigator.h"
#include "platform/widgets/InputRule.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// The same identifier serves for the storyboard registration and as the object name.
const QString kIdentifier = QStringLiteral("HVAccountViewController");

constexpr int kFieldHeight = 44;
constexpr int kFieldStep = 45;  // a field and a 1-point gap
// The scroll view and the popups start below this band.
constexpr int kTopBarHeight = 64;
constexpr int kFormWidth = 280;

}  // namespace

// Lets the storyboard build this screen by identifier with the app's context.
void HVAccountViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  storyboard.registerScreen(kIdentifier,
                            [](HVContext& context) { return new HVAccountViewController(context); });
}

HVAccountViewController::HVAccountViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {
  setObjectName(kIdentifier);
}

HVAccountViewController::~HVAccountViewController() {
  // The selector is a child widget and still exists while this body runs. Clearing its delegate
  // stops callbacks into a screen that is being torn down.
  if (auto* selector = dynamic_cast<HVSchoolSelectorView*>(m_educationSelector.data()))
    selector->setDelegate(nullptr);
}

void HVAccountViewController::setDelegate(HVAccountViewControllerDelegate* delegate) {
  m_delegate.set(delegate);
}

// ----- loading

void HVAccountViewController::viewDidLoad() {
  HVViewController::viewDidLoad();

  auto* background = new accounts::MapBackgroundView(this);
  background->setGeometry(rect());
  // Lowered so that it sits beneath every child added later.
  background->lower();

  m_titleLabel = new QLabel(QStringLiteral("Account"), this);
  m_titleLabel->setGeometry(50, 20, 220, kFieldHeight);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setFont(halvery::appFont(0, 20));
  m_titleLabel->setStyleSheet(QStringLiteral("color:#1f2a24;"));

  m_backButton = accounts::makeBackButton(this);
  connect(m_backButton, &QPushButton::clicked, this, &HVAccountViewController::backPressed);
  m_wait = new accounts::WaitWithWayOut(*this, m_backButton);

  // The order matters. The account buttons are parented to m_formView from buildForm, and
  // buildPopups creates the last fields of m_allFields. buildPickers then makes the navigator and
  // picker views that styleFields attaches to those fields.
  buildForm();
  buildAccountButtons();
  buildPopups();
  buildPickers();
  styleFields();

  m_formatter = std::make_unique<halvery::DateFormatter>(QStringLiteral("MM/dd/YYYY"));

  // Chosen photos and videos come back through the two signals wired below.
  m_mediaChooser =
      new accounts::ProfileMediaChooser(this, halvery::ImagePicker::VideoQuality{QSize(640, 480)});
  connect(m_mediaChooser, &accounts::ProfileMediaChooser::photoChosen, this,
          &HVAccountViewController::setImageData);
  connect(m_mediaChooser, &accounts::ProfileMediaChooser::videoChosen, this,
          &HVAccountViewController::setVideoData);

  if (HVLoginModel* session = loginModel()) {
    // The form is filled only after it is built, because setupWithUser writes into the fields and
    // lays them out for the role.
    if (session->loggedInUser()) setupWithUser(session->loggedInUser());
    if (session->workCategories()) m_categories = *session->workCategories();
  }
  // The picker is reloaded after the categories are copied, so its rows match m_categories.
  m_categoryPicker->reloadAllComponents();

  // The selector is added after the popups exist, so the raise calls below put the popups above
  // it.
  m_educationSelector = accounts::addSchoolSelector(context(), this, QRect(0, 20, width(), height()), this);

  // The popups lie over everything but the top bar.
  for (QWidget* popup : {m_changePasswordView, m_changeBankInfoView, m_changeCCInfoView}) popup->raise();
  // The back button is raised last, so it stays usable above any open popup.
  m_backButton->raise();
}

void HVAccountViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  halvery::Keyboard* keyboard = halvery::Keyboard::of(this);
  // Each appearance connects again; UniqueConnection keeps a single connection.
  connect(keyboard, &halvery::Keyboard::willShow, this, &HVAccountViewController::keyboardDidShow,
          Qt::UniqueConnection);
}

void HVAccountViewController::viewDidDisappear(bool animated) {
  HVViewController::viewDidDisappear(animated);
  // A screen that is not shown hears nothing of the keyboard.
  halvery::Keyboard::of(this)->disconnect(this);
}

void HVAccountViewController::showMenuAnimated(bool animated) {
  HVViewController::showMenuAnimated(animated);
  // Opening the menu ends any editing and clears the keyboard inset.
  firstResponderResign();
}

halvery::FormTextField* HVAccountViewController::makeField(QWidget* container, int tag,
                                                           const QString& placeholder) {
  halvery::FormTextField* field = accounts::makeFormField(container, tag, placeholder, this);
  // Every field of the form and the popups is 280x44.
  field->resize(kFormWidth, kFieldHeight);
  return field;
}

void HVAccountViewController::buildForm() {
  // The form column starts at x 20, 6 points below the 64-point top bar, and reaches the screen's
  // bottom.
  m_userScrollView = accounts::makeFormScrollView(
      this, QRect(20, kTopBarHeight + 6, kFormWidth, height() - kTopBarHeight - 6));
  m_formView = m_userScrollView->contentView();

  m_photoUploadButton = new accounts::ProfilePhotoButton(
      m_formView, {QStringLiteral("UPLOAD\rPHOTO"), /*plusSize=*/40, /*captionSize=*/14});
  // Centred in the form column: (280 - 120) / 2 = 80.
  m_photoUploadButton->setGeometry((kFormWidth - 120) / 2, 0, 120, 117);
  m_photoUploadButton->setStyleSheet(
      QStringLiteral("QPushButton { background:rgba(255,255,255,0.1); border:1px solid white; }"));
  connect(m_photoUploadButton, &QPushButton::clicked, this, &HVAccountViewController::photoUploadPressed);

  // Tags are given by the role (layOutForm); the other role's elements carry 0.
  m_firstNameField = makeField(m_formView, 0, QStringLiteral("First Name"));
  m_lastNameField = makeField(m_formView, 0, QStringLiteral("Last Name"));
  m_zipField = makeField(m_formView, 0, QStringLiteral("ZIP"));
  m_categoryField = makeField(m_formView, 0, QStringLiteral("Industry"));
  m_skillsField = makeField(m_formView, 0, QStringLiteral("Skills"));
  m_experienceField = makeField(m_formView, 0, QStringLiteral("Experience"));
  m_yearsExperienceField = makeField(m_formView, 0, QStringLiteral("Years in Industry"));
  m_hourlyRateField = makeField(m_formView, 0, QStringLiteral("Hourly Rate"));
  m_taglineField = makeField(m_formView, 0, QStringLiteral("Tagline"));
  m_summaryField = makeField(m_formView, 0, QStringLiteral("Summary"));
  m_portfolioField = makeField(m_formView, 0, QStringLiteral("Portfolio Link"));
  m_educationField = makeField(m_formView, 0, QStringLiteral("Education"));
  m_demanderCompanyField = makeField(m_formView, 0, QStringLiteral("Company"));
  m_demanderCompanyDescriptionField = makeField(m_formView, 0, QStringLiteral("Company Description"));
  m_demanderIndustryField = makeField(m_formView, 0, QStringLiteral("Industry"));

  // Placed and shown by layOutForm, only for a provider.
  m_hourlyRateInfoButton = accounts::makeInfoButton(m_formView, QRect(0, 0, 22, 22));
  connect(m_hourlyRateInfoButton, &QPushButton::clicked, this,
          &HVAccountViewController::displayHourlyRateInfo);

  m_videoUploadButton = new QPushButton(QStringLiteral("+ UPLOAD NEW\n22 SECOND VIDEO PITCH"), m_formView);
  m_videoUploadButton->resize(kFormWidth, 70);
  m_videoUploadButton->setCursor(Qt::PointingHandCursor);
  m_videoUploadButton->setAccessibleName(QStringLiteral("Video Pitch"));
  m_videoUploadButton->setFont(halvery::appFont(0, 14));
  m_videoUploadButton->setStyleSheet(QStringLiteral(
      "QPushButton { background:rgba(255,255,255,0.1); border:1px solid white; color:#5d6762; }"));
  connect(m_videoUploadButton, &QPushButton::clicked, this, &HVAccountViewController::videoUploadPressed);
  m_videoInfoButton = accounts::makeInfoButton(m_formView, QRect(0, 0, 22, 22));
  connect(m_videoInfoButton, &QPushButton::clicked, this, &HVAccountViewController::displayVideoInfo);

  // layOutForm hides whichever of these two lists belongs to the other role. The video button is
  // in the provider list though it is not a field.
  m_providerFields = {m_categoryField,     m_skillsField,   m_experienceField, m_hourlyRateField,
                      m_taglineField,      m_summaryField,  m_portfolioField,  m_yearsExperienceField,
                      m_videoUploadButton, m_educationField};
  m_demanderFields = {m_demanderCompanyField, m_demanderCompanyDescriptionField, m_demanderIndustryField};
}

void HVAccountViewController::buildAccountButtons() {
  m_accountButtonsView = new QWidget(m_formView);
  // 5 * 52 - 8 = 252: six 44-point rows on a 52-point step end at 208 + 44.
  m_accountButtonsView->resize(kFormWidth, 5 * 52 - 8);
  const auto button = [this](const QString& title, const QRect& frame, bool green,
                             void (HVAccountViewController::*action)()) {
    QPushButton* made = accounts::makeFormButton(m_accountButtonsView, title, frame, green);
    made->setFont(halvery::appFont(0, 16));
    connect(made, &QPushButton::clicked, this, action);
    return made;
  };
  m_changePasswordButton = button(QStringLiteral("Change Password"), QRect(0, 0, kFormWidth, kFieldHeight),
                                  false, &HVAccountViewController::changePasswordPressed);
  // Bank and card share a row, 136 points each. The card button starts at 144, leaving an 8-point
  // gap.
  m_changeBankInfoButton = button(QStringLiteral("Bank Account"), QRect(0, 52, 136, kFieldHeight), false,
                                  &HVAccountViewController::changeBankInfoPressed);
  m_changeCCInfoButton = button(QStringLiteral("Credit Card"), QRect(kFormWidth - 136, 52, 136, kFieldHeight),
                                false, &HVAccountViewController::changeCCInfoPressed);
  m_saveInfoButton = button(QStringLiteral("Save"), QRect(0, 104, kFormWidth, kFieldHeight), true,
                            &HVAccountViewController::savePressed);
  m_logoutButton = button(QStringLiteral("Sign Out"), QRect(0, 156, kFormWidth, kFieldHeight), false,
                          &HVAccountViewController::logoutPressed);
  m_deleteAccountButton = button(QStringLiteral("Delete Account"), QRect(0, 208, kFormWidth, kFieldHeight),
                                 false, &HVAccountViewController::deleteAccountPressed);
  // Same translucent look as the other buttons, but with red text.
  m_deleteAccountButton->setStyleSheet(QStringLiteral(
      "QPushButton { background:rgba(255,255,255,0.3); color:#b3261e; border:1px solid white; }"));
}

QWidget* HVAccountViewController::buildPopup(const QString& title, int fieldCount,
                                             QPushButton** continueButton) {
  auto* popup = new accounts::MapBackgroundView(this);
  // At the screen's left edge, over the form below the top bar.
  popup->setGeometry(0, kTopBarHeight, width(), height() - kTopBarHeight);
  popup->setAccessibleName(title);
  auto* label = new QLabel(title, popup);
  label->setGeometry(20, 16, kFormWidth, 30);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(halvery::appFont(0, 20));
  label->setStyleSheet(QStringLiteral("color:#1f2a24;"));
  *continueButton =
      accounts::makeFormButton(popup, QStringLiteral("Continue"),
                               QRect(20, 60 + fieldCount * kFieldStep + 10, kFormWidth, kFieldHeight), true);
  // Each popup starts invisible.
  halvery::setViewAlpha(popup, 0.0);
  return popup;
}

void HVAccountViewController::buildPopups() {
  const auto place = [](halvery::FormTextField* field, int index) {
    // The first field sits at y 60 and each next one 45 points lower.
    field->move(20, 60 + index * kFieldStep);
  };

  m_changePasswordView = buildPopup(QStringLiteral("Change Password"), 2, &m_changePasswordContinueButton);
  // Each popup's fields are tagged from 1 in their own container.
  m_passwordField = makeField(m_changePasswordView, 1, QStringLiteral("New Password"));
  m_confirmPasswordField = makeField(m_changePasswordView, 2, QStringLiteral("Confirm New Password"));
  place(m_passwordField, 0);
  place(m_confirmPasswordField, 1);
  for (halvery::FormTextField* field : {m_passwordField, m_confirmPasswordField})
    field->setEchoMode(QLineEdit::Password);
  connect(m_changePasswordContinueButton, &QPushButton::clicked, this,
          &HVAccountViewController::changePasswordContinuePressed);

  m_changeBankInfoView = buildPopup(QStringLiteral("Bank Account"), 3, &m_changeBankInfoContinueButton);
  m_bankNumberField = makeField(m_changeBankInfoView, 1, QStringLiteral("Account Number"));
  m_routingNumberField = makeField(m_changeBankInfoView, 2, QStringLiteral("Routing Number"));
  m_accountTypeField = makeField(m_changeBankInfoView, 3, QStringLiteral("Account Type"));
  place(m_bankNumberField, 0);
  place(m_routingNumberField, 1);
  place(m_accountTypeField, 2);
  connect(m_changeBankInfoContinueButton, &QPushButton::clicked, this,
          &HVAccountViewController::changeBankInfoContinuePressed);

  m_changeCCInfoView = buildPopup(QStringLiteral("Credit Card"), 3, &m_changeCCInfoContinueButton);
  m_cardNumberField = makeField(m_changeCCInfoView, 1, QStringLiteral("Card Number"));
  m_cvcField = makeField(m_changeCCInfoView, 2, QStringLiteral("CVV"));
  m_expiryDateField = makeField(m_changeCCInfoView, 3, QStringLiteral("Expiration Date"));
  place(m_cardNumberField, 0);
  place(m_cvcField, 1);
  place(m_expiryDateField, 2);
  connect(m_changeCCInfoContinueButton, &QPushButton::clicked, this,
          &HVAccountViewController::changeCCInfoContinuePressed);

  // Every text field of the form and the popups. styleFields, the navigator chains and
  // setupWithUser's cursor reset all read this list. The navigation order comes from tags, not
  // from this order.
  m_allFields = {m_firstNameField,
                 m_lastNameField,
                 m_passwordField,
                 m_confirmPasswordField,
                 m_zipField,
                 m_categoryField,
                 m_skillsField,
                 m_experienceField,
                 m_yearsExperienceField,
                 m_educationField,
                 m_hourlyRateField,
                 m_taglineField,
                 m_summaryField,
                 m_portfolioField,
                 m_demanderCompanyField,
                 m_demanderCompanyDescriptionField,
                 m_demanderIndustryField,
                 m_cvcField,
                 m_cardNumberField,
                 m_expiryDateField,
                 m_bankNumberField,
                 m_accountTypeField,
                 m_routingNumberField};
}

void HVAccountViewController::buildPickers() {
  // The role's fields, and each popup's, are walked in the order of their tags.
  m_navigator = new halvery::FormNavigator(
      this, {[this]() -> QWidget* { return m_firstResponder; }, [this] { firstResponderResign(); }});
  // The chains are recomputed from the current tags on each use, so renumbering done by layOutForm
  // takes effect.
  m_navigator->setChains([this] { return halvery::FormNavigator::chainsByTag(m_allFields); });
  m_toolbar = m_navigator->toolbar();

  // The band reads m_categories and reports picks to categoryPickerDidSelectRow. It asks for the
  // current choice through m_selectedCategory.
  const halvery::PickerBand categoryBand = makeIndustryPickerBand(
      this, m_categories, 18, [this](int row) { categoryPickerDidSelectRow(row); },
      [this] { return m_selectedCategory; });
  m_categoryPickerView = categoryBand.view;
  m_categoryPicker = categoryBand.picker;
  m_categoryPicker->reportsTouchOnSelectedRow = true;

  const halvery::PickerBand accountTypeBand = halvery::makePickerBand(this, QStringLiteral("Account Type"));
  m_accountTypePickerView = accountTypeBand.view;
  m_accountTypePicker = accountTypeBand.picker;
  m_accountTypePicker->reportsTouchOnSelectedRow = true;
  // The rows are exactly kBankAccountTypes, in that order.
  m_accountTypePicker->numberOfRows = [] { return static_cast<int>(accounts::kBankAccountTypes.size()); };
  m_accountTypePicker->titleForRow = [](int row) {
    return halvery::PickerRowTitle{accounts::kBankAccountTypes.value(row), halvery::appFont(0, 18),
                                   QColor(0x1f, 0x2a, 0x24)};
  };
  m_accountTypePicker->didSelectRow = [this](int row) { accountTypePickerDidSelectRow(row); };
  m_accountTypePicker->reloadAllComponents();

  m_datePicker = new halvery::DatePicker(this);
  m_datePicker->setAccessibleName(QStringLiteral("Expiration Date"));
  // A card that has run out cannot pay.
  m_datePicker->setMinimumDate(QDateTime(QDate::currentDate(), QTime(12, 0)));
  // Hidden until it opens as the expiry field's input view.
  m_datePicker->hide();
  // Only a turn of the wheels chooses the expiry: the date they show at first is nobody's choice.
  connect(m_datePicker, &halvery::DatePicker::dateChanged, this, &HVAccountViewController::datePicked);
}

void HVAccountViewController::styleFields() {
  accounts::setUpFormFields(m_allFields, m_navigator);
  for (halvery::FormTextField* field : m_allFields) {
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { background:rgba(255,255,255,0.1); border:1px solid white; color:#1f2a24; padding:0; }"));
  }
  // Every field gets the form style, then the rate field a 15-point "$" label.
  m_hourlyRateField->setLeftLabel(QStringLiteral("$"), 15);
  for (halvery::FormTextField* field : {m_zipField, m_hourlyRateField, m_yearsExperienceField})
    field->setInputRule(halvery::InputRule::DigitsOnly);
  // Filled by their pickers or the school selector only.
  accounts::makeChoiceFields(
      {m_categoryField, m_demanderIndustryField, m_accountTypeField, m_expiryDateField, m_educationField});
  halvery::Keyboard::setInputView(m_categoryField, m_categoryPickerView);
  // Both industry fields open the same category picker.
  halvery::Keyboard::setInputView(m_demanderIndustryField, m_categoryPickerView);
  halvery::Keyboard::setInputView(m_accountTypeField, m_accountTypePickerView);
  halvery::Keyboard::setInputView(m_expiryDateField, m_datePicker);
}

// ----- filling

void HVAccountViewController::layOutForm(bool provider) {
  // The order of each list is its order on screen and its tag order.
  const QList<QWidget*> talent{
      m_firstNameField,  m_lastNameField,        m_zipField,        m_categoryField, m_skillsField,
      m_experienceField, m_yearsExperienceField, m_hourlyRateField, m_taglineField,  m_summaryField,
      m_portfolioField,  m_videoUploadButton,    m_educationField};
  const QList<QWidget*> client{m_firstNameField,
                               m_lastNameField,
                               m_zipField,
                               m_demanderCompanyField,
                               m_demanderCompanyDescriptionField,
                               m_demanderIndustryField};
  for (QWidget* element : provider ? m_demanderFields : m_providerFields) {
    element->hide();
    // Hidden fields of the other role get tag 0, the tag they carried at build time.
    if (auto* field = qobject_cast<halvery::FormTextField*>(element)) field->setTag(0);
  }
  // Starts 11 points below the photo button: its bottom() is 116, so y = 127.
  int y = m_photoUploadButton->geometry().bottom() + 1 + 10;
  int tag = 1;
  for (QWidget* element : provider ? talent : client) {
    element->move(0, y);
    element->show();
    // Only text fields are numbered, so talent fields get 1 to 12 and client fields 1 to 6. The
    // video button stays untagged.
    if (auto* field = qobject_cast<halvery::FormTextField*>(element)) field->setTag(tag++);
    // Talent trace: fields step 45 from 127, so portfolio is at 577. Then 9 extra puts the
    // 70-point video at 631, and 71 + 10 more puts education at 712.
    y += element->height() + 1 + (element == m_videoUploadButton ? 10 : 0);
    if (element == m_portfolioField) y += 9;
  }
  m_hourlyRateInfoButton->setVisible(provider);
  m_videoInfoButton->setVisible(provider);
  if (provider) {
    // Inset 30 from the right edge (x 250) and centred on the field: (44 - 22) / 2 = 11.
    m_hourlyRateInfoButton->move(kFormWidth - 30, m_hourlyRateField->y() + (kFieldHeight - 22) / 2);
    m_videoInfoButton->move(kFormWidth - 30, m_videoUploadButton->y() + 6);
    m_hourlyRateInfoButton->raise();
    m_videoInfoButton->raise();
  } else {
    // A client pays by card and takes no payouts: the card button has the row.
    m_changeCCInfoButton->setGeometry(0, m_changeCCInfoButton->y(), kFormWidth, kFieldHeight);
    m_changeBankInfoButton->hide();
  }

  // The buttons sit below the role's last element.
  QWidget* last = provider ? static_cast<QWidget*>(m_educationField) : m_demanderIndustryField;
  // Talent: education ends at 755, so the buttons start at 761. Client: industry at 352 ends at
  // 395, so they start at 401.
  m_accountButtonsView->move(0, last->geometry().bottom() + 1 + 5);
  // The content height becomes 761 + 252 = 1013 for talent and 653 for a client.
  m_userScrollView->setContentSize(QSize(kFormWidth, m_accountButtonsView->geometry().bottom() + 1));
}

void HVAccountViewController::setupWithUser(std::shared_ptr<HVUser> user) {
  // A null user leaves the form as it is.
  if (!user) return;
  m_userProfile = std::move(user);
  const HVUser& u = *m_userProfile;
  m_provider = u.isProvider;
  // Every word of the name, so that saving anything keeps it whole.
  const accounts::NameFields name = accounts::nameFieldsForEditing(u.fullName);
  m_firstNameField->setText(name.firstName);
  m_lastNameField->setText(name.lastName);
  m_zipField->setText(u.userZIP);
  // Laid out as soon as the role is known, before the role's own fields are filled.
  layOutForm(m_provider);

  if (!u.photoURL.isEmpty() && context().imageCache) {
    // The guard turns a callback that arrives after the screen is gone into a no-op.
    QPointer<HVAccountViewController> self(this);
    context().imageCache->getImageWithURL(QUrl(u.photoURL), [self](const QImage& image) {
      // A photo chosen here meanwhile stays.
      if (!self || image.isNull() || !self->m_imageData.isEmpty()) return;
      self->m_photoUploadButton->showPhoto(image);
    });
  }

  HVLoginModel* session = loginModel();
  // Null when there is no session or the id matches no category, which leaves the industry fields
  // empty.
  m_selectedCategory =
      session ? session->getCategoryWithID(static_cast<std::int32_t>(u.userCategoryID)) : nullptr;
  const QString industry = m_selectedCategory ? m_selectedCategory->categoryName : QString();
  if (m_provider) {
    // A school id of 0 means no school. Otherwise a school record is built from the user's id and
    // name, so a save sends it back.
    if (u.userSchoolID != 0) {
      m_selectedSchool = std::make_shared<HVSchool>();
      m_selectedSchool->schoolID = u.userSchoolID;
      m_selectedSchool->schoolName = u.userSchoolName;
    }
    m_educationField->setText(m_selectedSchool ? m_selectedSchool->schoolName : QString());
    m_categoryField->setText(industry);
    m_taglineField->setText(u.userDescription);
    m_summaryField->setText(u.userSummary);
    m_portfolioField->setText(u.portfolioLink);
    m_experienceField->setText(u.userExperience);
    // Numbers are shown as text, so a rate of 0 shows "0".
    m_hourlyRateField->setText(QString::number(u.hourlyRate));
    m_yearsExperienceField->setText(QString::number(u.numberOfYearsInIndustry));
    m_skillsField->setText(u.userSkills);
  } else {
    m_demanderIndustryField->setText(industry);
    m_demanderCompanyField->setText(u.userCompany);
    m_demanderCompanyDescriptionField->setText(u.userCompanyDescription);
  }
  // A field that is not being edited shows the beginning of a long text.
  for (halvery::FormTextField* field : m_allFields) field->setCursorPosition(0);
}

// Both roles' texts are copied. The role passed along with the form decides which of them
// validation and the request read.
accounts::AccountForm HVAccountViewController::currentForm() const {
  accounts::AccountForm form;
  form.password = m_passwordField->text();
  form.confirmPassword = m_confirmPasswordField->text();
  form.firstName = m_firstNameField->text();
  form.lastName = m_lastNameField->text();
  form.zip = m_zipField->text();
  form.industry = m_categoryField->text();
  form.skills = m_skillsField->text();
  form.experience = m_experienceField->text();
  form.yearsExperience = m_yearsExperienceField->text();
  form.hourlyRate = m_hourlyRateField->text();
  form.tagline = m_taglineField->text();
  form.summary = m_summaryField->text();
  form.portfolio = m_portfolioField->text();
  form.company = m_demanderCompanyField->text();
  form.companyDescription = m_demanderCompanyDescriptionField->text();
  form.demanderIndustry = m_demanderIndustryField->text();
  form.category = m_selectedCategory;
  form.school = m_selectedSchool;
  return form;
}

QStringList HVAccountViewController::validateFields() const {
  return accounts::validateAccountForm(currentForm(), m_provider);
}

// ----- fields and the keyboard

void HVAccountViewController::textFieldDidBeginEditing(halvery::TextField* textField) {
  auto* field = qobject_cast<halvery::FormTextField*>(textField);
  if (!field) return;
  // Remembered for the navigator, the keyboard inset and firstResponderResign.
  m_firstResponder = field;
  if (field == m_educationField) {
    firstResponderResign();
    // The selector opens on the next event-loop turn, after this field's editing has ended.
    QTimer::singleShot(0, this, &HVAccountViewController::showSchoolSelector);
    return;
  }
  // Brings back the "$" that textFieldDidEndEditing replaces with a blank view when the rate is
  // left empty.
  if (field == m_hourlyRateField) field->setLeftLabel(QStringLiteral("$"), 15);
  // Categories are loaded lazily if they were not available when the view loaded.
  if ((field == m_categoryField || field == m_demanderIndustryField) && m_categories.isEmpty() &&
      loginModel() && loginModel()->workCategories()) {
    m_categories = *loginModel()->workCategories();
    m_categoryPicker->reloadAllComponents();
  }
}

void HVAccountViewController::textFieldDidEndEditing(halvery::TextField* textField) {
  // A 5-point blank left view replaces the "$" when the rate is left empty.
  if (textField == m_hourlyRateField && textField->text().isEmpty()) m_hourlyRateField->setBlankLeftView(5);
}

bool HVAccountViewController::textFieldShouldChangeCharacters(halvery::TextField* textField, int, int,
                                                              const QString& replacement) {
  // Every keystroke is checked against the field's input rule, such as digits only.
  return accounts::formFieldAccepts(textField, replacement);
}

bool HVAccountViewController::textFieldShouldReturn(halvery::TextField*) {
  // Return ends editing instead of moving to the next field.
  firstResponderResign();
  return true;
}

void HVAccountViewController::nextPressed() {
  // Next, previous and done all go through the navigator's tag chains.
  m_navigator->next();
}

void HVAccountViewController::previousPressed() {
  m_navigator->previous();
}

void HVAccountViewController::donePressed() {
  m_navigator->done();
}

void HVAccountViewController::firstResponderResign() {
  // Resigns only a field that is editing; the inset is cleared either way.
  if (m_firstResponder && m_firstResponder->isEditing()) m_firstResponder->resignFirstResponder();
  resetScrollInset();
}

void HVAccountViewController::resetScrollInset() {
  if (m_userScrollView) m_userScrollView->setContentInset(QMargins(0, 0, 0, 0));
}

void HVAccountViewController::keyboardDidShow(const halvery::KeyboardNotification& info) {
  halvery::FormTextField* field = m_firstResponder;
  // Popup fields live outside the scroll view and get no inset.
  if (!field || !m_userScrollView->isAncestorOf(field)) return;
  // The form scrolls above what the keyboard covers of it; the keyboard then shows the field there.
  const int keyboardTop = m_userScrollView->mapFrom(window(), info.endFrame.topLeft()).y();
  // Example: a 498-point scroll view with the keyboard top at 282 gets a 216-point inset. A
  // keyboard below the view gives a negative value, clamped to 0.
  m_userScrollView->setContentInset(QMargins(0, 0, 0, std::max(0, m_userScrollView->height() - keyboardTop)));
}

// ----- pickers and the school

void HVAccountViewController::categoryPickerDidSelectRow(int row) {
  // An out-of-range row yields a null category, and nothing changes.
  const std::shared_ptr<HVWorkCategory> category = m_categories.value(row);
  if (!category) return;
  m_categoryField->setText(category->categoryName);
  // Both industry fields share one picker, so both take the name.
  m_demanderIndustryField->setText(category->categoryName);
  m_selectedCategory = category;
}

void HVAccountViewController::accountTypePickerDidSelectRow(int row) {
  // An out-of-range row yields an empty text.
  m_accountTypeField->setText(accounts::kBankAccountTypes.value(row));
}

void HVAccountViewController::showSchoolSelector() {
  accounts::showSchoolSelector(m_educationSelector);
}

void HVAccountViewController::schoolSelectorDidSelectSchool(HVSchoolSelectorView* selector,
                                                            std::shared_ptr<HVSchool> school) {
  // A null school clears the education field.
  m_selectedSchool = std::move(school);
  m_educationField->setText(m_selectedSchool ? m_selectedSchool->schoolName : QString());
  if (selector) selector->hideSelector();
  // Both selector outcomes end by clearing any keyboard inset left on the form.
  resetScrollInset();
}

void HVAccountViewController::schoolSelectorDidCancel(HVSchoolSelectorView* selector) {
  if (selector) selector->hideSelector();
  resetScrollInset();
}

// ----- photo, video and the notices

void HVAccountViewController::photoUploadPressed() {
  // Editing ends and the keyboard closes before the chooser opens.
  firstResponderResign();
  m_mediaChooser->showImagePickerOptions();
}

void HVAccountViewController::videoUploadPressed() {
  firstResponderResign();
  m_mediaChooser->showVideoPickerOptions();
}

void HVAccountViewController::displayVideoInfo() {
  accounts::displayVideoInfo();
}

void HVAccountViewController::displayHourlyRateInfo() {
  // The account screen's variant of the hourly rate notice.
  accounts::displayHourlyRateInfo(accounts::RateNotice::Account);
}

void HVAccountViewController::setImageData(const QByteArray& jpeg, const QImage& shown) {
  // A non-empty m_imageData also stops a late cached photo from setupWithUser replacing this one.
  m_imageData = jpeg;
  m_photoUploadButton->showPhoto(shown);
}
