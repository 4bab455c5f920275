/*
 * Draws the card the map shows over a marker: a picture under a shade, a title, a description
 * line, a strip of pitch and favourite buttons, and an open-projects badge. The widget is
 * kBadgeOverhang taller than the card so the badge can stick out above it. Child placement,
 * painting, masking and centring all offset by that amount. The title's position depends on
 * whether the badge shows, so both the title setter and the badge setter rerun layoutTitle. The
 * badge setter also rebuilds the mask.
 */
#include "discovery/HVUserInfoWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/Colours.h"
#include "discovery/HVRowViews.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

HVUserInfoWindow::HVUserInfoWindow(const QRect& frame, QWidget* parent) : QWidget(parent) {
  // Grows the widget upward by the overhang: a frame at y 100 with height 150 becomes a widget at
  // y 90 with height 160.
  setGeometry(frame.adjusted(0, -kBadgeOverhang, 0, 0));
  const int W = frame.width();
  const int H = frame.height();
  // Every child is placed in the card's coordinates, below the badge strip.
  const int top = kBadgeOverhang;

  m_pictureView = new halvery::ImageView(this);
  // The picture fills the card above the 35-point button strip, from y top to top + H - 35.
  m_pictureView->setGeometry(0, top, W, H - 35);
  m_pictureView->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  m_pictureView->setAttribute(Qt::WA_TransparentForMouseEvents);

  // A light shade over the picture keeps the white texts readable on bright photos.
  auto* shade = new QWidget(this);
  shade->setGeometry(m_pictureView->geometry());
  shade->setAttribute(Qt::WA_TransparentForMouseEvents);
  shade->setAttribute(Qt::WA_StyledBackground);
  shade->setStyleSheet(QStringLiteral(
      "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,0,0,120), stop:0.5 rgba(0,0,0,30), "
      "stop:1 rgba(0,0,0,130));"));

  m_playVideoPitchButton = new halvery::ImageButton(this);
  // The pitch button takes the strip's left half and the favourite button its right half. The
  // full-width favourite button covers both and starts hidden; nothing here shows it.
  m_playVideoPitchButton->setGeometry(0, top + H - 35, W / 2, 35);
  m_playVideoPitchButton->setImageName(QStringLiteral("Map-Video-Off"));
  connect(m_playVideoPitchButton, &QAbstractButton::clicked, this, &HVUserInfoWindow::watchPitchPressed);

  m_favouritesButton = new halvery::ImageButton(this);
  m_favouritesButton->setGeometry(W / 2, top + H - 35, W / 2, 35);
  m_favouritesButton->setImageName(QStringLiteral("Map-Favourite"));
  connect(m_favouritesButton, &QAbstractButton::clicked, this, &HVUserInfoWindow::favouritesPressed);

  m_fullFavouritesButton = new halvery::ImageButton(this);
  m_fullFavouritesButton->setGeometry(0, top + H - 35, W, 35);
  m_fullFavouritesButton->setImageName(QStringLiteral("Map-Full-Favourite"));
  m_fullFavouritesButton->hide();
  connect(m_fullFavouritesButton, &QAbstractButton::clicked, this, &HVUserInfoWindow::favouritesPressed);

  // Starts kTitleHeight high at the card's top; layoutTitle later moves and resizes it.
  m_label = whiteLabel(this, QRect(10, top, W - 20, kTitleHeight), halvery::appFont(5, 16),
                       Qt::AlignLeft | Qt::AlignVCenter);
  // The description sits directly on top of the button strip, from top + H - 70 to top + H - 35.
  m_descriptionLabel = whiteElidedLabel(this, QRect(10, top + H - 70, W - 20, 35), halvery::appFont(0, 14),
                                        Qt::AlignHCenter | Qt::AlignVCenter);

  // The badge reaches 10 points above the window's top edge.
  m_numberOfOpenBookingsLabel = new QLabel(this);
  // With top = 10 the badge spans widget y 0..19, half inside the overhang strip and half over the
  // card. It is right-aligned and 70 wide.
  m_numberOfOpenBookingsLabel->setGeometry(W - 70, top - 10, 70, 20);
  m_numberOfOpenBookingsLabel->setAlignment(Qt::AlignCenter);
  m_numberOfOpenBookingsLabel->setFont(halvery::appFont(0, 12));
  m_numberOfOpenBookingsLabel->setStyleSheet(
      QStringLiteral("color: white; background: %1; border: 0.5px solid white; border-radius: 10px;")
          .arg(halveryGreenColourWithAlpha(1.0).name()));
  m_numberOfOpenBookingsLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Must come last: it runs layoutTitle and updateMask, which read the badge, title and
  // description labels. It also hides the badge and sets the first mask.
  setNumberOfOpenBookings(0);
}

