/*
 * Lets the user set up a talent search and hands the result to a delegate: Search turns the chosen
 * location kind, results type, industry, school and keyword chips into a SearchSettings, and
 * Cancel reports null instead. viewDidLoad builds every widget through buildScene, then styles and
 * wires them; viewWillAppear connects the keyboard signals that viewWillDisappear disconnects
 * again. Keywords live as a row of HVTagView chips in a horizontal strip laid over a placeholder
 * field, with a transparent button right of the last chip that starts a new one. A blank, comma or
 * Return finishes the chip being typed. The school field opens an HVSchoolSelector overlay, and
 * menu tiles 2 to 6 ask a signed-out user to sign in first.
 */
#include "discovery/SearchSettingsViewController.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "app/Colours.h"
#include "app/HVContext.h"
#include "app/HVLoginModel.h"
#include "app/HVRecords.h"
#include "app/HVUser.h"
#include "app/TextButton.h"
#include "discovery/HVSchoolSelector.h"
#include "discovery/SearchSettings.h"
#include "platform/maps/LocationManager.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/TextField.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

constexpr int kTopBarHeight = 70;
constexpr int kFormX = 20;
constexpr int kFormY = 75;
constexpr int kFormWidth = 280;
constexpr int kChoiceWidth = 137;
constexpr int kChoiceHeight = 36;
constexpr int kFieldHeight = 40;
constexpr int kSearchButtonHeight = 44;
const QColor kTextColour(0x33, 0x33, 0x33);

