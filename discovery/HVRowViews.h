#pragma once
// Pieces shared by the talent rows, the info window and the discovery screens:
// white labels over pictures, flat titled buttons, the two-line name and
// distance title, and the price tier with badge and LinkedIn mark.

#include <QString>
#include <Qt>

#include <cstdint>

class QColor;
class QFont;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

namespace halvery {
class ElidedLabel;
class ImageView;
}  // namespace halvery

// A white, clear, word-wrapping label over a picture that lets touches through.
QLabel* whiteLabel(QWidget* parent, const QRect& frame, const QFont& font,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The same for text that people type (a tagline): wrapped into as many lines
// as the frame holds, the last cut short with an ellipsis.
halvery::ElidedLabel* whiteElidedLabel(QWidget* parent, const QRect& frame, const QFont& font,
                                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A flat button with a title in font type 0 size 18.
QPushButton* textButton(QWidget* parent, const QString& title, const QRect& frame);
void setTitleColour(QPushButton* button, const QColor& colour);

// Writes the two-line title of a person, "name\raddress", into `label`: the
// name in font type 5 size 20 (or `nameSize`), the address in type 5 size 10.
// A name longer than the backend keeps is cut there. Returns the text.
QString setNameAndAddressTitle(QLabel* label, const QString& name, const QString& address,
                               bool centred = false, int nameSize = 20);

// The same title in a row's fixed frame: a name too long for it is set smaller,
// 2 points at a time down to size 12, so that the address still shows below it.
constexpr int kRowNameSize = 20;
constexpr int kSmallestRowNameSize = 12;
QString fitNameAndAddressTitle(QLabel* label, const QString& name, const QString& address);

// The price tier, earnings badge and LinkedIn mark of a talent row: the rate
// label shows `count` dollar signs and is fitted to them; the badge ("Dewdrop-N")
// sits 3 points right of it, the mark 5 points right of the badge (or of the
// label without a badge), both squares of the label's height, 2 points higher.
void layoutPriceTier(QLabel* rateLabel, halvery::ImageView* badge, halvery::ImageView* linkedInIcon,
                     std::int32_t count, std::int32_t badgeType, bool isLinkedConnected);
