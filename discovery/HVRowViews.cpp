/*
 * Builds the small pieces that rows and windows lay over pictures. One template gives both label
 * kinds the same white, clear, click-through styling. The name and address title is written as
 * rich text. setNameAndAddressTitle tries fewer name lines until the title fits the height, and
 * fitNameAndAddressTitle calls it again at smaller name sizes. Each attempt rewrites the label, so
 * the last attempt is what stays. layoutPriceTier first fits the rate label to its dollar signs,
 * then places the badge and the mark from that label's right edge.
 */
#include "discovery/HVRowViews.h"

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "app/HVTextLimits.h"
#include "platform/widgets/AttributedText.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/ImageView.h"

namespace {

// One template serves both QLabel and ElidedLabel, so both kinds look alike. Mouse transparency
// passes touches to the picture underneath.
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

QString nameAndAddressTitle(const QString& name, const QString& address) {
  // The name and the address are joined by '\r', which setNameAndAddressTitle also uses to tell
  // them apart.
  return HVTextLimits::shown(name, HVTextLimits::kShortText) + QLatin1Char('\r') + address;
}

namespace {

// The height the title takes in `label`. Without an address only the name counts: the empty line after it
// shows nothing.
int titleHeight(const QLabel* label, const QString& shownName, const QString& address,
                const QFont& nameFont) {
  // With an address, the label measures its own rich text at its width. Without one, only the name
  // is measured, in a rect tall enough that wrapping is never clipped.
  if (!address.isEmpty()) return label->heightForWidth(label->width());
  return QFontMetrics(nameFont)
      .boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, shownName)
      .height();
}

}  // namespace

bool setNameAndAddressTitle(QLabel* label, const QString& fullName, const QString& address, int height,
                            bool centred, int nameSize) {
  const QString name = HVTextLimits::shown(fullName, HVTextLimits::kShortText);
  const QFont nameFont = halvery::appFont(5, nameSize);
  // The line count starts at height / lineSpacing, at least 1. For example, height 60 with spacing
  // 24 tries 2 lines, then 1.
  const int lineSpacing = QFontMetrics(nameFont).lineSpacing();
  // As many lines of the name as the height holds, one fewer at a time while the address would not
  // show below them.
  for (int lines = std::max(1, height / lineSpacing);; --lines) {
    bool whole = false;
    const QString shown =
        halvery::ElidedLabel::linesFitting(name, nameFont, QSize(label->width(), lines * lineSpacing), &whole)
            .join(QLatin1Char('\n'));
    halvery::AttributedText text(shown + QLatin1Char('\r') + address);
    text.setCentred(centred);
    // The line break in the name's font too: the name's last line is no taller than the others.
    if (!shown.isEmpty()) text.addFontAtFirstOccurrence(shown + QLatin1Char('\r'), nameFont);
    text.addFontAtFirstOccurrence(address, halvery::appFont(5, 10));
    label->setTextFormat(Qt::RichText);
    label->setText(text.toHtml(label->font()));
    if (titleHeight(label, shown, address, nameFont) <= height) return whole;
    // At one line the loop stops and returns false even when the title is too tall. The label
    // keeps that one-line text.
    if (lines == 1) return false;
  }
}

void fitNameAndAddressTitle(QLabel* label, const QString& name, const QString& address, int height,
                            bool centred) {
  // Sizes tried are 20, 18, 16, 14 and 12. It stops at the first that fits; otherwise the size-12
  // attempt stays in the label.
  int size = kRowNameSize;
  while (!setNameAndAddressTitle(label, name, address, height, centred, size) &&
         size - 2 >= kSmallestRowNameSize) {
    size -= 2;
  }
}

void layoutPriceTier(QLabel* rateLabel, halvery::ImageView* badge, halvery::ImageView* linkedInIcon,
                     std::int32_t count, std::int32_t badgeType, bool isLinkedConnected) {
  // A count of 3 gives "$$$". Zero or a negative count leaves the label empty, and its width
  // becomes 0.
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
    // For example, a rate label at x 10 and width 21 ends at 31, so the badge goes at x 34, 2
    // points above the label.
    badge->setGeometry(rateRight + 3, rate.y() - 2, side, side);
    badge->setImageNamed(QStringLiteral("Dewdrop-%1").arg(badgeType));
    badge->show();
  }

  if (!isLinkedConnected) {
    linkedInIcon->hide();
  } else {
    // The mark follows the badge, or the label when there is no badge. For example, a badge at 34
    // with side 16 ends at 50, so the mark goes at 55.
    const int left = badgeType != 0 ? badge->x() + badge->width() : rateRight;
    linkedInIcon->setGeometry(left + 5, rate.y() - 2, side, side);
    linkedInIcon->show();
  }
}