HVUserInfoWindow::~HVUserInfoWindow() = default;

void HVUserInfoWindow::setDelegate(HVUserWindowDelegate* delegate) {
  m_delegate.set(delegate);
}

HVUserWindowDelegate* HVUserInfoWindow::delegate() const {
  return m_delegate.get();
}

void HVUserInfoWindow::setAttributedTitleWithNameString(const QString& name, const QString& address) {
  // Name and address are kept so layoutTitle can refit the title when the badge later appears or
  // disappears.
  m_name = name;
  m_address = address;
  m_titleText = nameAndAddressTitle(name, address);
  layoutTitle();
}

void HVUserInfoWindow::setFavouritesSelected(bool selected) {
  m_favouritesButton->setImageName(selected ? QStringLiteral("Map-Favourite")
                                            : QStringLiteral("Map-Favourite-Off"));
  m_fullFavouritesButton->setImageName(selected ? QStringLiteral("Map-Full-Favourite")
                                                : QStringLiteral("Map-Full-Favourite-Off"));
}

void HVUserInfoWindow::setNumberOfOpenBookings(std::int64_t count) {
  m_numberOfOpenBookings = count;
  m_numberOfOpenBookingsLabel->setText(QStringLiteral("Projects: %1").arg(count));
  // A count of 0 hides the badge; any other value, negative included, shows it.
  m_numberOfOpenBookingsLabel->setVisible(count != 0);
  layoutTitle();
  updateMask();
}

void HVUserInfoWindow::layoutTitle() {
  // The badge reaches 10 points into the card's top-right corner, where a
  // centred name of any length runs: with the badge shown the title starts
  // below it. The title grows to show a name that wraps, as far as the
  // description line; a name longer still is set smaller until it fits, and
  // at the smallest size cut short.
  const int titleTop =
      m_numberOfOpenBookings != 0 ? m_numberOfOpenBookingsLabel->geometry().bottom() + 1 : kBadgeOverhang;
  // With the badge shown its bottom() is 19, so the title starts at 20. For H = 150 the
  // description is at 90, giving 70 points of room; without the badge the title starts at 10 and
  // has 80.
  const int room = m_descriptionLabel->y() - titleTop;
  fitNameAndAddressTitle(m_label, m_name, m_address, room, true);
  const int needed = m_label->heightForWidth(m_label->width());
  // The height the refitted text asks for at the label's width is kept between one line's height
  // and the room found above.
  m_label->setGeometry(m_label->x(), titleTop, m_label->width(), std::clamp(needed, kTitleHeight, room));
}

void HVUserInfoWindow::setCardCenter(const QPoint& center) {
  const QRect card = cardGeometry();
  // Centres the card, not the whole widget, then lifts the widget by the overhang. Example: centre
  // (100, 200) with a 200×150 card gives x 0 and y 125 - 10 = 115.
  move(qRound(center.x() - card.width() / 2.0), qRound(center.y() - card.height() / 2.0) - kBadgeOverhang);
}

void HVUserInfoWindow::updateMask() {
  // Touches on the empty strip beside the badge reach the views behind.
  QRegion region(0, kBadgeOverhang, width(), height() - kBadgeOverhang);
  // The badge is added only while shown, so a hidden badge leaves the whole strip open to touches
  // behind.
  if (m_numberOfOpenBookings != 0) region += m_numberOfOpenBookingsLabel->geometry();
  setMask(region);
}

void HVUserInfoWindow::favouritesPressed() {
  if (HVUserWindowDelegate* d = delegate()) d->userWindowFavouriteButtonPressed(this);
}

void HVUserInfoWindow::watchPitchPressed() {
  if (HVUserWindowDelegate* d = delegate()) d->userWindowWatchPitchButtonPressed(this);
}

void HVUserInfoWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QSize card(width(), height() - kBadgeOverhang);
  // Only the card area gets the background image; the overhang strip stays unpainted.
  painter.drawPixmap(0, kBadgeOverhang, halvery::bundlePixmap(QStringLiteral("Map-Info-Window-BKG"), card));
}

void HVUserInfoWindow::mousePressEvent(QMouseEvent* event) {
  event->accept();  // not passed on to the views behind
  // Picture and shade ignore the mouse, so touches on them land here; the buttons keep their own
  // clicks.
  if (HVUserWindowDelegate* d = delegate()) d->userWindowPressed(this);
}
