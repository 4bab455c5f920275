#pragma once
// One user's profile: the photo with a blurred band under a row of buttons,
// the name with the distance, the tagline or company description, the
// portfolio, the user's open projects, the profile fields and the reviews.
// The same screen serves the signed-in user's own profile and anyone else's.

#include <QList>
#include <QPointer>

#include <memory>

#include "app/HVLoginModel.h"
#include "app/HVScreenInterfaces.h"
#include "app/HVViewController.h"
#include "platform/widgets/WebView.h"

class HVBooking;
struct HVReviewEntry;
class QLabel;
class QPushButton;

namespace halvery {
class ImageButton;
class ImageView;
class ScrollView;
class Storyboard;
}  // namespace halvery

class HVProfileViewController : public HVViewController,
                                public HVProfileScreen,
                                public FavouritesUpdateDelegate,
                                public HVAccountViewControllerDelegate,
                                public LoginViewControllerDelegate,
                                public halvery::WebViewDelegate {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("HVProfileViewController");
  static inline const QString kSignInRequiredMessage = QStringLiteral("To proceed, you must log in. Thx");
  static constexpr int kPhotoHeight = 240;
  static constexpr int kToolbarHeight = 50;
  static constexpr int kDescriptionHeight = 44;
  static constexpr int kPortfolioTop = 70;
  static constexpr int kPortfolioFadeMs = 500;
  static constexpr int kPortfolioTimeoutMs = 20000;

  explicit HVProfileViewController(HVContext& context, QWidget* parent = nullptr);
  ~HVProfileViewController() override;

  static void registerInStoryboard(halvery::Storyboard& storyboard);

  // HVProfileScreen: the user to show, set before the view loads.
  void setUserProfile(std::shared_ptr<HVUser> user) override;
  const std::shared_ptr<HVUser>& userProfile() const { return m_userProfile; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // No home menu.
  void layoutHomeMenu() override {}

  // --- building the page ---
  void setupWithUser(const std::shared_ptr<HVUser>& user);
  void setAttributedTitleWithNameString(const QString& name, const QString& address);
  void blurProfileToolbar();
  // Each adds one section at *offset to the scroll view, moves *offset past it and returns it.
  QWidget* addHeaderWithTitle(const QString& title, int* offset);
  QWidget* addBookingCellWithBooking(const HVBooking& booking, int* offset, int tag);
  QWidget* addFieldWithTitle(const QString& title, const QString& text, int* offset);

  // --- reviews ---
  void getReviewsWithUser(const HVUser& user);
  void formatReviews(const QList<HVReviewEntry>& reviews);

  // --- portfolio ---
  void viewPortfolioPressed();
  void showPortfolioViewWithURL(const QUrl& url);
  void hidePortfolioView();
  void webViewDidFinishLoad(halvery::WebView* webView) override;
  void webViewDidFailLoadWithError(halvery::WebView* webView, const QString& error) override;

  // --- buttons ---
  void backButtonPressed();
  void backPressed();
  void watchPitchButtonPressed();
  void messageUserButtonPressed();
  void hireUserButtonPressed();
  void favouriteUserButtonPressed();
  void editProfileButtonPressed();
  void locationButtonPressed();
  void bookingCellLocationButtonPressed(int tag);
  void bookingCellApplyButtonPressed(int tag);
  void bookingCellPressed(int tag);
  void applyToBooking(const std::shared_ptr<HVBooking>& booking);

  // FavouritesUpdateDelegate
  void favouritesUpdated() override;
  // HVAccountViewControllerDelegate
  void userDidUpdateInformation(std::shared_ptr<HVUser> user) override;
  // LoginViewControllerDelegate
  void loginViewControllerFinishedLogin() override;

  // Whether the page shows the signed-in user's own profile.
  bool isOwnProfile() const;

  // --- parts ---
  QWidget* reviewView() const { return m_reviewView; }
  halvery::WebView* portfolioWebView() const { return m_portfolioWebView; }
  const QList<QPointer<QWidget>>& viewsToRemove() const { return m_viewsToRemove; }
  QLabel* profileNameLabel() const { return m_profileNameLabel; }
  halvery::ImageButton* backButton() const { return m_backButton; }
  halvery::ImageButton* editButton() const { return m_editButton; }
  halvery::ImageView* profilePictureView() const { return m_profilePictureView; }
  QLabel* descriptionLabel() const { return m_descriptionLabel; }
  halvery::ScrollView* attributesScrollView() const { return m_attributesScrollView; }
  halvery::ImageButton* watchPitchButton() const { return m_watchPitchButton; }
  halvery::ImageButton* messageUserButton() const { return m_messageUserButton; }
  halvery::ImageButton* hireUserButton() const { return m_hireUserButton; }
  halvery::ImageButton* favouriteUserButton() const { return m_favouriteUserButton; }
  QPushButton* portfolioButton() const { return m_portfolioButton; }
  halvery::ImageButton* locationButton() const { return m_locationButton; }
  QWidget* profileToolbar() const { return m_profileToolbar; }
  const std::shared_ptr<HVBooking>& bookingToApply() const { return m_bookingToApply; }
  // The title text as set, "name\raddress".
  QString titleText() const { return m_titleText; }

 private:
  void buildScene();
  // The signed-in user, or null.
  HVUser* viewer() const;
  // False (after the error alert) when nobody is signed in.
  bool requireSignIn();
  std::shared_ptr<HVBooking> openBookingAt(int tag) const;
  void setFavouriteImage(bool favourite);
  // Asks the image cache for the shown user's photo; a late answer for another address is dropped.
  void loadPhoto();
  // The own photo changes under the page: a photo saved on the account screen is uploaded after
  // the page was rebuilt, under a temporary address first, then the backend's (or back to the
  // old one when the upload fails).
  void showOwnPhotoAgain();
  QLabel* sectionLabel(QWidget* parent, const QRect& frame, const QFont& font, const QString& text);

  QPointer<QWidget> m_reviewView;
  QPointer<halvery::WebView> m_portfolioWebView;
  QList<QPointer<QWidget>> m_viewsToRemove;
  QLabel* m_profileNameLabel = nullptr;
  halvery::ImageButton* m_backButton = nullptr;
  halvery::ImageButton* m_editButton = nullptr;
  halvery::ImageView* m_profilePictureView = nullptr;
  QLabel* m_descriptionLabel = nullptr;
  halvery::ScrollView* m_attributesScrollView = nullptr;
  halvery::ImageButton* m_watchPitchButton = nullptr;
  halvery::ImageButton* m_messageUserButton = nullptr;
  halvery::ImageButton* m_hireUserButton = nullptr;
  halvery::ImageButton* m_favouriteUserButton = nullptr;
  QPushButton* m_portfolioButton = nullptr;
  halvery::ImageButton* m_locationButton = nullptr;
  QWidget* m_profileToolbar = nullptr;
  std::shared_ptr<HVBooking> m_bookingToApply;
  std::shared_ptr<HVUser> m_userProfile;
  QString m_photoURL;  // the address the picture was last asked for
  QString m_titleText;
};