// Section labels span the whole form width; passing mouse events through keeps them from
// swallowing taps meant for the form beneath.
QLabel* sectionLabel(const QString& text, const QRect& frame, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(frame);
  label->setFont(halvery::appFont(5, 13));
  label->setStyleSheet(QStringLiteral("QLabel { color: #555555; background: transparent; }"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// NoFocus lets a press go through without taking focus from a field being edited, so a chip keeps
// the keyboard while a choice button is tapped.
QPushButton* plainButton(const QString& title, const QRect& frame, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setGeometry(frame);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Flat, borderless and transparent, so only the Info-Button image, scaled to the frame, shows.
QPushButton* infoButton(const QRect& frame, QWidget* parent) {
  auto* button = plainButton(QString(), frame, parent);
  button->setIcon(QIcon(halvery::bundlePixmap(QStringLiteral("Info-Button"), frame.size())));
  button->setIconSize(frame.size());
  button->setFlat(true);
  button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  return button;
}

// Fields get a 30% white fill under a 60% white border, with 5 pixels of left padding for the
// text.
void styleField(halvery::TextField* field) {
  field->setLeftPadding(5);
  field->setFont(halvery::appFont(0, 16));
  field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 0.5px solid %2; color: #333333; }")
                           .arg(styleSheetColour(QColor::fromRgbF(1, 1, 1, 0.3f)),
                                styleSheetColour(QColor::fromRgbF(1, 1, 1, 0.6f))));
}

}  // namespace

SearchSettingsViewController::SearchSettingsViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

SearchSettingsViewController::~SearchSettingsViewController() {
  // The chips, fields and selector may still report while the children go.
  for (HVTagView* tag : std::as_const(m_tags)) tag->setDelegate(nullptr);
  if (m_searchField) m_searchField->setDelegate(nullptr);
  if (m_schoolField) m_schoolField->setDelegate(nullptr);
  if (m_schoolPicker) m_schoolPicker->setDelegate(nullptr);
}

// Screens made through the storyboard get the context only and no parent widget.
void SearchSettingsViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  storyboard.registerScreen(kIdentifier,
                            [](HVContext& context) { return new SearchSettingsViewController(context); });
}

// Null when sharedScreen gives none or gives a screen of another class, since the cast is dynamic.
SearchSettingsViewController* SearchSettingsViewController::sharedSearch(HVContext& context) {
  return dynamic_cast<SearchSettingsViewController*>(context.sharedScreen(kIdentifier));
}

// People stands for providers and Projects for demanders. Pressing People: providers (only People
// lit) becomes demanders (only Projects lit), demanders becomes both, and both or any other value
// becomes demanders, so the form never ends with neither kind.
std::int32_t SearchSettingsViewController::resultsTypeAfterPeoplePressed(std::int32_t resultsType) {
  switch (resultsType) {
    case SearchSettings::kProviders:
      return SearchSettings::kDemanders;
    case SearchSettings::kDemanders:
      return SearchSettings::kProvidersAndDemanders;
    default:
      return SearchSettings::kDemanders;
  }
}

// The mirror of the People rule: providers becomes both, demanders (only Projects lit) flips to
// providers, and both or anything else becomes providers. From both, Projects therefore turns
// Projects off and leaves People lit.
std::int32_t SearchSettingsViewController::resultsTypeAfterProjectsPressed(std::int32_t resultsType) {
  switch (resultsType) {
    case SearchSettings::kProviders:
      return SearchSettings::kProvidersAndDemanders;
    case SearchSettings::kDemanders:
      return SearchSettings::kProviders;
    default:
      return SearchSettings::kProviders;
  }
}

// ----- life

void SearchSettingsViewController::buildScene() {
  // Every frame is a fixed rectangle worked out from the screen's size at this moment, form rows
  // in the scroll view's own coordinates.
  const int w = width();
  const int h = height();

  m_topBar = new QWidget(this);
  m_topBar->setGeometry(0, 0, w, kTopBarHeight);
  m_topBar->setAttribute(Qt::WA_StyledBackground);

  m_titleLabel = new QLabel(QStringLiteral("Search"), this);
  // The title spans 60 to w - 60; Cancel, 70 wide from w - 75, ends 5 pixels from the edge and is
  // raised above the title in viewDidLoad.
  m_titleLabel->setGeometry(60, 25, w - 120, 40);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setStyleSheet(QStringLiteral("QLabel { color: #333333; background: transparent; }"));

  m_cancelButton = plainButton(QStringLiteral("Cancel"), QRect(w - 75, 25, 70, 40), this);
  m_cancelButton->setFont(halvery::appFont(0, 16));
  setTitleColour(m_cancelButton, halveryGreenColourWithAlpha(1.0));
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });

  m_fieldsScrollView = new halvery::ScrollView(this);
  // The form scrolls from y 75 to the bottom, just below the 70-high top bar.
  m_fieldsScrollView->setGeometry(kFormX, kFormY, kFormWidth, h - kFormY);
  QWidget* form = m_fieldsScrollView->contentView();
  // halfGap holds the whole space between paired choices: 280 - 2 × 137 = 6, so the second choice
  // starts at 143.
  const int halfGap = kFormWidth - 2 * kChoiceWidth;

  // Each section is an 18-high label with its control 2 below: Location's choices span 25 to 61,
  // and the next label starts 10 lower at 71.
  sectionLabel(QStringLiteral("Location"), QRect(0, 5, kFormWidth, 18), form);
  m_currentLocationButton =
      plainButton(QStringLiteral("Current Location"), QRect(0, 25, kChoiceWidth, kChoiceHeight), form);
  m_allLocationsButton = plainButton(QStringLiteral("All Locations"),
                                     QRect(kChoiceWidth + halfGap, 25, kChoiceWidth, kChoiceHeight), form);
  connect(m_currentLocationButton, &QPushButton::clicked, this, [this] { currentLocationButtonPressed(); });
  connect(m_allLocationsButton, &QPushButton::clicked, this, [this] { allLocationButtonPressed(); });

  sectionLabel(QStringLiteral("Looking For"), QRect(0, 71, kFormWidth, 18), form);
  m_peopleButton = plainButton(QStringLiteral("People"), QRect(0, 91, kChoiceWidth, kChoiceHeight), form);
  m_projectsButton = plainButton(QStringLiteral("Projects"),
                                 QRect(kChoiceWidth + halfGap, 91, kChoiceWidth, kChoiceHeight), form);
  connect(m_peopleButton, &QPushButton::clicked, this, [this] { peopleButtonPressed(); });
  connect(m_projectsButton, &QPushButton::clicked, this, [this] { projectsButtonPressed(); });

  sectionLabel(QStringLiteral("Industry"), QRect(0, 137, kFormWidth, 18), form);
  m_industryPicker = new halvery::PickerView(form);
  m_industryPicker->setGeometry(0, 155, kFormWidth, 96);
  m_industryPicker->setAccessibleName(QStringLiteral("Industry"));

  sectionLabel(QStringLiteral("Keywords"), QRect(0, 259, kFormWidth, 18), form);
  m_keywordInfoButton = infoButton(QRect(kFormWidth - 20, 258, 20, 20), form);
  m_keywordInfoButton->setAccessibleName(QStringLiteral("About Keywords"));
  connect(m_keywordInfoButton, &QPushButton::clicked, this, [this] { keywordsInfoPressed(); });
  // Three layers share this 280 × 40 box, later ones on top: the search field showing only the
  // placeholder, the strip of chips, and the transparent new-keyword button whose left edge
  // resizeSecondaryNewTagButton keeps at the last chip's right edge.
  m_keywordsBox = new QWidget(form);
  m_keywordsBox->setGeometry(0, 279, kFormWidth, kFieldHeight);
  m_searchField = new halvery::TextField(m_keywordsBox);
  m_searchField->setGeometry(0, 0, kFormWidth, kFieldHeight);
  m_searchField->setPlaceholderText(kKeywordsPlaceholder);
  // The field itself never takes focus; typing happens in the chips.
  m_searchField->setFocusPolicy(Qt::NoFocus);
  m_tagsScrollView = new halvery::ScrollView(m_keywordsBox);
  m_tagsScrollView->setGeometry(0, 0, kFormWidth, kFieldHeight);
  // Until a chip exists the button covers the whole strip, so a tap anywhere on the keywords box
  // starts the first chip.
  m_secondaryNewTagButton = plainButton(QString(), QRect(0, 0, kFormWidth, kFieldHeight), m_keywordsBox);
  m_secondaryNewTagButton->setFlat(true);
  m_secondaryNewTagButton->setCursor(Qt::IBeamCursor);
  m_secondaryNewTagButton->setAccessibleName(QStringLiteral("New Keyword"));
  m_secondaryNewTagButton->setStyleSheet(
      QStringLiteral("QPushButton { background: transparent; border: none; }"));
  connect(m_secondaryNewTagButton, &QPushButton::clicked, this, [this] { newTagButtonPressed(); });

  sectionLabel(QStringLiteral("School"), QRect(0, 327, kFormWidth, 18), form);
  m_schoolInfoButton = infoButton(QRect(kFormWidth - 20, 326, 20, 20), form);
  m_schoolInfoButton->setAccessibleName(QStringLiteral("About School"));
  connect(m_schoolInfoButton, &QPushButton::clicked, this, [this] { schoolInfoButtonPressed(); });
  m_schoolField = new halvery::TextField(form);
  m_schoolField->setGeometry(0, 347, kFormWidth, kFieldHeight);
  m_schoolField->setPlaceholderText(QStringLiteral("Any School"));
  // Read-only: the field only shows the chosen school's name, set by
  // schoolSelectorDidSelectSchool.
  m_schoolField->setReadOnly(true);
  // Only a touch opens the selector, never focus passed along when a view hides.
  m_schoolField->setFocusPolicy(Qt::ClickFocus);
  m_schoolField->setCursor(Qt::PointingHandCursor);
  m_schoolField->setAccessibleName(QStringLiteral("School"));

  // Placed at the top for now; viewDidLoad moves it once the school field's position is final.
  m_searchButton = plainButton(QStringLiteral("Search"), QRect(0, 0, kFormWidth, kSearchButtonHeight), form);
}

