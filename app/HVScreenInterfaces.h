#pragma once
// What the screens of the feature libraries offer one another without linking
// one another: the hand-back listeners, and the set-up operations of the
// screens and views that the storyboard makes by identifier. A screen made by
// identifier is asked for the interface with dynamic_cast.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class HVSchool;
class HVBooking;
class HVUser;
class SearchSettings;
class QLabel;
class QRect;
class QUrl;
class QWidget;

// The search settings screen hands its result to the screen that opened it.
class SearchSettingsViewControllerDelegate {
 public:
  // Null settings: the person cancelled.
  virtual void searchSettingsViewControllerFinishedWithSettings(
      std::shared_ptr<const SearchSettings> settings) = 0;

 protected:
  ~SearchSettingsViewControllerDelegate() = default;
};

// "SearchSettingsViewController": the context keeps the one screen its factory
// makes (`sharedSearch`, HVContext::sharedScreen), also when it is popped.
class HVSearchSettingsScreen {
 public:
  virtual void setDelegate(SearchSettingsViewControllerDelegate* delegate) = 0;

 protected:
  ~HVSearchSettingsScreen() = default;
};

// The search screen at the root of the navigation stack.
class HVSearchRootScreen {
 public:
  virtual void getSearchResultsWithSettings(std::shared_ptr<const SearchSettings> settings) = 0;
  virtual void setShouldSwitchToMapOnAppear(bool shouldSwitch) = 0;

 protected:
  ~HVSearchRootScreen() = default;
};

// The sign-in screen tells the screen that opened it when a user signed in.
class LoginViewControllerDelegate {
 public:
  virtual void loginViewControllerFinishedLogin() = 0;

 protected:
  ~LoginViewControllerDelegate() = default;
};

// "LoginViewController".
class HVLoginScreen {
 public:
  virtual void setDelegate(LoginViewControllerDelegate* delegate) = 0;

 protected:
  ~HVLoginScreen() = default;
};

// "HVProfileViewController".
class HVProfileScreen {
 public:
  virtual void setUserProfile(std::shared_ptr<HVUser> user) = 0;

 protected:
  ~HVProfileScreen() = default;
};

// The account screen tells the profile that opened it about a saved change.
class HVAccountViewControllerDelegate {
 public:
  virtual void userDidUpdateInformation(std::shared_ptr<HVUser> user) = 0;

 protected:
  ~HVAccountViewControllerDelegate() = default;
};

// "HVAccountViewController".
class HVAccountScreen {
 public:
  virtual void setDelegate(HVAccountViewControllerDelegate* delegate) = 0;

 protected:
  ~HVAccountScreen() = default;
};

// The applicants screen hands a hire or a deletion to the screen that opened it.
class HVApplicantsViewControllerDelegate {
 public:
  virtual void applicantsViewControllerDidChooseApplicant(QWidget* screen, std::shared_ptr<HVUser> applicant,
                                                          std::shared_ptr<HVBooking> booking) = 0;
  virtual void applicantsViewControllerDidDeleteBooking(QWidget* screen,
                                                        std::shared_ptr<HVBooking> booking) = 0;

 protected:
  ~HVApplicantsViewControllerDelegate() = default;
};

// "HVApplicantsViewController": one project with its parties and applicants.
class HVApplicantsScreen {
 public:
  // A null delegate: hires and deletions are not passed on.
  virtual void setupWithBooking(std::shared_ptr<HVBooking> booking, bool allowHiring, bool allowDeleting,
                                bool showApplicants, bool showDemanderAndProvider,
                                HVApplicantsViewControllerDelegate* delegate) = 0;

 protected:
  ~HVApplicantsScreen() = default;
};

class HVFavouritesRow;

