/*
 * Lays out one message row 320 pixels wide. A 30×30 picture sits at the top left. A white bordered
 * card starts at x = 30, with a 30-pixel green bar holding the name and the time, and a read-only
 * body under it. After construction only resizeEvent moves things, fitting the card and the body
 * to whatever height the table gives the row.
 */
#include "messages/HVMessageCell.h"

#include <QLabel>
#include <QResizeEvent>

#include "app/Colours.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/TextView.h"

HVMessageCell::HVMessageCell(QWidget* parent) : QWidget(parent) {
  // The starting height of 90 matches the card's. The table's height for the row then takes over
  // through resizeEvent.
  resize(kWidth, 90);
  setAttribute(Qt::WA_TranslucentBackground);

  m_pictureImageView = new halvery::ImageView(this);
  m_pictureImageView->setGeometry(0, 0, 30, 30);
  m_pictureImageView->setContentMode(halvery::ImageView::ContentMode::AspectFill);

  m_container = new QWidget(this);
  m_container->setObjectName(QStringLiteral("messageCard"));
  m_container->setGeometry(30, 0, 290, 90);
  m_container->setAttribute(Qt::WA_StyledBackground);
  // The selector names the card's object name, so the border does not spread to the labels inside
  // it.
  m_container->setStyleSheet(
      QStringLiteral("QWidget#messageCard { background: white; border: 0.5px solid #b3b3b3; }"));

  auto* bar = new QWidget(m_container);
  bar->setGeometry(0, 0, 290, 30);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("background: %1;").arg(halveryGreenColourWithAlpha(1.0).name()));

  // A long name ends in an ellipsis before the time.
  m_nameLabel = new halvery::ElidedLabel(m_container);
  // The name takes x 5 to 210 and the time 215 to 285, with a 5-pixel gap between them.
  m_nameLabel->setGeometry(5, 0, 205, 30);
  m_nameLabel->setFont(halvery::appFont(5, 18));
  m_nameLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

  m_dateLabel = new QLabel(m_container);
  m_dateLabel->setGeometry(215, 0, 70, 30);
  m_dateLabel->setFont(halvery::appFont(0, 12));
  m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_dateLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

  m_contentTextView = new halvery::TextView(m_container);
  m_contentTextView->setGeometry(0, 30, 290, 40);
  m_contentTextView->setEditable(false);
  // The body never scrolls, so the row's height must be large enough for all its text.
  m_contentTextView->setScrollEnabled(false);
  m_contentTextView->setFont(halvery::appFont(0, 14));
  m_contentTextView->setFrameShape(QFrame::NoFrame);
  m_contentTextView->setStyleSheet(QStringLiteral("background: transparent; color: #222222;"));
  // A touch on the body selects the row.
  m_contentTextView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

HVMessageCell::~HVMessageCell() = default;

void HVMessageCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int height = event->size().height();
  // For a row 120 tall, the card is 115 with a 5-pixel gap below it, and the body is 85: 120 minus
  // the 30-pixel bar and that gap.
  m_container->setGeometry(30, 0, 290, height - 5);
  m_contentTextView->setGeometry(0, 30, 290, height - 35);
}