void SearchSettingsViewController::viewDidLoad() {
  // buildScene must run first: every member styled or wired below is created there.
  buildScene();
  HVViewController::viewDidLoad();

  setViewsToFadeOutForMenuButton({m_cancelButton});
  m_cancelButton->raise();
  for (halvery::TextField* field : {m_searchField, m_schoolField}) styleField(field);
  m_topBar->setStyleSheet(
      QStringLiteral("background: %1;").arg(styleSheetColour(QColor::fromRgbF(1, 1, 1, 0.3f))));

  // The selector overlays the screen from y 20, 320 wide, and stays fully transparent until
  // showSelector; it is raised above everything at the end of this method.
  m_schoolPicker = new HVSchoolSelector(context(), QRect(0, 20, 320, height()), this);
  m_schoolPicker->setDelegate(this);
  halvery::setViewAlpha(m_schoolPicker, 0.0);

  // The search button sits halfway down the room left below the school field.
  const int schoolBottom = m_schoolField->geometry().bottom() + 1;
  // Example for a 568-high screen: the school field's bottom() is 386, so schoolBottom is 387; the
  // form is 568 - 75 = 493 high, room is 106, and the button lands at 387 + (106 - 44) / 2 = 418.
  // The content then ends 5 pixels below it, at 467.
  const int room = m_fieldsScrollView->height() - schoolBottom;
  m_searchButton->move(m_searchButton->x(), schoolBottom + (room - kSearchButtonHeight) / 2);
  m_searchButton->setFont(halvery::appFont(0, 18));
  m_searchButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                    .arg(styleSheetColour(halveryGreenColourWithAlpha(1.0))));
  connect(m_searchButton, &QPushButton::clicked, this, [this] { searchButtonPressed(); });
  m_fieldsScrollView->setContentSize(QSize(kFormWidth, m_searchButton->geometry().bottom() + 1 + 5));

  for (QPushButton* button :
       {m_currentLocationButton, m_allLocationsButton, m_peopleButton, m_projectsButton})
    button->setFont(halvery::appFont(0, 14));
  // The form opens on All Locations and providers only, matching m_resultsType below; the location
  // check at the end may still switch to Current Location.
  styleChoiceButton(m_allLocationsButton, true);
  styleChoiceButton(m_currentLocationButton, false);
  styleChoiceButton(m_peopleButton, true);
  styleChoiceButton(m_projectsButton, false);
  m_resultsType = SearchSettings::kProviders;

  auto* arrow = new halvery::ImageView;
  arrow->resize(30, 40);
  arrow->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  arrow->setImageNamed(QStringLiteral("Down-Arrow-Icon"));
  m_schoolField->setRightView(arrow);
  m_titleLabel->setFont(halvery::appFont(0, 20));

  // Row 0 is the all-industries row and row r is category r - 1, so the count is one more than the
  // categories; with no session or no category list only row 0 exists.
  m_industryPicker->numberOfRows = [this] {
    HVLoginModel* session = loginModel();
    const bool has = session && session->workCategories();
    return 1 + (has ? static_cast<int>(session->workCategories()->size()) : 0);
  };
  // Rows outside the category list, row 0 included, show the all-industries title, so a list that
  // shrank between reloads still gives a title.
  m_industryPicker->titleForRow = [this](int row) {
    QString text = kAllIndustriesTitle;
    HVLoginModel* session = loginModel();
    if (row > 0 && session && session->workCategories() && row <= session->workCategories()->size())
      text = session->workCategories()->at(row - 1)->categoryName;
    return halvery::PickerRowTitle{text, halvery::appFont(1, 18), kTextColour};
  };
  // Row 0, or a row the current list no longer has, clears the category so the search carries
  // none.
  m_industryPicker->didSelectRow = [this](int row) {
    HVLoginModel* session = loginModel();
    if (row > 0 && session && session->workCategories() && row <= session->workCategories()->size()) {
      m_selectedCategory = session->workCategories()->at(row - 1);
    } else {
      m_selectedCategory.reset();
    }
  };
  m_searchField->setDelegate(this);
  m_schoolField->setDelegate(this);

  // With access granted this picks Current Location without any alert; without it the form keeps
  // All Locations and no error shows until the button itself is pressed.
  if (locationAuthorized()) currentLocationButtonPressed();
  m_schoolPicker->raise();
  m_tags.clear();
}

void SearchSettingsViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  // What a signed-in user looked for is theirs: after a sign-out, or under another user, the
  // screen opens without it. A visitor's keywords stay for the one who signs in from here.
  const std::int32_t user = signedInUserID();
  // Example: a visitor (id 0) adds keywords and signs in as user 7 from here; m_keywordsOf is 0,
  // so the chips stay and become user 7's. If 7 signs out, the id read is 0, differs from 7, and
  // every chip is deleted from the last one back.
  if (m_keywordsOf != 0 && m_keywordsOf != user) {
    while (!m_tags.isEmpty()) tagViewDeletePressed(m_tags.last());
  }
  m_keywordsOf = user;
  // The categories may have arrived since the last showing.
  m_industryPicker->reloadAllComponents();
  // Connected on every appearance and disconnected in viewWillDisappear, so repeated showings
  // never stack handlers.
  halvery::Keyboard* keyboard = halvery::Keyboard::of(this);
  connect(keyboard, &halvery::Keyboard::willShow, this,
          [this](const halvery::KeyboardNotification& n) { keyboardDidShow(n); });
  connect(keyboard, &halvery::Keyboard::willHide, this,
          [this](const halvery::KeyboardNotification& n) { keyboardDidHide(n); });
}

void SearchSettingsViewController::viewWillDisappear(bool animated) {
  HVViewController::viewWillDisappear(animated);
  // Drops every keyboard connection to this screen, both of those made in viewWillAppear.
  halvery::Keyboard::of(this)->disconnect(this);
}

void SearchSettingsViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The map background is scaled to the full screen size on every paint.
  painter.drawPixmap(0, 0, halvery::bundlePixmap(QStringLiteral("Map-BKG"), size()));
}

// ----- choices

void SearchSettingsViewController::styleChoiceButton(QPushButton* button, bool chosen) {
  // Chosen: solid green with white text and appFont(5, 14); not chosen: green at 10% with green
  // text and appFont(1, 14).
  const QColor green = halveryGreenColourWithAlpha(1.0);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; }")
                            .arg(styleSheetColour(chosen ? green : halveryGreenColourWithAlpha(0.1)),
                                 styleSheetColour(chosen ? QColor(Qt::white) : green)));
  button->setFont(chosen ? halvery::appFont(5, 14) : halvery::appFont(1, 14));
}

