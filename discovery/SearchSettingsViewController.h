#pragma once
// The search settings screen, one for the life of the process: the person
// picks where to search, whom to find, an industry, keywords (typed as chips)
// and a school, and hands the settings to the screen that opened it. Whatever
// was set stays set between openings.

#include <QList>
#include <QPointer>

#include <cstdint>
#include <memory>

#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "discovery/HVTagView.h"
#include "platform/system/WeakDelegate.h"
#include "platform/widgets/AlertView.h"

class HVContext;
class HVSchool;
class HVSchoolSelector;
class HVWorkCategory;
class QLabel;
class QPushButton;

namespace halvery {
class PickerView;
class ScrollView;
class Storyboard;
class TextField;
struct KeyboardNotification;
}  // namespace halvery

class SearchSettingsViewController : public HVViewController,
                                     public HVSearchSettingsScreen,
                                     public HVTagViewDelegate,
                                     public HVSchoolSelectorDelegate,
                                     public LoginViewControllerDelegate,
                                     public HVTutorialViewControllerDelegate,
                                     public halvery::AlertViewDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("SearchSettingsViewController");
  static inline const QString kAllIndustriesTitle = QStringLiteral("All Industries");
  static inline const QString kKeywordsPlaceholder = QStringLiteral("Keywords");
  static inline const QString kSignInRequiredMessage = QStringLiteral("To proceed, you must log in. Thx.");
  static inline const QString kNoLocationAccessMessage =
      QStringLiteral("This app does not have access to your location, please enable it in settings");
  static inline const QString kSchoolInfoMessage =
      QStringLiteral("School narrows search results to alumni or current students of selected institution.");
  static inline const QString kKeywordsInfoMessage = QStringLiteral(
      "Keywords are pulled from talent profiles and allow for greater specificity in discovery process.");

  // Chip geometry in the keyword strip.
  static constexpr int kFirstTagX = 10;
  static constexpr int kTagSpacing = 5;
  static constexpr int kNewTagWidth = 50;
  static constexpr int kTagY = 5;
  static constexpr int kTagHeight = 30;

  explicit SearchSettingsViewController(HVContext& context, QWidget* parent = nullptr);
  ~SearchSettingsViewController() override;

  // Registers the screen under its identifier; the context keeps the one it makes.
  static void registerInStoryboard(halvery::Storyboard& storyboard);
  // The one screen, made on first call and kept by the context.
  static SearchSettingsViewController* sharedSearch(HVContext& context);

  // The results choice after a touch of people or projects: one kind always stays chosen.
  static std::int32_t resultsTypeAfterPeoplePressed(std::int32_t resultsType);
  static std::int32_t resultsTypeAfterProjectsPressed(std::int32_t resultsType);

  // HVSearchSettingsScreen
  void setDelegate(SearchSettingsViewControllerDelegate* delegate) override { m_delegate.set(delegate); }
  SearchSettingsViewControllerDelegate* delegate() const { return m_delegate.get(); }

  // --- life ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // --- actions of the scene ---
  void searchButtonPressed();
  void cancelButtonPressed();
  void schoolInfoButtonPressed();
  void keywordsInfoPressed();
  void newTagButtonPressed();
  void allLocationButtonPressed();
  void currentLocationButtonPressed();
  void peopleButtonPressed();
  void projectsButtonPressed();

  // --- own steps ---
  void keyboardDidShow(const halvery::KeyboardNotification& notification);
  void keyboardDidHide(const halvery::KeyboardNotification& notification);
  void firstResponderResign();
  void startEditingNewTag();
  void finishedEditingLastTag(bool endEditing);
  void adjustFramesForTag(HVTagView* tag);
  void resizeSecondaryNewTagButton();
  void setPeopleEnabled();
  void setProjectsEnabled();
  void setPeopleButtonSelected(bool selected);
  void setProjectsButtonSelected(bool selected);

  // --- overrides of the screen base ---
  void showMenuAnimated(bool animated) override;
  void layoutHomeMenu() override;
  void searchIconButtonPressed() override;
  void menuTilePressedAtIndex(HVMenu* menu, int index) override;
  void menuLoginPressed(HVMenu* menu) override;

  // --- text fields and chips ---
  void textFieldDidBeginEditing(halvery::TextField* field) override;
  bool textFieldShouldChangeCharacters(halvery::TextField* field, int start, int length,
                                       const QString& replacement) override;
  bool textFieldShouldReturn(halvery::TextField* field) override;
  void tagViewDeletePressed(HVTagView* tag) override;

  // --- hand-backs ---
  void schoolSelectorDidSelectSchool(HVSchoolSelectorView* selector,
                                     std::shared_ptr<HVSchool> school) override;
  void schoolSelectorDidCancel(HVSchoolSelectorView* selector) override;
  void loginViewControllerFinishedLogin() override;
  void tutorialViewControllerFinished(QWidget* tutorial) override;
  void alertViewClickedButtonAtIndex(halvery::AlertView* alertView, qint64 buttonIndex) override;

  // --- state and parts, for the screen's own tests ---
  const std::shared_ptr<HVSchool>& selectedSchool() const { return m_selectedSchool; }
  const std::shared_ptr<HVWorkCategory>& selectedCategory() const { return m_selectedCategory; }
  std::int32_t locationType() const { return m_locationType; }
  std::int32_t resultsType() const { return m_resultsType; }
  QWidget* topBar() const { return m_topBar; }
  QLabel* titleLabel() const { return m_titleLabel; }
  QPushButton* searchButton() const { return m_searchButton; }
  QPushButton* cancelButton() const { return m_cancelButton; }
  halvery::ScrollView* fieldsScrollView() const { return m_fieldsScrollView; }
  halvery::TextField* searchField() const { return m_searchField; }
  halvery::TextField* schoolField() const { return m_schoolField; }
  QPushButton* currentLocationButton() const { return m_currentLocationButton; }
  QPushButton* allLocationsButton() const { return m_allLocationsButton; }
  QPushButton* peopleButton() const { return m_peopleButton; }
  QPushButton* projectsButton() const { return m_projectsButton; }
  halvery::ScrollView* tagsScrollView() const { return m_tagsScrollView; }
  QPushButton* keywordInfoButton() const { return m_keywordInfoButton; }
  QPushButton* schoolInfoButton() const { return m_schoolInfoButton; }
  const QList<HVTagView*>& tags() const { return m_tags; }
  QPushButton* secondaryNewTagButton() const { return m_secondaryNewTagButton; }
  halvery::PickerView* industryPicker() const { return m_industryPicker; }
  HVSchoolSelector* schoolPicker() const { return m_schoolPicker; }
  QWidget* firstResponder() const { return m_firstResponder; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildScene();
  void styleChoiceButton(QPushButton* button, bool chosen);
  bool locationAuthorized() const;
  bool signedIn() const;
  void showSignInGate();
  void openLoginScreen();
  void showInfo(const QString& message);
  void setPlaceholderShown(bool shown);
  // The signed-in user's identifier, 0 with nobody signed in.
  std::int32_t signedInUserID() const;

  std::shared_ptr<HVSchool> m_selectedSchool;
  std::shared_ptr<HVWorkCategory> m_selectedCategory;
  std::int32_t m_locationType = 0;
  std::int32_t m_resultsType = 0;
  QWidget* m_topBar = nullptr;
  QLabel* m_titleLabel = nullptr;
  QPushButton* m_searchButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  halvery::ScrollView* m_fieldsScrollView = nullptr;
  halvery::TextField* m_searchField = nullptr;
  halvery::TextField* m_schoolField = nullptr;
  QPushButton* m_currentLocationButton = nullptr;
  QPushButton* m_allLocationsButton = nullptr;
  QPushButton* m_peopleButton = nullptr;
  QPushButton* m_projectsButton = nullptr;
  halvery::ScrollView* m_tagsScrollView = nullptr;
  QPushButton* m_keywordInfoButton = nullptr;
  QPushButton* m_schoolInfoButton = nullptr;
  QList<HVTagView*> m_tags;
  QPushButton* m_secondaryNewTagButton = nullptr;
  halvery::PickerView* m_industryPicker = nullptr;
  HVSchoolSelector* m_schoolPicker = nullptr;
  QPointer<QWidget> m_firstResponder;
  halvery::WeakDelegate<SearchSettingsViewControllerDelegate> m_delegate;
  // The keyword strip, the field behind it and the new-chip button share this box.
  QWidget* m_keywordsBox = nullptr;
  // Whose keywords the chips are: the user signed in when the screen last appeared (0: nobody).
  std::int32_t m_keywordsOf = 0;
};
