/*
 * Shows one user's profile. buildScene, called from viewDidLoad, creates the fixed widgets once:
 * photo, shade, name, toolbar, description band and a scroll view. setupWithUser then fills them
 * and stacks sections in the scroll content, passing a running y offset by pointer through the add
 * helpers. Widgets made for one user are collected in m_viewsToRemove, so userDidUpdateInformation
 * can delete them and rebuild the page. Replies that arrive later (photo, reviews) hold a QPointer
 * and are applied only if they still match the current m_photoURL or m_reviewView. Most actions
 * need a signed-in viewer and do nothing on the own profile. Booking card buttons carry their
 * index into openBookings.
 */
#include "discovery/HVProfileViewController.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <any>

#include "app/Colours.h"
#include "app/ErrorAlert.h"
#include "app/HVBooking.h"
#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVNetworkHandler.h"
#include "app/HVUser.h"
#include "app/TextButton.h"
#include "app/requests/HVProfileRequests.h"
#include "app/requests/HVProjectRequests.h"
#include "app/requests/HVScreenRequests.h"
#include "discovery/HVProfileLogic.h"
#include "discovery/HVRowViews.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Storyboard.h"
#include "platform/system/Log.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageEffects.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

// Image names of the favourite button's two states; setFavouriteImage switches between them.
const QString kFavouriteOn = QStringLiteral("Profile-Favourite");
const QString kFavouriteOff = QStringLiteral("Profile-Favourite-Off");
// Sections are a fixed 320 wide. The card layout relies on this: 280 for the text and card button,
// plus a 40-wide button column.
constexpr int kSectionWidth = 320;
// 320 less a 20 margin on each side, used for field, review and title text.
constexpr int kTextWidth = 280;
constexpr int kSmallestCardTitleSize = 14;

// The height a word-wrapped label needs for `text` at `width`.
int neededHeight(const QFont& font, const QString& text, int width) {
  // Empty text needs no height, so a field would be only its 30-high title.
  if (text.isEmpty()) return 0;
  // The very tall bounding box leaves height unlimited, so only the width decides where lines
  // wrap.
  return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// A section's label in its place: dark text on the section, letting touches through to it.
template <typename Label>
Label* placedSectionLabel(Label* label, const QRect& frame, const QFont& font) {
  label->setGeometry(frame);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Widgets added to a parent that is already visible stay hidden until shown, and these are added
  // after the screen appears.
  label->show();
  return label;
}

halvery::ElidedLabel* elidedSectionLabel(QWidget* parent, const QRect& frame, const QFont& font,
                                         const QString& text) {
  return placedSectionLabel(new halvery::ElidedLabel(text, parent), frame, font);
}

QWidget* whiteSection(QWidget* parent, const QRect& frame) {
  auto* section = new QWidget(parent);
  section->setGeometry(frame);
  // A plain QWidget paints a style-sheet background only with this attribute. The object-name
  // selector keeps the white background from cascading to the child labels.
  section->setAttribute(Qt::WA_StyledBackground);
  section->setObjectName(QStringLiteral("section"));
  section->setStyleSheet(QStringLiteral("#section { background: white; }"));
  section->show();
  return section;
}

halvery::ImageButton* imageButton(QWidget* parent, const QRect& frame, const QString& image,
                                  const QString& name) {
  auto* button = new halvery::ImageButton(parent);
  button->setGeometry(frame);
  button->setImageName(image);
  button->setAccessibleName(name);
  // Shown explicitly for the same reason as the section labels: parents may already be visible.
  button->show();
  return button;
}

}  // namespace

HVProfileViewController::HVProfileViewController(HVContext& context, QWidget* parent)
    : HVViewController(context, parent) {}

HVProfileViewController::~HVProfileViewController() = default;

void HVProfileViewController::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The storyboard creates the screen through this factory under kIdentifier.
  storyboard.registerScreen(kIdentifier, [](HVContext& c) { return new HVProfileViewController(c); });
}

void HVProfileViewController::setUserProfile(std::shared_ptr<HVUser> user) {
  // Only stores the user. The page is built from it in viewDidLoad, so setting it after loading
  // does not rebuild anything; userDidUpdateInformation does that.
  m_userProfile = std::move(user);
}

HVUser* HVProfileViewController::viewer() const {
  HVLoginModel* session = loginModel();
  // Null when there is no session or nobody is signed in, which makes every own-profile check
  // false.
  return session && session->loggedIn() ? session->loggedInUser().get() : nullptr;
}

bool HVProfileViewController::isOwnProfile() const {
  return m_userProfile && HVProfileLogic::isOwnProfile(viewer(), *m_userProfile);
}