bool SearchSettingsViewController::locationAuthorized() const {
  halvery::LocationManager* manager = context().locationManager;
  // No location manager counts as no access.
  return manager && manager->authorizationStatus() == halvery::LocationManager::Authorized;
}

void SearchSettingsViewController::allLocationButtonPressed() {
  styleChoiceButton(m_allLocationsButton, true);
  styleChoiceButton(m_currentLocationButton, false);
  m_locationType = SearchSettings::kAllLocations;
}

void SearchSettingsViewController::currentLocationButtonPressed() {
  // Without access the alert is shown and the location choice, its styling included, stays as it
  // was.
  if (!locationAuthorized()) {
    auto* alert = new halvery::AlertView(QStringLiteral("Error"), kNoLocationAccessMessage, nullptr,
                                         QStringLiteral("OK"), {}, window());
    alert->show();
    return;
  }
  styleChoiceButton(m_currentLocationButton, true);
  styleChoiceButton(m_allLocationsButton, false);
  m_locationType = SearchSettings::kCurrentLocation;
}

void SearchSettingsViewController::setPeopleButtonSelected(bool selected) {
  styleChoiceButton(m_peopleButton, selected);
}

void SearchSettingsViewController::setProjectsButtonSelected(bool selected) {
  styleChoiceButton(m_projectsButton, selected);
}

void SearchSettingsViewController::setPeopleEnabled() {
  m_resultsType = resultsTypeAfterPeoplePressed(m_resultsType);
  // The button styles follow the new type: People lit unless only demanders, Projects lit unless
  // only providers, so kProvidersAndDemanders lights both.
  setPeopleButtonSelected(m_resultsType != SearchSettings::kDemanders);
  setProjectsButtonSelected(m_resultsType != SearchSettings::kProviders);
}

void SearchSettingsViewController::setProjectsEnabled() {
  m_resultsType = resultsTypeAfterProjectsPressed(m_resultsType);
  setPeopleButtonSelected(m_resultsType != SearchSettings::kDemanders);
  setProjectsButtonSelected(m_resultsType != SearchSettings::kProviders);
}

void SearchSettingsViewController::peopleButtonPressed() {
  setPeopleEnabled();
}

void SearchSettingsViewController::projectsButtonPressed() {
  setProjectsEnabled();
}

// ----- searching and cancelling

void SearchSettingsViewController::searchButtonPressed() {
  QStringList keywords;
  // Keywords are each chip's text in strip order, the chip still being typed included.
  for (HVTagView* tag : std::as_const(m_tags)) keywords << tag->textField()->text();
  auto settings = SearchSettings::initWithCategory(m_selectedCategory, m_selectedSchool, keywords,
                                                   m_locationType, m_resultsType);
  // Without a delegate the press does nothing.
  if (SearchSettingsViewControllerDelegate* d = delegate())
    d->searchSettingsViewControllerFinishedWithSettings(settings);
}

void SearchSettingsViewController::cancelButtonPressed() {
  // Cancel uses the same callback as Search, with null settings.
  if (SearchSettingsViewControllerDelegate* d = delegate())
    d->searchSettingsViewControllerFinishedWithSettings(nullptr);
}

void SearchSettingsViewController::showInfo(const QString& message) {
  // A title-less alert with a single OK button and no delegate.
  auto* alert = new halvery::AlertView(QString(), message, nullptr, QStringLiteral("OK"), {}, window());
  alert->show();
}

void SearchSettingsViewController::schoolInfoButtonPressed() {
  showInfo(kSchoolInfoMessage);
}

void SearchSettingsViewController::keywordsInfoPressed() {
  showInfo(kKeywordsInfoMessage);
}

// ----- keyword chips

void SearchSettingsViewController::setPlaceholderShown(bool shown) {
  m_searchField->setPlaceholderText(shown ? kKeywordsPlaceholder : QString());
}

void SearchSettingsViewController::newTagButtonPressed() {
  startEditingNewTag();
}

