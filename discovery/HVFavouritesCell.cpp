/*
 * Builds one row of a favourites list and forwards its button presses, each with the row itself,
 * to the delegate. A white content container sits over a delete button and covers it, and delete
 * mode slides the container right to uncover that button. The list fills the texts, price tier and
 * photo, and two hidden flags decide how the right-hand button column is laid out. Photo results
 * are checked against the user the row currently shows, so a late download never lands on a reused
 * row.
 */
#include "discovery/HVFavouritesCell.h"

#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QUrl>

#include "app/HVContext.h"
#include "app/HVImageCache.h"
#include "app/HVUser.h"
#include "discovery/HVRowViews.h"
#include "platform/screens/Storyboard.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ViewAlpha.h"

namespace {

const QString kMessageImage = QStringLiteral("Favourites-Message");
const QString kLocationImage = QStringLiteral("Favourites-Location");

// The bundle image, or with a canvas colour the image centred on a canvas of
// the button's size (the cache keeps it).
void showImage(HVImageCache* cache, halvery::ImageButton* button, const QString& name, const QColor* canvas) {
  // A null canvas (the three-slot layout) or a missing cache gives a null image, and so does a
  // failed composition; each of these falls back to the plain named image.
  const QImage composed = canvas && cache ? cache->imageNamed(name, button->size(), *canvas) : QImage();
  if (composed.isNull()) {
    button->setImageName(name);
  } else {
    button->setImage(composed);
  }
}

}  // namespace

HVFavouritesCell::HVFavouritesCell(HVImageCache* imageCache, QWidget* parent)
    : QWidget(parent), m_imageCache(imageCache) {
  // The width is read after the resize so that every child width below follows the row constants.
  resize(kRowWidth, kRowHeight);
  const int w = width();

  // Under the content: uncovered when the content slides right.
  m_deleteButton = new halvery::ImageButton(this);
  // The button spans x 10 to 50, inside the 60 px kSlideDistance, so it is fully uncovered when
  // the container slides right.
  m_deleteButton->setGeometry(10, 40, 40, 40);
  m_deleteButton->setImageName(QStringLiteral("Delete-Button"));
  m_deleteButton->setAccessibleName(QStringLiteral("Delete"));
  connect(m_deleteButton, &QAbstractButton::clicked, this, &HVFavouritesCell::deletePressed);
  // It starts invisible; slideContainer sets or animates its alpha between 0 and 1.
  halvery::setViewAlpha(m_deleteButton, 0.0);

  // It is created after the delete button, so as a later sibling it is stacked above it and hides
  // it at x = 0.
  m_containerView = new QWidget(this);
  m_containerView->setGeometry(0, 0, kRowWidth, kRowHeight);
  m_containerView->setAttribute(Qt::WA_StyledBackground);
  // An opaque background is needed so the delete button underneath does not show through.
  m_containerView->setStyleSheet(QStringLiteral("background: white;"));

  m_profileImageView = new halvery::ImageView(m_containerView);
  // Subtracting kColumnWidth leaves the right-hand strip free for the button column; the bottom
  // pixel is left uncovered.
  m_profileImageView->setGeometry(0, 0, w - kColumnWidth, kRowHeight - 1);
  m_profileImageView->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  // It ignores the mouse so presses reach the widgets beneath it.
  m_profileImageView->setAttribute(Qt::WA_TransparentForMouseEvents);

  // A light shade keeps the white texts readable on bright photos.
  auto* shade = new QWidget(m_containerView);
  shade->setGeometry(m_profileImageView->geometry());
  shade->setAttribute(Qt::WA_TransparentForMouseEvents);
  shade->setAttribute(Qt::WA_StyledBackground);
  shade->setStyleSheet(QStringLiteral(
      "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,0,0,110), stop:0.45 rgba(0,0,0,30), "
      "stop:1 rgba(0,0,0,120));"));

  m_hourlyRateLabel = whiteLabel(m_containerView, QRect(10, 60, 50, 20), halvery::appFont(5, 14));
  m_badgeView = new halvery::ImageView(m_containerView);
  m_badgeView->setGeometry(0, 0, 35, 35);
  m_badgeView->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  m_badgeView->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_badgeView->hide();
  m_linkedInIcon = new halvery::ImageView(m_containerView);
  m_linkedInIcon->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  m_linkedInIcon->setImageNamed(QStringLiteral("LinkedIn-Icon"));
  m_linkedInIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_linkedInIcon->hide();
  m_userNameLabel = whiteLabel(m_containerView, QRect(10, 10, w - 70, 40), halvery::appFont(5, 18));
  m_descriptionLabel = whiteElidedLabel(m_containerView, QRect(10, 90, w - 70, 20), halvery::appFont(0, 14));

  m_messageButton = new halvery::ImageButton(m_containerView);
  m_messageButton->setAccessibleName(QStringLiteral("Message"));
  connect(m_messageButton, &QAbstractButton::clicked, this, &HVFavouritesCell::messagePressed);
  m_locationButton = new halvery::ImageButton(m_containerView);
  m_locationButton->setAccessibleName(QStringLiteral("Location"));
  m_locationButton->setDimsWhenPressed(false);
  connect(m_locationButton, &QAbstractButton::clicked, this, &HVFavouritesCell::locationPressed);
  m_bookButton = new halvery::ImageButton(m_containerView);
  m_bookButton->setAccessibleName(QStringLiteral("Hire"));
  m_bookButton->setImageName(QStringLiteral("Favourites-Hire"));
  connect(m_bookButton, &QAbstractButton::clicked, this, &HVFavouritesCell::bookPressed);
  // Lays out the column for the default flags (both false), which is the three-slot layout.
  layoutButtonColumn();
}