// ----- the scene

void HVProfileViewController::buildScene() {
  // Creation order sets the stacking: each later sibling draws above the earlier ones. So the
  // shade lies over the photo, the name over the shade, and the toolbar and corner buttons over
  // all of them.
  const int w = width();
  auto* background = new halvery::ImageView(this);
  background->setGeometry(rect());
  background->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  background->setImageNamed(QStringLiteral("Map-BKG"));

  m_profilePictureView = new halvery::ImageView(this);
  m_profilePictureView->setGeometry(0, 0, w, kPhotoHeight);
  m_profilePictureView->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  m_profilePictureView->setImageNamed(QStringLiteral("Profile-Blank"));

  // A shade above the band keeps the white name readable on bright photos.
  auto* shade = new QWidget(this);
  // The shade stops where the toolbar band begins, because that band is blurred from the photo
  // instead.
  shade->setGeometry(0, 0, w, kPhotoHeight - kToolbarHeight);
  shade->setAttribute(Qt::WA_TransparentForMouseEvents);
  shade->setAttribute(Qt::WA_StyledBackground);
  shade->setStyleSheet(QStringLiteral(
      "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,0,0,90), stop:0.4 rgba(0,0,0,10), "
      "stop:1 rgba(0,0,0,110));"));

  m_profileNameLabel =
      whiteLabel(this, QRect(15, 118, w - 30, 70), halvery::appFont(5, 20), Qt::AlignLeft | Qt::AlignBottom);

  m_profileToolbar = new QWidget(this);
  m_profileToolbar->setGeometry(0, kPhotoHeight - kToolbarHeight, w, kToolbarHeight);
  // Four equal slots. The last button takes the remainder: with w = 322, slot is 80 and Hire is 82
  // wide.
  const int slot = w / 4;
  m_messageUserButton = imageButton(m_profileToolbar, QRect(0, 0, slot, kToolbarHeight),
                                    QStringLiteral("Profile-Toolbar-Message"), QStringLiteral("Message"));
  m_locationButton = imageButton(m_profileToolbar, QRect(slot, 0, slot, kToolbarHeight),
                                 QStringLiteral("Profile-Toolbar-Location"), QStringLiteral("Location"));
  m_watchPitchButton = imageButton(m_profileToolbar, QRect(2 * slot, 0, slot, kToolbarHeight),
                                   QStringLiteral("Profile-Toolbar-Pitch"), QStringLiteral("Video Pitch"));
  m_hireUserButton = imageButton(m_profileToolbar, QRect(3 * slot, 0, w - 3 * slot, kToolbarHeight),
                                 QStringLiteral("Profile-Toolbar-Hire"), QStringLiteral("Hire"));

  m_backButton =
      imageButton(this, QRect(5, 25, 40, 40), QStringLiteral("Back-Icon-White"), QStringLiteral("Back"));
  // Favourite and Edit share one frame. Edit stays hidden until setupWithUser finds the viewer's
  // own profile.
  m_favouriteUserButton =
      imageButton(this, QRect(w - 50, 25, 45, 45), kFavouriteOff, QStringLiteral("Favourite"));
  m_editButton = imageButton(this, QRect(w - 50, 25, 45, 45), QStringLiteral("Edit-Icon-White"),
                             QStringLiteral("Edit Profile"));
  m_editButton->hide();

  auto* descriptionBand = new QWidget(this);
  descriptionBand->setGeometry(0, kPhotoHeight, w, kDescriptionHeight);
  descriptionBand->setAttribute(Qt::WA_StyledBackground);
  descriptionBand->setStyleSheet(QStringLiteral("background: white;"));
  m_descriptionLabel = new QLabel(descriptionBand);
  m_descriptionLabel->setGeometry(15, 0, w - 30, kDescriptionHeight);
  m_descriptionLabel->setWordWrap(true);
  m_descriptionLabel->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));

  // The scroll view starts under the description band and fills the rest of the height.
  const int scrollTop = kPhotoHeight + kDescriptionHeight;
  m_attributesScrollView = new halvery::ScrollView(this);
  m_attributesScrollView->setGeometry(0, scrollTop, w, height() - scrollTop);
  // The portfolio button sits at y 20 to 55 in the content, and setupWithUser starts its offset
  // from this geometry.
  m_portfolioButton = textButton(m_attributesScrollView->contentView(), QStringLiteral("View Portfolio"),
                                 QRect(20, 20, w - 40, 36));
  m_portfolioButton->setStyleSheet(
      QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 4px; }")
          .arg(halveryGreenColourWithAlpha(1.0).name()));

  connect(m_backButton, &QAbstractButton::clicked, this, [this] { backButtonPressed(); });
  connect(m_editButton, &QAbstractButton::clicked, this, [this] { editProfileButtonPressed(); });
  connect(m_favouriteUserButton, &QAbstractButton::clicked, this, [this] { favouriteUserButtonPressed(); });
  connect(m_messageUserButton, &QAbstractButton::clicked, this, [this] { messageUserButtonPressed(); });
  connect(m_locationButton, &QAbstractButton::clicked, this, [this] { locationButtonPressed(); });
  connect(m_watchPitchButton, &QAbstractButton::clicked, this, [this] { watchPitchButtonPressed(); });
  connect(m_hireUserButton, &QAbstractButton::clicked, this, [this] { hireUserButtonPressed(); });
  connect(m_portfolioButton, &QPushButton::clicked, this, [this] { viewPortfolioPressed(); });
}