// What the talent row of the favourites and applicants lists reports.
class HVFavouritesCellDelegate {
 public:
  virtual void favouritesCellBookPressed(HVFavouritesRow* cell) = 0;
  virtual void favouritesCellMessagePressed(HVFavouritesRow* cell) = 0;
  virtual void favouritesCellLocationPressed(HVFavouritesRow* cell) = 0;
  // Reported by no touch: lists open a row through the table's row selection.
  virtual void favouritesCellTapped(HVFavouritesRow* cell) = 0;
  // Lists whose rows never enter delete mode need not answer it.
  virtual void favouritesCellDeletePressed(HVFavouritesRow* cell) { (void)cell; }

 protected:
  ~HVFavouritesCellDelegate() = default;
};

// "HVFavouritesCell": the talent row of the favourites and applicants lists
// (a widget 320 x 120 made new by each instantiation). It knows no user record
// beyond the one whose photo it shows: the list fills its texts and chooses
// its buttons. Both button-column states shape the column together, so a fill
// that sets both never leaves the column of an earlier fill.
class HVFavouritesRow {
 public:
  static constexpr int kRowHeight = 120;
  static constexpr int kRowWidth = 320;

  virtual QWidget* rowWidget() = 0;
  // Not owned, not cleared by the row; a QObject delegate is held weakly.
  virtual void setDelegate(HVFavouritesCellDelegate* delegate) = 0;
  // "name\raddress": the name in font type 5 size 20, the address in type 5 size 10.
  virtual void setAttributedTitleWithNameString(const QString& name, const QString& address) = 0;
  virtual void setNumberOfDollarSigns(std::int32_t count, std::int32_t badgeType, bool isLinkedConnected) = 0;
  virtual QLabel* descriptionLabel() const = 0;
  virtual QLabel* hourlyRateLabel() const = 0;
  // Shows "Profile-Blank", then the user's photo when it arrives, as long as
  // the row still shows this user and is on screen. A photo that does not load
  // leaves the placeholder.
  virtual void showPictureOfUser(const std::shared_ptr<HVUser>& user) = 0;
  virtual std::shared_ptr<HVUser> shownUser() const = 0;

  virtual void showDeleteButton(bool animated) = 0;
  virtual void hideDeleteButton(bool animated) = 0;
  virtual bool deleteShowing() const = 0;
  virtual void setHireAndMessageHidden(bool hidden) = 0;
  virtual void setHireHidden(bool hidden) = 0;
  virtual bool hireAndMessageHidden() const = 0;
  virtual bool hireHidden() const = 0;

 protected:
  ~HVFavouritesRow() = default;
};

// "HVMessageViewController".
class HVMessageScreen {
 public:
  virtual void setupWithUser(std::shared_ptr<HVUser> user) = 0;

 protected:
  ~HVMessageScreen() = default;
};

// The hire form hands the hire, or its cancelling, to its delegate.
class HVCreateBookingViewControllerDelegate {
 public:
  virtual void createBookingViewControllerDidCancel() = 0;
  // `token`: the card token's identifier, empty when the card on file pays.
  virtual void createBookingViewControllerDidFinishWithUser(std::shared_ptr<HVUser> provider,
                                                            const QString& title, double amount,
                                                            const QDateTime& date, const QString& description,
                                                            const QString& token, bool wantsICA) = 0;

 protected:
  ~HVCreateBookingViewControllerDelegate() = default;
};

// "HVCreateBookingViewController". When the backend refuses the hire, the
// delegate stops the form's progress overlay (the form is a screen of the
// screen base) and shows the errors, so the person can correct and send again.
class HVCreateBookingScreen {
 public:
  virtual void setDelegate(HVCreateBookingViewControllerDelegate* delegate) = 0;
  virtual void setupWithInfo(std::shared_ptr<HVUser> provider) = 0;

 protected:
  ~HVCreateBookingScreen() = default;
};

// The post form's result envelope: the new project as the backend answered it,
// its demander (the signed-in user record itself, not a dictionary) and no
// provider (a posted project has nobody hired yet).
struct HVPostBookingResult {
  std::shared_ptr<HVBooking> booking;  // the reply's "response"; its demander is not set
  std::shared_ptr<HVUser> demander;    // the signed-in user
};

