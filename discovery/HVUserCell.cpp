/*
 * Builds one search-result row: a picture filling the width left of a 50-point column that stacks
 * the pitch and favourite buttons, with a dark shade and white title, description and price labels
 * laid over it. Button clicks go to a weakly held delegate, while a left-button press and release
 * inside the row emits selected. The title and price-tier layout come from helpers that the map
 * card also uses for its title.
 */
#include "discovery/HVUserCell.h"

#include <QLabel>
#include <QMouseEvent>

#include "app/Colours.h"
#include "app/HVUser.h"
#include "discovery/HVRowViews.h"
#include "platform/widgets/AttributedText.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

HVUserCell::HVUserCell(const QString& reuseIdentifier, QWidget* parent, int w)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier) {
  // The row is always kRowHeight (120) high; every child below is placed against the width w
  // passed in.
  resize(w, kRowHeight);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, colorWithHex(0xD9D9D9, 1.0));
  setPalette(p);

  auto* separator = new QWidget(this);
  // A one-point line on the row's last pixel row (y 119), just under the 119-high picture.
  separator->setGeometry(0, 119, 320, 1);
  separator->setStyleSheet(QStringLiteral("background: white;"));

  m_pictureView = new halvery::ImageView(this);
  // At w = 320 the picture is 270 wide, leaving x 270..320 for the button column. It ignores the
  // mouse so presses reach the row's own handlers.
  m_pictureView->setGeometry(0, 0, w - 50, 119);
  m_pictureView->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  m_pictureView->setAttribute(Qt::WA_TransparentForMouseEvents);

  // A light shade over the picture keeps the white texts readable on bright photos.
  auto* shade = new QWidget(this);
  // Copies the picture's geometry, so it must come after the picture is placed.
  shade->setGeometry(m_pictureView->geometry());
  shade->setAttribute(Qt::WA_TransparentForMouseEvents);
  shade->setAttribute(Qt::WA_StyledBackground);
  shade->setStyleSheet(QStringLiteral(
      "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,0,0,110), stop:0.45 rgba(0,0,0,30), "
      "stop:1 rgba(0,0,0,120));"));

  m_playVideoPitchButton = new halvery::ImageButton(this);
  // The two buttons split the column's 120 points into two 60-point halves, pitch on top.
  m_playVideoPitchButton->setGeometry(w - 50, 0, 50, 60);
  m_playVideoPitchButton->setImageName(QStringLiteral("List-Video-Off"));
  connect(m_playVideoPitchButton, &QAbstractButton::clicked, this, &HVUserCell::watchPitchPressed);

  m_favouritesButton = new halvery::ImageButton(this);
  m_favouritesButton->setGeometry(w - 50, 60, 50, 60);
  m_favouritesButton->setImageName(QStringLiteral("List-Favourite-Off"));
  connect(m_favouritesButton, &QAbstractButton::clicked, this, &HVUserCell::favouritesPressed);

  // Labels start at x 10 and are w - 70 wide, e.g. 250 at w = 320, ending 20 points before the
  // button column. The title sits at y 10, the hourly rate at 60 and the description at 90.
  m_label = whiteLabel(this, QRect(10, 10, w - 70, 40), halvery::appFont(5, 18));
  m_descriptionLabel = whiteElidedLabel(this, QRect(10, 90, w - 70, 20), halvery::appFont(0, 14));

  // Both icons start hidden with no geometry; layoutPriceTier receives them together with the
  // hourly-rate label.
  m_dewDropView = new halvery::ImageView(this);
  m_dewDropView->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  m_dewDropView->hide();
  m_linkedInIcon = new halvery::ImageView(this);
  m_linkedInIcon->setContentMode(halvery::ImageView::ContentMode::AspectFit);
  m_linkedInIcon->setImageNamed(QStringLiteral("LinkedIn-Icon"));
  m_linkedInIcon->hide();

  m_hourlyRateLabel = whiteLabel(this, QRect(10, 60, 50, 20), halvery::appFont(5, 14));
}

HVUserCell::~HVUserCell() = default;

void HVUserCell::setDelegate(HVUserCellDelegate* delegate) {
  m_delegate.set(delegate);
}

HVUserCellDelegate* HVUserCell::delegate() const {
  return m_delegate.get();
}

void HVUserCell::setAttributedTitleWithNameString(const QString& name, const QString& address) {
  // The joined string is kept for titleText(); the fitting gets only the label's current height
  // (40) as its room.
  m_titleText = nameAndAddressTitle(name, address);
  fitNameAndAddressTitle(m_label, name, address, m_label->height());
}

void HVUserCell::setFavouritesSelected(bool selected) {
  m_favouritesButton->setImageName(selected ? QStringLiteral("List-Favourite")
                                            : QStringLiteral("List-Favourite-Off"));
}

void HVUserCell::setNumberOfDollarSigns(std::int32_t count, std::int32_t badgeType, bool isLinkedConnected) {
  layoutPriceTier(m_hourlyRateLabel, m_dewDropView, m_linkedInIcon, count, badgeType, isLinkedConnected);
}

void HVUserCell::favouritesPressed() {
  // With no delegate, or one that has gone, the click does nothing.
  if (HVUserCellDelegate* d = delegate()) d->userCellFavouriteButtonPressed(this);
}

void HVUserCell::watchPitchPressed() {
  if (HVUserCellDelegate* d = delegate()) d->userCellWatchPitchButtonPressed(this);
}

void HVUserCell::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms selection; any other button disarms it.
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void HVUserCell::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  // Selection needs a left press and a left release, with the release still inside the row, so
  // dragging out cancels it. The flag is cleared either way.
  if (m_pressed && inside && event->button() == Qt::LeftButton) emit selected(this);
  m_pressed = false;
  event->accept();
}