// ----- loading and appearing

void HVProfileViewController::viewDidLoad() {
  buildScene();
  HVViewController::viewDidLoad();
  m_descriptionLabel->setFont(halvery::appFont(5, 14));
  // The base's overlays (progress, map) lie above the page.
  if (progressAnimationView()) progressAnimationView()->raise();
  if (mapContainer()) mapContainer()->raise();
  // The page is built here only if a user was set before loading.
  if (m_userProfile) setupWithUser(m_userProfile);
  if (HVLoginModel* session = loginModel())
    connect(session, &HVLoginModel::photoUploadFinished, this, [this] { showOwnPhotoAgain(); });
}

void HVProfileViewController::viewWillAppear(bool animated) {
  HVViewController::viewWillAppear(animated);
  // The screen is the favourites delegate only between appearing and disappearing, so
  // favouritesUpdated reaches it while it is shown.
  if (HVLoginModel* session = loginModel()) session->setFavouritesDelegate(this);
  // Returning from the account screen may bring a new or removed photo for the own profile.
  showOwnPhotoAgain();
}

void HVProfileViewController::viewWillDisappear(bool animated) {
  HVViewController::viewWillDisappear(animated);
  if (HVLoginModel* session = loginModel()) session->setFavouritesDelegate(nullptr);
}

// ----- building the page

void HVProfileViewController::loadPhoto() {
  // m_photoURL records the last requested URL. The reply compares it with its own captured URL, so
  // a late image for an older URL is dropped.
  m_photoURL = m_userProfile ? m_userProfile->photoURL : QString();
  HVImageCache* cache = context().imageCache;
  // With no URL or no cache, the current picture (blank or old) stays.
  if (m_photoURL.isEmpty() || !cache) return;
  QPointer<HVProfileViewController> self(this);
  cache->getImageWithURL(QUrl(m_photoURL), [self, wanted = m_photoURL](const QImage& image) {
    if (!self || self->m_photoURL != wanted) return;
    // A photo that does not load arrives as no image: the picture empties, and the band is blurred
    // over the empty picture.
    self->m_profilePictureView->setImage(image);
    // The band is built from the picture's pixels, so it is blurred again after each new image.
    self->blurProfileToolbar();
  });
}

void HVProfileViewController::showOwnPhotoAgain() {
  // isOwnProfile guarantees a profile here. An unchanged URL means no reload, so calling this on
  // every appearance is cheap.
  if (!isOwnProfile() || m_userProfile->photoURL == m_photoURL) return;
  // A removed photo resets to the blank image instead of loading.
  if (m_userProfile->photoURL.isEmpty()) {
    m_photoURL.clear();
    m_profilePictureView->setImageNamed(QStringLiteral("Profile-Blank"));
    blurProfileToolbar();
    return;
  }
  loadPhoto();
}

