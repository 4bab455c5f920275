/*
 * Builds and drives one inbox row, 320 by 90. The delete button lies under a white container
 * holding the picture, name, unread dot, date and last message. slide moves the container right
 * and fades the button, and deleteShowing records which way it last went. Touches on the delete
 * button and the picture go to the weakly held delegate, checked before each call.
 */
#include "messages/HVInboxCell.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

#include <algorithm>

#include "app/Colours.h"
#include "platform/widgets/Animations.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ViewAlpha.h"

HVInboxCell::HVInboxCell(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  setAttribute(Qt::WA_TranslucentBackground);

  // Made before the container, so the opaque container covers it at x 0; it also starts fully
  // transparent.
  m_deleteButton = new halvery::ImageButton(this);
  m_deleteButton->setGeometry(10, 25, 40, 40);
  m_deleteButton->setImageName(QStringLiteral("Delete-Button"));
  m_deleteButton->setAccessibleName(QStringLiteral("Delete"));
  connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
    if (HVInboxCellDelegate* d = delegate()) d->inboxCellDeletePressed(this);
  });
  halvery::setViewAlpha(m_deleteButton, 0.0);

  m_contentContainerView = new QWidget(this);
  m_contentContainerView->setGeometry(0, 0, kWidth, kHeight);
  m_contentContainerView->setAttribute(Qt::WA_StyledBackground);
  m_contentContainerView->setStyleSheet(QStringLiteral("background: white;"));

  m_profilePictureView = new halvery::ImageView(m_contentContainerView);
  m_profilePictureView->setGeometry(10, 10, 80, 70);
  m_profilePictureView->setContentMode(halvery::ImageView::ContentMode::AspectFill);
  // A flat, transparent button laid exactly over the picture takes its touches.
  auto* pictureButton = new QPushButton(m_contentContainerView);
  pictureButton->setGeometry(m_profilePictureView->geometry());
  pictureButton->setFlat(true);
  pictureButton->setFocusPolicy(Qt::NoFocus);
  pictureButton->setAccessibleName(QStringLiteral("Profile"));
  pictureButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  connect(pictureButton, &QPushButton::clicked, this, [this] {
    if (HVInboxCellDelegate* d = delegate()) d->inboxCellProfilePicturePressed(this);
  });
  m_profilePictureButton = pictureButton;

  m_nameLabel = new halvery::ElidedLabel(m_contentContainerView);
  m_nameLabel->setGeometry(kNameX, 10, 160, 35);
  m_nameLabel->setFont(halvery::appFont(5, 16));
  m_nameLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  // Starts hidden at a fixed spot; setName moves it to follow the name's end.
  m_messageIndicator = new QWidget(m_contentContainerView);
  m_messageIndicator->setGeometry(160, 24, 8, 8);
  m_messageIndicator->setAttribute(Qt::WA_StyledBackground);
  m_messageIndicator->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 4px;").arg(halveryGreenColourWithAlpha(1.0).name()));
  m_messageIndicator->hide();

  m_dateLabel = new QLabel(m_contentContainerView);
  m_dateLabel->setGeometry(kWidth - 60, 10, 50, 35);
  m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_dateLabel->setFont(halvery::appFont(1, 12));
  // Grey, yet dark enough to read in the light face on the white row (over 4.5 to 1).
  m_dateLabel->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));

  m_lastMessageLabel = new QLabel(m_contentContainerView);
  m_lastMessageLabel->setGeometry(100, 45, 210, 35);
  m_lastMessageLabel->setFont(halvery::appFont(0, 14));
  m_lastMessageLabel->setWordWrap(true);
  m_lastMessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_lastMessageLabel->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));

  // Inside the container, so the bottom line slides with the content.
  auto* separator = new QWidget(m_contentContainerView);
  separator->setGeometry(0, kHeight - 1, kWidth, 1);
  separator->setAttribute(Qt::WA_StyledBackground);
  separator->setStyleSheet(QStringLiteral("background: #d3d3d3;"));
}

HVInboxCell::~HVInboxCell() = default;

void HVInboxCell::setName(const QString& name) {
  m_nameLabel->setText(name);
  const QRect frame = m_nameLabel->geometry();
  // The label takes the text's width plus 1, capped at kMaxNameWidth (146): an 80-point name gives
  // a label 81 wide and a dot at 100 + 81 + 2 = 183, while a capped one puts the dot at 248,
  // ending 4 points before the date at 260.
  const int fitted = std::min(kMaxNameWidth, m_nameLabel->fontMetrics().horizontalAdvance(name) + 1);
  m_nameLabel->setGeometry(frame.x(), frame.y(), fitted, frame.height());
  m_messageIndicator->move(frame.x() + fitted + 2, m_messageIndicator->y());
}

void HVInboxCell::slide(int x, double deleteAlpha, bool animated) {
  // Deleting a slide still running stops it, so the new one starts from where the content is now.
  delete m_contentContainerView->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
  // A zero duration, from animated false or from Animations::duration, moves and sets alpha at
  // once.
  const int ms = animated ? halvery::Animations::duration(kSlideMs) : 0;
  if (ms <= 0) {
    m_contentContainerView->move(x, 0);
    halvery::setViewAlpha(m_deleteButton, deleteAlpha);
    return;
  }
  auto* animation = new QPropertyAnimation(m_contentContainerView, "pos", m_contentContainerView);
  animation->setDuration(ms);
  animation->setEndValue(QPoint(x, 0));
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  // Parented to the container and deleted when it stops, which is what the findChild above relies
  // on while it runs.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  halvery::animateViewAlpha(m_deleteButton, deleteAlpha, kSlideMs);
}

void HVInboxCell::showDeleteButtonAnimated(bool animated) {
  m_deleteShowing = true;
  // The button spans x 10 to 49, so the content moves to 49 + 1 + 10 = 60, leaving a 10-point gap
  // after it.
  slide(m_deleteButton->geometry().right() + 1 + 10, 1.0, animated);
}

void HVInboxCell::hideDeleteButtonAnimated(bool animated) {
  m_deleteShowing = false;
  slide(0, 0.0, animated);
}
