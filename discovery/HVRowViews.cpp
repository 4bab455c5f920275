#include "discovery/HVRowViews.h"

#include <QColor>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "app/HVTextLimits.h"
#include "platform/widgets/AttributedText.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

namespace {

template <class Label>
Label* makeWhiteLabel(QWidget* parent, const QRect& frame, const QFont& font, Qt::Alignment alignment) {
  auto* label = new Label(parent);
  label->setGeometry(frame);
  label->setAlignment(alignment);
  label->setWordWrap(true);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  label->setFont(font);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

QLabel* whiteLabel(QWidget* parent, const QRect& frame, const QFont& font, Qt::Alignment alignment) {
  return makeWhiteLabel<QLabel>(parent, frame, font, alignment);
}

halvery::ElidedLabel* whiteElidedLabel(QWidget* parent, const QRect& frame, const QFont& font,
                                       Qt::Alignment alignment) {
  return makeWhiteLabel<halvery::ElidedLabel>(parent, frame, font, alignment);
}

QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame) {
  auto* button = new QPushButton(title, parent);
  button->setGeometry(frame);
  button->setFlat(true);
  button->setFont(halvery::appFont(0, 18));
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void setTitleColour(QPushButton* button, const QColor& colour) {
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                            .arg(colour.name(QColor::HexArgb)));
}

QString setNameAndAddressTitle(QLabel* label, const QString& fullName, const QString& address, bool centred,
                               int nameSize) {
  const QString name = HVTextLimits::shown(fullName, HVTextLimits::kShortText);
  const QString title = name + QLatin1Char('\r') + address;
  halvery::AttributedText text(title);
  text.setCentred(centred);
  text.addFontAtFirstOccurrence(name, halvery::appFont(5, nameSize));
  text.addFontAtFirstOccurrence(address, halvery::appFont(5, 10));
  label->setTextFormat(Qt::RichText);
  label->setText(text.toHtml(label->font()));
  return title;
}

namespace {

// Whether the title as set runs past its frame. Without an address only the name counts: the empty
// line after it shows nothing, and a short name stays at its full size.
bool titleOverflows(const QLabel* label, const QString& name, const QString& address, int nameSize) {
  if (!address.isEmpty()) return label->heightForWidth(label->width()) > label->height();
  return QFontMetrics(halvery::appFont(5, nameSize))
             .boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, name)
             .height() > label->height();
}

}  // namespace

QString fitNameAndAddressTitle(QLabel* label, const QString& fullName, const QString& address) {
  const QString name = HVTextLimits::shown(fullName, HVTextLimits::kShortText);
  int size = kRowNameSize;
  const QString title = setNameAndAddressTitle(label, name, address, false, size);
  while (titleOverflows(label, name, address, size) && size - 2 >= kSmallestRowNameSize) {
    size -= 2;
    setNameAndAddressTitle(label, name, address, false, size);
  }
  return title;
}

void layoutPriceTier(QLabel* rateLabel, halvery::ImageView* badge, halvery::ImageView* linkedInIcon,
                     std::int32_t count, std::int32_t badgeType, bool isLinkedConnected) {
  rateLabel->setText(count > 0 ? QString(count, QLatin1Char('$')) : QString());
  const QFontMetricsF metrics(rateLabel->font());
  const int fitting = rateLabel->text().isEmpty()
                          ? 0
                          : static_cast<int>(std::ceil(metrics.horizontalAdvance(rateLabel->text())));
  QRect rate = rateLabel->geometry();
  rate.setWidth(fitting);
  rateLabel->setGeometry(rate);
  const int rateRight = rate.x() + rate.width();
  const int side = rate.height();

  if (badgeType == 0) {
    badge->hide();
  } else {
    badge->setGeometry(rateRight + 3, rate.y() - 2, side, side);
    badge->setImageNamed(QStringLiteral("Dewdrop-%1").arg(badgeType));
    badge->show();
  }

  if (!isLinkedConnected) {
    linkedInIcon->hide();
  } else {
    const int left = badgeType != 0 ? badge->x() + badge->width() : rateRight;
    linkedInIcon->setGeometry(left + 5, rate.y() - 2, side, side);
    linkedInIcon->show();
  }
}