void HVProfileViewController::setupWithUser(const std::shared_ptr<HVUser>& user) {
  if (!user) return;
  const HVUser& u = *user;
  HVLoginModel* session = loginModel();
  // This only forgets the old widgets; deleting them is the caller's job, as
  // userDidUpdateInformation does before calling.
  m_viewsToRemove.clear();

  setAttributedTitleWithNameString(u.fullName, HVProfileLogic::addressText(viewer(), u));
  // The band is blurred over whatever picture is present now; loadPhoto blurs again once the photo
  // arrives.
  blurProfileToolbar();

  loadPhoto();

  m_descriptionLabel->setText(u.userDescription);

  const bool own = HVProfileLogic::isOwnProfile(viewer(), u);
  // On the own profile, Edit replaces Favourite and is raised over it in their shared frame.
  if (own) {
    m_favouriteUserButton->hide();
    m_editButton->show();
    m_editButton->raise();
  } else if (session) {
    // Any other viewer, signed in or not, counts a profile view whenever a session exists.
    session->incrementUserProfileViews(u);
  }

  // Favourites belong to whoever is signed in: nobody signed in, nobody's marks.
  if (session && session->loggedIn() && session->isUserInFavourites(u)) setFavouriteImage(true);

  const bool hasProjects = u.openBookings && !u.openBookings->isEmpty();
  int y = 0;
  if (!u.portfolioLink.isEmpty()) {
    // QRect::bottom() is the last pixel row, so the button gives 55 + 1 + 20 = 76, or 81 when a
    // Projects header follows.
    y = m_portfolioButton->geometry().bottom() + 1 + 20 + (hasProjects ? 5 : 0);
    m_portfolioButton->show();
  } else {
    // Without a portfolio, 20 - 20 = 0, so the sections start at the top of the content.
    y = m_portfolioButton->y() - 20;
    m_portfolioButton->hide();
  }

  if (hasProjects) {
    m_viewsToRemove.append(addHeaderWithTitle(QStringLiteral("Projects"), &y));
    for (int i = 0; i < u.openBookings->size(); ++i) {
      // Null entries are skipped, but i still counts them, so each card's tag stays the booking's
      // index for openBookingAt.
      if (const std::shared_ptr<HVBooking>& booking = u.openBookings->at(i))
        m_viewsToRemove.append(addBookingCellWithBooking(*booking, &y, i));
    }
  }
  m_viewsToRemove.append(addHeaderWithTitle(QStringLiteral("Profile"), &y));
  for (const auto& [title, text] : HVProfileLogic::profileFields(u))
    m_viewsToRemove.append(addFieldWithTitle(title, text, &y));

  QWidget* scrollContent = m_attributesScrollView->contentView();
  // The reviews section starts as only its 30-high title. formatReviews grows it when the reply
  // arrives.
  m_reviewView = whiteSection(scrollContent, QRect(0, y, kSectionWidth, 30));
  sectionLabel(m_reviewView, QRect(20, 0, kTextWidth, 30), halvery::appFont(0, 14), QStringLiteral("Reviews"))
      ->setStyleSheet(
          QStringLiteral("color: %1; background: transparent;").arg(halveryGreenColourWithAlpha(1.0).name()));
  y = m_reviewView->geometry().bottom() + 1;
  m_viewsToRemove.append(m_reviewView);
  getReviewsWithUser(u);
  // The content size covers the title for now; formatReviews extends it to the final section
  // bottom.
  m_attributesScrollView->setContentSize(QSize(m_attributesScrollView->width(), y));

  // A non-provider's toolbar has only Message and Location, each half the width: 160 each on a
  // 320-wide screen.
  if (!u.isProvider) {
    const int half = width() / 2;
    m_messageUserButton->setGeometry(m_messageUserButton->x(), m_messageUserButton->y(), half,
                                     m_messageUserButton->height());
    m_locationButton->setGeometry(half, m_locationButton->y(), half, m_locationButton->height());
    m_watchPitchButton->hide();
    m_hireUserButton->hide();
    // The company description replaces the personal one. When it is empty, the band is cleared
    // rather than keeping userDescription.
    m_descriptionLabel->setText(u.userCompanyDescription.isEmpty() ? QString() : u.userCompanyDescription);
    m_locationButton->setStyleSheet(QStringLiteral("background: white;"));
    if (HVImageCache* cache = context().imageCache) {
      m_locationButton->setImage(
          cache->imageNamed(QStringLiteral("Favourites-Location"), m_locationButton->size(), Qt::white));
    }
    m_locationButton->setDimsWhenPressed(false);
  }
}

void HVProfileViewController::setAttributedTitleWithNameString(const QString& name, const QString& address) {
  // m_titleText keeps the combined title; the label is filled from the name and address
  // separately.
  m_titleText = nameAndAddressTitle(name, address);
  setNameAndAddressTitle(m_profileNameLabel, name, address, m_profileNameLabel->height());
}

void HVProfileViewController::blurProfileToolbar() {
  const qreal scale = devicePixelRatioF();
  // A grab renders the view at its device pixel ratio. The RGB32 conversion gives the effect an
  // opaque image to work on.
  QImage picture = m_profilePictureView->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // A view that renders to nothing (for example, zero size) is left as it is.
  if (picture.isNull()) return;
  // The band is the toolbar height in device pixels: 50 at scale 2 is the bottom 100 rows.
  const int band = qRound(m_profileToolbar->height() * scale);
  const QRect region(0, picture.height() - band, picture.width(), band);
  const QImage blurred = halvery::applyLightEffect(picture.copy(region), scale);
  QPainter painter(&picture);
  painter.drawImage(region.topLeft(), blurred);
  painter.end();
  // Restoring the ratio makes the high-resolution image draw at logical size.
  picture.setDevicePixelRatio(scale);
  m_profilePictureView->setImage(picture);
}