HVFavouritesCell::~HVFavouritesCell() = default;

void HVFavouritesCell::registerInStoryboard(halvery::Storyboard& storyboard) {
  // The factory creates the row without a parent and takes only the image cache from the context.
  storyboard.registerScreen(kIdentifier, [](HVContext& c) { return new HVFavouritesCell(c.imageCache); });
}

void HVFavouritesCell::setAttributedTitleWithNameString(const QString& name, const QString& address) {
  m_titleText = nameAndAddressTitle(name, address);
  // The label's own height is the limit the title is fitted into.
  fitNameAndAddressTitle(m_userNameLabel, name, address, m_userNameLabel->height());
}

void HVFavouritesCell::setNumberOfDollarSigns(std::int32_t count, std::int32_t badgeType,
                                              bool isLinkedConnected) {
  layoutPriceTier(m_hourlyRateLabel, m_badgeView, m_linkedInIcon, count, badgeType, isLinkedConnected);
}

void HVFavouritesCell::showPictureOfUser(const std::shared_ptr<HVUser>& user) {
  m_shownUser = user;
  // The blank image is set first, so a reused row never keeps the previous person's photo while
  // the new one loads.
  m_profileImageView->setImageNamed(QStringLiteral("Profile-Blank"));
  HVImageCache* cache = m_imageCache;
  // With no user, no photo URL or no cache, the blank image stays.
  if (!user || user->photoURL.isEmpty() || !cache) return;
  // The QPointer turns null if the row is destroyed before the callback runs, and the callback
  // then does nothing.
  QPointer<HVFavouritesCell> target(this);
  std::weak_ptr<HVUser> wanted = user;
  // A cached photo is handed over at once, to the row being filled (which the list shows only
  // afterwards); a later one only while the row is on screen and still shows that user.
  auto filling = std::make_shared<bool>(true);
  cache->getImageWithURL(QUrl(user->photoURL), [target, wanted, filling](const QImage& image) {
    if (!target || image.isNull()) return;
    const std::shared_ptr<HVUser> shown = target->shownUser();
    // A late image is dropped when the row is hidden, shows nobody, or shows a different user; an
    // expired wanted user locks to null and never matches a shown one.
    if (!*filling && (target->isHidden() || !shown || shown != wanted.lock())) return;
    target->m_profileImageView->setImage(image);
  });
  *filling = false;
}

// ----- delete mode