void SearchSettingsViewController::startEditingNewTag() {
  // The placeholder goes as soon as a chip is started, even when the early return below adds none.
  setPlaceholderShown(false);
  HVTagView* last = m_tags.isEmpty() ? nullptr : m_tags.last();
  if (last && last->textField()->isEditing()) {
    // An empty chip still being typed is reused: no second empty chip is added.
    if (last->textField()->text().isEmpty()) return;
    // A non-empty chip is fitted to its text first, so the new chip's x below follows its final
    // width.
    adjustFramesForTag(last);
  }
  // The new chip starts kTagSpacing after the last chip's right edge, or at kFirstTagX for the
  // first.
  const int x = last ? last->geometry().x() + last->width() + kTagSpacing : kFirstTagX;
  auto* tag = new HVTagView(QRect(x, kTagY, kNewTagWidth, kTagHeight), this, m_tagsScrollView->contentView());
  tag->show();
  m_tags.append(tag);
  // The chip fits itself to every accepted change, not only before the next one.
  halvery::TextField* field = tag->textField();
  QPointer<HVTagView> chip(tag);
  // The chip only refits while it is the last one; once it is deleted the guarded pointer is null
  // and the handler does nothing.
  connect(field, &QLineEdit::textEdited, this, [this, chip] {
    if (chip && !m_tags.isEmpty() && m_tags.last() == chip) adjustFramesForTag(chip);
  });
  const QSize content = m_tagsScrollView->contentSize();
  // The strip grows by the new chip's starting width so scrollRectToVisible can reach it;
  // adjustFramesForTag later sets the exact width.
  m_tagsScrollView->setContentSize(QSize(content.width() + kNewTagWidth, content.height()));
  m_tagsScrollView->scrollRectToVisible(tag->geometry(), false);
  // Focus moves to the new chip, then the new-keyword button shrinks to the space right of it.
  field->becomeFirstResponder();
  resizeSecondaryNewTagButton();
}

// endEditing is true from Return, which drops focus; a blank or comma passes false because
// startEditingNewTag moves focus to the next chip straight after.
void SearchSettingsViewController::finishedEditingLastTag(bool endEditing) {
  if (m_tags.isEmpty()) return;
  HVTagView* last = m_tags.last();
  adjustFramesForTag(last);
  if (endEditing) firstResponderResign();
  // A finished chip can only be deleted.
  last->textField()->setAttribute(Qt::WA_TransparentForMouseEvents);
  last->textField()->setFocusPolicy(Qt::NoFocus);
}

void SearchSettingsViewController::adjustFramesForTag(HVTagView* tag) {
  if (!tag) return;
  // The chip is refit first: the button and the strip width below both read its new frame.
  tag->adjustFrames();
  resizeSecondaryNewTagButton();
  // The strip's content ends kTagSpacing past this chip's right edge and takes the strip's own
  // height.
  m_tagsScrollView->setContentSize(
      QSize(tag->geometry().x() + tag->width() + kTagSpacing, m_tagsScrollView->height()));
  m_tagsScrollView->scrollRectToVisible(tag->geometry(), false);
}

void SearchSettingsViewController::tagViewDeletePressed(HVTagView* tag) {
  // A chip not in the list, such as one already deleted, is ignored, so a repeated press cannot
  // shift the others twice.
  if (!tag || !m_tags.contains(tag)) return;
  // Every chip from this one rightwards slides left by its width plus spacing: with a 60-wide chip
  // and a spacing of 5, each later chip moves 65 pixels. The deleted chip moves too but is hidden
  // below.
  const int shift = tag->width() + kTagSpacing;
  for (HVTagView* other : std::as_const(m_tags)) {
    if (other->x() >= tag->x()) other->move(other->x() - shift, other->y());
  }
  if (tag->textField()->isEditing()) {
    // Through firstResponderResign when it is the tracked focus, which also clears the form's
    // keyboard inset; otherwise the chip's field resigns on its own.
    if (m_firstResponder == tag->textField()) {
      firstResponderResign();
    } else {
      tag->textField()->resignFirstResponder();
    }
  }
  m_tags.removeOne(tag);
  // The delegate is cut before the deferred delete so the chip reports nothing more, and deletion
  // waits for the event loop so the call that led here can finish first.
  tag->setDelegate(nullptr);
  tag->hide();
  tag->deleteLater();
  // The strip now ends exactly at the last chip's right edge, or at 0 with no chips.
  const int right = m_tags.isEmpty() ? 0 : m_tags.last()->x() + m_tags.last()->width();
  m_tagsScrollView->setContentSize(QSize(right, m_tagsScrollView->height()));
  // The shorter strip may no longer reach where it was scrolled to, which would leave it empty
  // but for a sliver of the last chip: it comes back to its end.
  const int furthest = std::max(0, right - m_tagsScrollView->width());
  if (m_tagsScrollView->contentOffset().x() > furthest)
    m_tagsScrollView->setContentOffset(QPointF(furthest, 0), false);
  // The placeholder returns only once the last chip is gone.
  if (m_tags.isEmpty()) setPlaceholderShown(true);
  resizeSecondaryNewTagButton();
}