QLabel* HVProfileViewController::sectionLabel(QWidget* parent, const QRect& frame, const QFont& font,
                                              const QString& text) {
  // A plain label, unlike the eliding ones used for card and reviewer names.
  return placedSectionLabel(new QLabel(text, parent), frame, font);
}

QWidget* HVProfileViewController::addHeaderWithTitle(const QString& title, int* offset) {
  // Headers are 40 high and leave a 5 gap: offset 0 gives a header at rows 0 to 39 and a new
  // offset of 45.
  QWidget* header = whiteSection(m_attributesScrollView->contentView(), QRect(0, *offset, kSectionWidth, 40));
  sectionLabel(header, QRect(5, 0, 310, 40), halvery::appFont(5, 16), title);
  *offset = header->geometry().bottom() + 1 + 5;
  return header;
}

QWidget* HVProfileViewController::addBookingCellWithBooking(const HVBooking& booking, int* offset, int tag) {
  QWidget* card = whiteSection(m_attributesScrollView->contentView(), QRect(0, *offset, kSectionWidth, 90));
  // Title and description keep beside the buttons of the right column: the
  // title on one line, smaller or cut short when long, the description on the
  // lines above the budget, cut short with an ellipsis.
  auto* title = elidedSectionLabel(card, QRect(5, 0, 270, 20), halvery::appFont(5, 18), booking.title);
  // A long title shrinks down to 14 pixels before it is cut short.
  title->setSmallestPixelSize(kSmallestCardTitleSize);
  auto* description =
      elidedSectionLabel(card, QRect(5, 20, 270, 50), halvery::appFont(0, 14), booking.bookingDescription);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sectionLabel(card, QRect(5, 70, 270, 20), halvery::appFont(0, 14),
               QStringLiteral("Budget: $%1").arg(booking.budget));

  // The transparent card button lies under the three buttons of the right column.
  auto* cardButton = new QPushButton(card);
  // 280 wide, so the card button stops where the 40-wide right column begins.
  cardButton->setGeometry(0, 0, 280, 90);
  cardButton->setFlat(true);
  cardButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  cardButton->setAccessibleName(QStringLiteral("Project Details"));
  cardButton->show();
  auto* message = imageButton(card, QRect(280, 0, 40, 30), QStringLiteral("Favourites-Message"),
                              QStringLiteral("Message"));
  auto* location = imageButton(card, QRect(280, 30, 40, 30), QStringLiteral("Favourites-Location"),
                               QStringLiteral("Project Location"));
  auto* apply =
      imageButton(card, QRect(280, 60, 40, 30), QStringLiteral("Apply-Icon"), QStringLiteral("Apply"));
  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(cardButton), static_cast<QAbstractButton*>(message),
        static_cast<QAbstractButton*>(location), static_cast<QAbstractButton*>(apply)}) {
    // The index is also kept as a "tag" property; the connections below capture it directly.
    button->setProperty("tag", tag);
  }
  // The card's Message button messages the shown user, like the toolbar button, not a project
  // contact.
  connect(message, &QAbstractButton::clicked, this, [this] { messageUserButtonPressed(); });
  connect(location, &QAbstractButton::clicked, this, [this, tag] { bookingCellLocationButtonPressed(tag); });
  connect(apply, &QAbstractButton::clicked, this, [this, tag] { bookingCellApplyButtonPressed(tag); });
  connect(cardButton, &QAbstractButton::clicked, this, [this, tag] { bookingCellPressed(tag); });
  *offset = card->geometry().bottom() + 1 + 5;
  return card;
}

// A field is its 30-high title plus the wrapped text's height. A two-line text of 34 gives a
// 64-high section.
QWidget* HVProfileViewController::addFieldWithTitle(const QString& title, const QString& text, int* offset) {
  const QFont font = halvery::appFont(0, 14);
  const int h = neededHeight(font, text, kTextWidth);
  QWidget* field =
      whiteSection(m_attributesScrollView->contentView(), QRect(0, *offset, kSectionWidth, 30 + h));
  sectionLabel(field, QRect(20, 0, kTextWidth, 30), font, title)
      ->setStyleSheet(
          QStringLiteral("color: %1; background: transparent;").arg(halveryGreenColourWithAlpha(1.0).name()));
  QLabel* body = sectionLabel(field, QRect(20, 30, kTextWidth, h), font, text);
  body->setWordWrap(true);
  body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  *offset = field->geometry().bottom() + 1;
  return field;
}