void HVFavouritesCell::slideContainer(int x, double deleteAlpha, bool animated) {
  // When not animated the duration is 0, and any duration of 0 or less takes the immediate path
  // below.
  const int ms = animated ? halvery::Animations::duration(kSlideMs) : 0;
  // Deletes a slide still running from an earlier call, which also stops it, so two animations
  // never move the container at once. Finished slides delete themselves, so at most one exists at
  // a time.
  delete m_containerView->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
  if (ms <= 0) {
    m_containerView->move(x, 0);
    halvery::setViewAlpha(m_deleteButton, deleteAlpha);
    return;
  }
  // Its parent is the container, which is what lets the lookup above find it.
  auto* slide = new QPropertyAnimation(m_containerView, "pos", m_containerView);
  slide->setDuration(ms);
  slide->setEndValue(QPoint(x, 0));
  slide->setEasingCurve(QEasingCurve::InOutQuad);
  slide->start(QAbstractAnimation::DeleteWhenStopped);
  halvery::animateViewAlpha(m_deleteButton, deleteAlpha, kSlideMs);
}

void HVFavouritesCell::showDeleteButton(bool animated) {
  // The flag makes repeated calls no-ops, so an animation is not restarted towards the same end.
  if (m_deleteShowing) return;
  m_deleteShowing = true;
  slideContainer(kSlideDistance, 1.0, animated);
}

void HVFavouritesCell::hideDeleteButton(bool animated) {
  if (!m_deleteShowing) return;
  m_deleteShowing = false;
  slideContainer(0, 0.0, animated);
}

// ----- the button column

void HVFavouritesCell::setHireAndMessageHidden(bool hidden) {
  m_hireAndMessageHidden = hidden;
  layoutButtonColumn();
}

void HVFavouritesCell::setHireHidden(bool hidden) {
  m_hireHidden = hidden;
  layoutButtonColumn();
}

void HVFavouritesCell::layoutButtonColumn() {
  // The column is laid out from both states together, so whatever a reused row
  // showed before, the column matches the states just set.
  const int h = kRowHeight;
  const QColor white(Qt::white);
  const QColor black(Qt::black);
  m_messageButton->setHidden(m_hireAndMessageHidden);
  // Hire is hidden whenever either flag is set.
  m_bookButton->setHidden(m_hireAndMessageHidden || m_hireHidden);
  if (m_hireAndMessageHidden) {
    // The location button takes the whole column.
    m_locationButton->setGeometry(kColumnX, 0, kColumnWidth, h);
    // The white canvas image is composed at the button's new size, which is why the geometry is
    // set first.
    showImage(m_imageCache, m_locationButton, kLocationImage, &white);
  } else if (m_hireHidden) {
    // Message and location share the column in two halves.
    m_messageButton->setGeometry(kColumnX, 0, kColumnWidth, h / 2);
    m_locationButton->setGeometry(kColumnX, h / 2, kColumnWidth, h / 2);
    showImage(m_imageCache, m_messageButton, kMessageImage, &black);
    showImage(m_imageCache, m_locationButton, kLocationImage, &white);
  } else {
    // Three slots of a third each.
    m_messageButton->setGeometry(kColumnX, 0, kColumnWidth, h / 3);
    m_locationButton->setGeometry(kColumnX, h / 3, kColumnWidth, h / 3);
    showImage(m_imageCache, m_messageButton, kMessageImage, nullptr);
    showImage(m_imageCache, m_locationButton, kLocationImage, nullptr);
  }
  // The book button gets the bottom third in every case, even when it is hidden; with a height of
  // 120 the slots start at 0, 40 and 80.
  m_bookButton->setGeometry(kColumnX, 2 * h / 3, kColumnWidth, h / 3);
}

// ----- buttons

void HVFavouritesCell::messagePressed() {
  // Does nothing when delegate() returns null; the other press handlers follow the same rule.
  if (HVFavouritesCellDelegate* d = delegate()) d->favouritesCellMessagePressed(this);
}

void HVFavouritesCell::locationPressed() {
  if (HVFavouritesCellDelegate* d = delegate()) d->favouritesCellLocationPressed(this);
}

void HVFavouritesCell::bookPressed() {
  if (HVFavouritesCellDelegate* d = delegate()) d->favouritesCellBookPressed(this);
}

void HVFavouritesCell::deletePressed() {
  if (HVFavouritesCellDelegate* d = delegate()) d->favouritesCellDeletePressed(this);
}

void HVFavouritesCell::tapped() {
  if (HVFavouritesCellDelegate* d = delegate()) d->favouritesCellTapped(this);
}
