#pragma once
// Pieces shared by the talent rows, the info window and the discovery screens:
// white labels over pictures, the two-line name and
// distance title, and the price tier with badge and LinkedIn mark.

#include <QString>
#include <Qt>

#include <cstdint>

class QFont;
class QLabel;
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

// The two-line title of a person, "name\raddress", with the name as long as
// any screen shows one (a name longer than the backend keeps is cut there).
QString nameAndAddressTitle(const QString& name, const QString& address);

// Writes that title into `label`: the name in font type 5 size `nameSize`, the
// address in type 5 size 10, within `height` at the label's width. The name
// takes the lines that leave room for the address below it, the last ending in
// an ellipsis when the name is longer. Returns whether the name shows whole
// and the title keeps within `height`.
bool setNameAndAddressTitle(QLabel* label, const QString& name, const QString& address, int height,
                            bool centred = false, int nameSize = 20);

// The same with a name too long for `height` set smaller, 2 points at a time
// down to size 12, and cut short only there.
constexpr int kRowNameSize = 20;
constexpr int kSmallestRowNameSize = 12;
void fitNameAndAddressTitle(QLabel* label, const QString& name, const QString& address, int height,
                            bool centred = false);

// The price tier, earnings badge and LinkedIn mark of a talent row: the rate
// label shows `count` dollar signs and is fitted to them; the badge ("Dewdrop-N")
// sits 3 points right of it, the mark 5 points right of the badge (or of the
// label without a badge), both squares of the label's height, 2 points higher.
void layoutPriceTier(QLabel* rateLabel, halvery::ImageView* badge, halvery::ImageView* linkedInIcon,
                     std::int32_t count, std::int32_t badgeType, bool isLinkedConnected);