// ----- reviews

void HVProfileViewController::getReviewsWithUser(const HVUser& user) {
  HVNetworkHandler* handler = context().handler;
  // Without a handler, the section keeps only its title.
  if (!handler) return;
  // The reply fills the reviews section of the build that asked for it.
  QPointer<HVProfileViewController> self(this);
  // The section pointer marks which build asked. A rebuild creates a new m_reviewView and deletes
  // this one, so its reply is dropped.
  QPointer<QWidget> section = m_reviewView;
  handler->send(HVUserReviews{user.userID}, [self, section](const HVOutcome<HVUserReviews::Result>& outcome) {
    // Errors are logged even if the screen has gone, because this check comes before the screen
    // check.
    if (!outcome) {
      qCWarning(halvery::lcSearch).noquote()
          << QStringLiteral("errors getting reviews: %1").arg(outcome.errors().join(QStringLiteral(", ")));
      return;
    }
    if (!self || !section || section != self->m_reviewView) return;
    self->formatReviews(*outcome);
  });
}

void HVProfileViewController::formatReviews(const QList<HVReviewEntry>& reviews) {
  if (!m_reviewView || !m_userProfile) return;
  const QFont font = halvery::appFont(0, 14);
  QRect frame = m_reviewView->geometry();
  // With no reviews, the section is the title plus the message and a 10 margin: 40 + h.
  if (reviews.isEmpty()) {
    const QString text = QStringLiteral("No Reviews Yet");
    const int h = neededHeight(font, text, kTextWidth);
    sectionLabel(m_reviewView, QRect(20, 30, kTextWidth, h), font, text);
    frame.setHeight(40 + h);
  } else {
    int y = 30;
    for (const HVReview& review : HVProfileLogic::reviewsOf(reviews, m_userProfile->isProvider)) {
      auto* row = new QWidget(m_reviewView);
      // Each review row is 100 high with a 10 gap. Two reviews fill rows 30 to 129 and 140 to 239,
      // and the section becomes 240 high.
      row->setGeometry(20, y, kTextWidth, 100);
      row->show();
      elidedSectionLabel(row, QRect(0, 0, kTextWidth, 22), font, review.reviewer);
      QLabel* text = sectionLabel(row, QRect(0, 24, kTextWidth, 35), font, review.review);
      text->setWordWrap(true);
      text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      auto* stars = new halvery::ImageView(row);
      stars->setGeometry(0, 80, 60, 12);
      stars->setContentMode(halvery::ImageView::ContentMode::AspectFit);
      // The rating picks the image by number: 4 gives "Stars-4".
      stars->setImageNamed(QStringLiteral("Stars-%1").arg(review.rating));
      stars->show();
      sectionLabel(row, QRect(75, 75, 190, 25), font, review.date)
          ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      y = row->geometry().bottom() + 1 + 10;
    }
    frame.setHeight(y - 10);
  }
  m_reviewView->setGeometry(frame);
  // The reviews section is the last one, so its bottom is the content height.
  m_attributesScrollView->setContentSize(
      QSize(m_attributesScrollView->contentSize().width(), m_reviewView->geometry().bottom() + 1));
}

// ----- portfolio

void HVProfileViewController::viewPortfolioPressed() {
  // A press while a portfolio is shown, or still fading out, does nothing.
  if (!m_userProfile || m_portfolioWebView) return;
  const std::optional<QUrl> url = HVProfileLogic::portfolioURL(m_userProfile->portfolioLink);
  if (!url) {
    // A link that does not give a web address shows an error and opens no view.
    displayErrors(QStringLiteral("Could not load portfolio"));
    return;
  }
  showPortfolioViewWithURL(*url);
}

void HVProfileViewController::showPortfolioViewWithURL(const QUrl& url) {
  auto* webView = new halvery::WebView(this);
  // The page starts at kPortfolioTop and fills the screen below it.
  webView->setGeometry(0, kPortfolioTop, width(), height() - kPortfolioTop);
  webView->setDelegate(this);
  // The view starts fully transparent and fades in while it loads.
  halvery::setViewAlpha(webView, 0.0);
  m_portfolioWebView = webView;
  webView->loadRequest(url, kPortfolioTimeoutMs);
  halvery::animateViewAlpha(webView, 1.0, kPortfolioFadeMs);
  if (isOwnProfile()) halvery::animateViewAlpha(m_backButton, 1.0, kPortfolioFadeMs);
  // The back button is raised above the web view because it is how the portfolio gets closed.
  m_backButton->raise();
}