// The post form hands the posted project to the screen that opened it, which
// pops the form.
class HVPostBookingViewControllerDelegate {
 public:
  virtual void postBookingViewControllerDidFinishWithResult(const HVPostBookingResult& result) = 0;

 protected:
  ~HVPostBookingViewControllerDelegate() = default;
};

// "HVPostBookingViewController": pushed by the projects screen, which is its delegate.
class HVPostBookingScreen {
 public:
  // Not owned; it outlives the form (a screen below it on the stack).
  virtual void setDelegate(HVPostBookingViewControllerDelegate* delegate) = 0;

 protected:
  ~HVPostBookingScreen() = default;
};

class HVVideoPitchPlayer;

// The video pitch player's buttons.
class HVVideoPitchViewDelegate {
 public:
  virtual void videoPitchViewCancelPressed(HVVideoPitchPlayer* player) = 0;
  virtual void videoPitchViewMessagePressed(HVVideoPitchPlayer* player) = 0;
  virtual void videoPitchViewHirePressed(HVVideoPitchPlayer* player) = 0;
  virtual void videoPitchViewFavouritePressed(HVVideoPitchPlayer* player) = 0;

 protected:
  ~HVVideoPitchViewDelegate() = default;
};

// "HVVideoPitchView": a view (not a screen) that the screen base puts over
// itself. The delegate is the screen, which outlives the player in it.
class HVVideoPitchPlayer {
 public:
  // The phone's initWithFrame:delegate:showMessageHireFavourite:urlToPlay:favouriteButtonSelected:.
  virtual void setupWithFrame(const QRect& frame, HVVideoPitchViewDelegate* delegate,
                              bool showMessageHireFavourite, const QUrl& urlToPlay,
                              bool favouriteButtonSelected) = 0;
  virtual void showVideoPitchView() = 0;
  virtual void dismissVideoPitchView() = 0;
  // Shows the favourite mark on or off; the player never changes it itself.
  virtual void setFavouriteButtonSelected(bool selected) = 0;

 protected:
  ~HVVideoPitchPlayer() = default;
};

// The first-run tutorial tells the screen that opened it when the person leaves it.
class HVTutorialViewControllerDelegate {
 public:
  virtual void tutorialViewControllerFinished(QWidget* tutorial) = 0;

 protected:
  ~HVTutorialViewControllerDelegate() = default;
};

// "HVTutorialViewController": a screen without the home menu. The opener
// pushes it and, once told it finished, pops it (and sets any flag of its own).
class HVTutorialScreen {
 public:
  // Not owned; it outlives the tutorial (a screen below it on the stack).
  virtual void setDelegate(HVTutorialViewControllerDelegate* delegate) = 0;

 protected:
  ~HVTutorialScreen() = default;
};

class HVSchoolSelectorView;

// The school selector reports the choice, or going back; hiding it is the owner's.
class HVSchoolSelectorDelegate {
 public:
  // Null school: the person chose "No School".
  virtual void schoolSelectorDidSelectSchool(HVSchoolSelectorView* selector,
                                             std::shared_ptr<HVSchool> school) = 0;
  virtual void schoolSelectorDidCancel(HVSchoolSelectorView* selector) = 0;

 protected:
  ~HVSchoolSelectorDelegate() = default;
};

// "HVSchoolSelector": an overlay view (not a screen) in which the person looks a
// school up by name and picks one. The owner makes it by identifier, parents it
// to its view at (0, 20, 320, the view's height) (it lays itself out to any
// size), hides it with halvery::setViewAlpha(view, 0), sets itself as delegate
// and shows and hides it. The delegate is held weakly; an owner clears it
// (setDelegate(nullptr)) before it goes.
class HVSchoolSelectorView {
 public:
  virtual void setDelegate(HVSchoolSelectorDelegate* delegate) = 0;
  // Fades in over half a second with the keyboard in its search field.
  virtual void showSelector() = 0;
  // Ends editing and fades out over half a second.
  virtual void hideSelector() = 0;

 protected:
  ~HVSchoolSelectorView() = default;
};