void SearchSettingsViewController::resizeSecondaryNewTagButton() {
  // The last chip's frame as seen beside the strip (it scrolls with the strip).
  QRect frame(m_tagsScrollView->pos(), QSize(0, 0));
  if (!m_tags.isEmpty()) {
    const QRect chip = m_tags.last()->geometry();
    frame = QRect(m_tags.last()->parentWidget()->mapTo(m_keywordsBox, chip.topLeft()), chip.size());
  }
  // Example: a chip at x 5, 60 wide, with the strip unscrolled, ends at 65, so the button spans 65
  // to 280, 215 wide; a chip past the strip's right edge leaves it 0 wide. With no chips it starts
  // at the strip's x and covers it all.
  const int right = frame.x() + frame.width();
  QRect button = m_secondaryNewTagButton->geometry();
  button.setX(right);
  button.setWidth(std::max(0, m_tagsScrollView->width() - right));
  m_secondaryNewTagButton->setGeometry(button);
}

// ----- text fields

void SearchSettingsViewController::textFieldDidBeginEditing(halvery::TextField* field) {
  // Every field that starts editing, chips included, is tracked so firstResponderResign and
  // keyboardDidShow know what has focus.
  m_firstResponder = field;
  if (field != m_schoolField) return;
  // The read-only school field gives focus straight back; the selector opens on the next
  // event-loop turn, and not at all if it was destroyed in between.
  firstResponderResign();
  QPointer<HVSchoolSelector> selector(m_schoolPicker);
  QTimer::singleShot(0, this, [selector] {
    if (selector) selector->showSelector();
  });
}

bool SearchSettingsViewController::textFieldShouldChangeCharacters(halvery::TextField* field, int, int,
                                                                   const QString& replacement) {
  // The search and school fields take any change; every other field is a chip.
  if (field == m_schoolField || field == m_searchField) return true;
  // A blank or comma never enters a chip: on a non-empty chip it finishes it and starts the next,
  // on an empty one it is just dropped.
  if (replacement == QLatin1String(" ") || replacement == QLatin1String(",")) {
    if (!field->text().isEmpty()) {
      finishedEditingLastTag(false);
      startEditingNewTag();
    }
    return false;
  }
  // Any other change refits the last chip before the text changes; the textEdited handler refits
  // it again afterwards.
  if (!m_tags.isEmpty()) adjustFramesForTag(m_tags.last());
  return true;
}

bool SearchSettingsViewController::textFieldShouldReturn(halvery::TextField* field) {
  // Return on a non-empty chip finishes it and drops focus; on an empty chip it stays open. The
  // answer is true in every case.
  if (field != m_schoolField && field != m_searchField && !field->text().isEmpty())
    finishedEditingLastTag(true);
  return true;
}

void SearchSettingsViewController::firstResponderResign() {
  // A TextField resigns through its own method, any other widget just loses focus; the form's
  // bottom inset is cleared even when nothing had focus.
  if (auto* field = qobject_cast<halvery::TextField*>(m_firstResponder.data())) {
    field->resignFirstResponder();
  } else if (m_firstResponder) {
    m_firstResponder->clearFocus();
  }
  m_fieldsScrollView->setContentInset(QMargins());
}

// ----- keyboard

void SearchSettingsViewController::keyboardDidShow(const halvery::KeyboardNotification& notification) {
  // The keyboard's end frame comes in window coordinates and is mapped into this screen's.
  const QRect keyboard(mapFromGlobal(window()->mapToGlobal(notification.endFrame.topLeft())),
                       notification.endFrame.size());
  const QRect strip(m_tagsScrollView->mapTo(this, QPoint(0, 0)), m_tagsScrollView->size());
  QWidget* editing = m_firstResponder;
  // A form field other than the school field gets room: the form gains a bottom inset of the
  // keyboard's height and scrolls down by the same amount.
  if (editing && editing != m_schoolField && m_fieldsScrollView->isAncestorOf(editing)) {
    m_fieldsScrollView->setContentInset(QMargins(0, 0, 0, keyboard.height()));
    m_fieldsScrollView->setContentOffset(QPointF(0, keyboard.height()), false);
  }
  const int stripBottom = strip.y() + strip.height();
  // If the chips strip, as measured on entry, reaches below the keyboard's top, the form scrolls
  // down by the overlap: a strip ending at 354 over a keyboard top of 300 adds 54.
  if (stripBottom > keyboard.y()) {
    const QPointF offset = m_fieldsScrollView->contentOffset();
    m_fieldsScrollView->setContentOffset(QPointF(offset.x(), offset.y() + stripBottom - keyboard.y()), false);
  }
}