void HVProfileViewController::hidePortfolioView() {
  halvery::WebView* webView = m_portfolioWebView;
  if (!webView) return;
  // Detaching the delegate and stopping the load first keep a failure during the fade-out from
  // calling hidePortfolioView again.
  webView->setDelegate(nullptr);
  webView->stopLoading();
  QPointer<HVProfileViewController> self(this);
  QPointer<halvery::WebView> hiding(webView);
  halvery::animateViewAlpha(webView, 0.0, kPortfolioFadeMs, [self, hiding] {
    if (hiding) hiding->deleteLater();
    // The pointer stays set during the fade, and is cleared only if it still names this view.
    if (self && self->m_portfolioWebView == hiding) self->m_portfolioWebView = nullptr;
  });
  // The back button stays: it is the only way off the own profile.
}

void HVProfileViewController::webViewDidFinishLoad(halvery::WebView*) {}

void HVProfileViewController::webViewDidFailLoadWithError(halvery::WebView* webView, const QString& error) {
  // Failures of a view that is no longer current are ignored.
  if (webView != m_portfolioWebView) return;
  qCWarning(halvery::lcSearch).noquote() << QStringLiteral("portfolio did not load: %1").arg(error);
  displayErrors(QStringLiteral("Could not load portfolio"));
  hidePortfolioView();
}

// ----- buttons

void HVProfileViewController::backButtonPressed() {
  // Back closes an open portfolio first; only a second press leaves the screen.
  if (m_portfolioWebView) {
    hidePortfolioView();
    return;
  }
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void HVProfileViewController::backPressed() {
  // Closes the map the base class shows.
  hideMap();
}

bool HVProfileViewController::requireSignIn() {
  HVLoginModel* session = loginModel();
  if (session && session->loggedIn()) return true;
  // Not signed in: the sign-in message is shown and the action stops.
  displayErrors(kSignInRequiredMessage);
  return false;
}

void HVProfileViewController::watchPitchButtonPressed() {
  if (!m_userProfile) return;
  HVLoginModel* session = loginModel();
  // While the own video is uploading, the viewer is asked to wait instead of seeing the older
  // pitch.
  if (isOwnProfile() && session && session->isUploadingVideo()) {
    (new halvery::AlertView(QString(), QStringLiteral("Hold tight while your video uploads"), nullptr,
                            QStringLiteral("OK"), {}, window()))
        ->show();
    return;
  }
  if (m_userProfile->videoURL.isEmpty()) return;
  // The video view is counted before playback starts.
  if (session) session->incrementUserVideoViews(*m_userProfile);
  playVideo(QUrl(m_userProfile->videoURL), m_userProfile);
}

void HVProfileViewController::messageUserButtonPressed() {
  // Messaging needs a signed-in viewer and another user's profile.
  if (!requireSignIn() || isOwnProfile()) return;
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVMessageViewController"));
  if (!screen) return;
  if (auto* messages = dynamic_cast<HVMessageScreen*>(screen)) messages->setupWithUser(m_userProfile);
  navigationController()->pushViewController(screen, true);
}

void HVProfileViewController::hireUserButtonPressed() {
  if (!requireSignIn() || isOwnProfile()) return;
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVCreateBookingViewController"));
  if (!screen) return;
  if (auto* form = dynamic_cast<HVCreateBookingScreen*>(screen)) {
    form->setDelegate(this);
    // The booking form is set up for the shown user, and reports back to this screen as its
    // delegate.
    form->setupWithInfo(m_userProfile);
  }
  navigationController()->pushViewController(screen, true);
}

void HVProfileViewController::setFavouriteImage(bool favourite) {
  m_favouriteUserButton->setImageName(favourite ? kFavouriteOn : kFavouriteOff);
}

void HVProfileViewController::favouriteUserButtonPressed() {
  if (!requireSignIn() || isOwnProfile() || !m_userProfile) return;
  HVLoginModel* session = loginModel();
  // The button toggles against the session's current list and changes its image at once;
  // favouritesUpdated later sets it from the session.
  if (session->isUserInFavourites(*m_userProfile)) {
    session->removeUserFromFavourites(m_userProfile);
    setFavouriteImage(false);
  } else {
    session->createFavouriteWithUser(m_userProfile);
    setFavouriteImage(true);
  }
}

void HVProfileViewController::favouritesUpdated() {
  HVLoginModel* session = loginModel();
  // Unmarked when nobody is signed in, so favourites from an earlier session never show.
  setFavouriteImage(session && session->loggedIn() && m_userProfile &&
                    session->isUserInFavourites(*m_userProfile));
  showVideoPitchFavourite();
}

void HVProfileViewController::editProfileButtonPressed() {
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVAccountViewController"));
  if (!screen) return;
  if (auto* account = dynamic_cast<HVAccountScreen*>(screen)) account->setDelegate(this);
  navigationController()->pushViewController(screen, true);
}

void HVProfileViewController::locationButtonPressed() {
  if (!m_userProfile) return;
  // The map opens on the user, then directions are requested to the user's coordinates.
  showMapWithUser(m_userProfile);
  getDirectionsWithLocation({m_userProfile->userLatitude, m_userProfile->userLongitude});
}

std::shared_ptr<HVBooking> HVProfileViewController::openBookingAt(int tag) const {
  // Tags come from card buttons, so an index outside the current list gives no booking.
  if (!m_userProfile || !m_userProfile->openBookings || tag < 0 || tag >= m_userProfile->openBookings->size())
    return nullptr;
  return m_userProfile->openBookings->at(tag);
}

void HVProfileViewController::bookingCellLocationButtonPressed(int tag) {
  const std::shared_ptr<HVBooking> booking = openBookingAt(tag);
  // A booking at 0,0 counts as having no place, and nothing opens.
  if (!booking || (booking->latitude == 0 && booking->longitude == 0)) return;  // a project without a place
  const halvery::GeoCoordinate position{booking->latitude, booking->longitude};
  // The marker carries no user data, only the booking's position.
  showMapWithUserData(std::any(), position, halvery::bundleImage(QStringLiteral("Demander-Marker")));
  getDirectionsWithLocation(position);
}

void HVProfileViewController::bookingCellPressed(int tag) {
  const std::shared_ptr<HVBooking> booking = openBookingAt(tag);
  if (!booking) return;
  // The project already refers back to the shown user; an owning link would
  // make the user and the project keep each other alive.
  if (booking->demander() != m_userProfile) booking->setDemanderWithoutOwning(m_userProfile);
  halvery::ViewController* screen = instantiateScreen(QStringLiteral("HVApplicantsViewController"));
  if (!screen) return;
  if (auto* details = dynamic_cast<HVApplicantsScreen*>(screen))
    details->setupWithBooking(booking, false, false, isOwnProfile(), true, nullptr);
  navigationController()->pushViewController(screen, true);
}

void HVProfileViewController::bookingCellApplyButtonPressed(int tag) {
  // Applying needs a signed-in provider viewing someone else's profile, and a booking that still
  // exists.
  if (!requireSignIn() || isOwnProfile()) return;
  const HVUser* me = viewer();
  const std::shared_ptr<HVBooking> booking = openBookingAt(tag);
  if (!me || !me->isProvider || !booking) return;
  // The booking is kept in a member so the alert's handler applies to it; a later press replaces
  // it.
  m_bookingToApply = booking;
  auto* alert = new halvery::AlertView(QString(), QStringLiteral("Apply to this booking?"), nullptr,
                                       QStringLiteral("Cancel"), {QStringLiteral("Apply")}, window());
  alert->setClickHandler(this, [this, alert](qint64 index) {
    // The pressed button is recognised by its title, so Cancel does nothing.
    if (alert->buttonTitleAtIndex(index) == QLatin1String("Apply") && m_bookingToApply)
      applyToBooking(m_bookingToApply);
  });
  alert->show();
}

void HVProfileViewController::applyToBooking(const std::shared_ptr<HVBooking>& booking) {
  const HVUser* me = viewer();
  if (!context().handler || !me || !booking) return;
  // Only the success path is handled here: it thanks the viewer once the request completes.
  sendShowingProgress(*this, HVBookingAddApplicant{booking->bookingID},
                      [](HVProfileViewController& self, HVNoResult) {
                        (new halvery::AlertView(QString(), QStringLiteral("Thank you for your application"),
                                                nullptr, QStringLiteral("OK"), {}, self.window()))
                            ->show();
                      });
}

// ----- hand-backs

void HVProfileViewController::userDidUpdateInformation(std::shared_ptr<HVUser> user) {
  if (!user) return;
  // Every widget built for the old user is deleted, including the reviews section, so its pending
  // reply is dropped. Widgets already gone are null QPointers, and deleting null does nothing.
  for (const QPointer<QWidget>& view : m_viewsToRemove) delete view.data();
  m_viewsToRemove.clear();
  m_userProfile = std::move(user);
  setupWithUser(m_userProfile);
}

void HVProfileViewController::loginViewControllerFinishedLogin() {
  // Pops the top screen of the navigation stack once login finishes.
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}