void SearchSettingsViewController::keyboardDidHide(const halvery::KeyboardNotification&) {}

// ----- school

void SearchSettingsViewController::schoolSelectorDidSelectSchool(HVSchoolSelectorView*,
                                                                 std::shared_ptr<HVSchool> school) {
  // The overlay closes first; a null school empties the field, bringing back its Any School
  // placeholder, and the search then carries no school.
  m_schoolPicker->hideSelector();
  m_schoolField->setText(school ? school->schoolName : QString());
  m_selectedSchool = std::move(school);
}

void SearchSettingsViewController::schoolSelectorDidCancel(HVSchoolSelectorView*) {
  // Cancelling keeps whatever school was chosen before.
  m_schoolPicker->hideSelector();
}

// ----- the menu and the sign-in gate

bool SearchSettingsViewController::signedIn() const {
  // Signed in only when a login model exists and reports so.
  return loginModel() && loginModel()->loggedIn();
}

std::int32_t SearchSettingsViewController::signedInUserID() const {
  // 0 stands for signed out or signed in without a user record; viewWillAppear treats 0 as a
  // visitor's keywords.
  return signedIn() && loginModel()->loggedInUser() ? loginModel()->loggedInUser()->userID : 0;
}

void SearchSettingsViewController::showMenuAnimated(bool animated) {
  // Before the menu opens an empty last chip is removed; with no chips the strip is reset to zero
  // width and the placeholder and full-width button return.
  if (!m_tags.isEmpty()) {
    if (m_tags.last()->textField()->text().isEmpty()) tagViewDeletePressed(m_tags.last());
  } else if (m_tagsScrollView) {
    m_tagsScrollView->setContentSize(QSize(0, m_tagsScrollView->contentSize().height()));
    setPlaceholderShown(true);
    resizeSecondaryNewTagButton();
  }
  HVViewController::showMenuAnimated(animated);
  // Focus drops after the base has shown the menu, and only once the scene exists.
  if (m_fieldsScrollView) firstResponderResign();
}

void SearchSettingsViewController::layoutHomeMenu() {
  HVViewController::layoutHomeMenu();
  // Cancel stays above whatever the base lays out for the menu.
  if (m_cancelButton) m_cancelButton->raise();
}

void SearchSettingsViewController::searchIconButtonPressed() {
  // The search icon on the search screen itself just closes the menu.
  hideMenuAnimated(true);
}

void SearchSettingsViewController::menuTilePressedAtIndex(HVMenu* menu, int index) {
  // Tile 0 closes the menu; tiles 2 to 6 ask a signed-out user to sign in; every other tile, and 2
  // to 6 once signed in, goes to the base.
  if (index == 0) {
    hideMenuAnimated(true);
  } else if (index >= 2 && index <= 6 && !signedIn()) {
    showSignInGate();
  } else {
    HVViewController::menuTilePressedAtIndex(menu, index);
  }
}

void SearchSettingsViewController::showSignInGate() {
  // This screen is the alert's delegate so alertViewClickedButtonAtIndex hears the answer.
  auto* alert = new halvery::AlertView(QString(), kSignInRequiredMessage, this, QStringLiteral("Cancel"),
                                       {QStringLiteral("Sign Up")}, window());
  alert->show();
}

void SearchSettingsViewController::alertViewClickedButtonAtIndex(halvery::AlertView* alertView,
                                                                 qint64 buttonIndex) {
  // The button is matched by its title, so Cancel, or any other title, does nothing.
  if (alertView && alertView->buttonTitleAtIndex(buttonIndex) == QLatin1String("Sign Up")) openLoginScreen();
}

void SearchSettingsViewController::menuLoginPressed(HVMenu* menu) {
  // The base handles the press first, then the login screen is pushed.
  HVViewController::menuLoginPressed(menu);
  openLoginScreen();
}

void SearchSettingsViewController::openLoginScreen() {
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("LoginViewController"));
  // Nothing is pushed when the storyboard gives no screen; a screen that is not an HVLoginScreen
  // is pushed without a delegate.
  if (!screen) return;
  if (auto* login = dynamic_cast<HVLoginScreen*>(screen)) login->setDelegate(this);
  navigationController()->pushViewController(screen, true);
}

void SearchSettingsViewController::loginViewControllerFinishedLogin() {
  // Finishing sign-in shows the tutorial, once, from this screen.
  showTutorialOnceAfterSignIn(this);
}

void SearchSettingsViewController::tutorialViewControllerFinished(QWidget*) {
  // The tutorial is marked as seen, then navigation pops back to this screen.
  rememberTutorialViewed();
  if (navigationController()) navigationController()->popToViewController(this, true);
}
