#pragma once
// Small functions every screen shares: the error alert, button blocks, the app's
// fonts and colours, the two agreement templates and image scaling.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/widgets/Fonts.h"

class QAbstractButton;

namespace halvery {
class AlertView;
}

// Error alert --------------------------------------------------------------

// The messages, each separated from the one before by "\r".
QString joinedErrorMessage(const QStringList& errors);
// Opens the alert "The Following Errors Occurred" with the joined messages and "OK"
// (an empty list gives an empty message); returns at once.
halvery::AlertView* displayErrors(const QStringList& errors);
// A single text is shown as a list of one (and logged as the caller's slip).
halvery::AlertView* displayErrors(const QString& error);

// Button blocks -----------------------------------------------------------

// Runs `block` when the button is clicked; replaces a block set before.
void setBlock(QAbstractButton* button, std::function<void()> block);
// Runs the button's block, when it has one.
void callActionBlock(QAbstractButton* button);

// Fonts (platform/widgets/Fonts.h) -------------------------------------------------

using halvery::fontWithName;
using halvery::proximaNovaFontName;
using halvery::proximaNovaWithFontType;

// Colours -----------------------------------------------------------------

// From 0xRRGGBB (higher bits ignored) and alpha 0 to 1.
QColor colorWithHex(quint32 hex, double alpha);
// The brand green 0x239060.
QColor halveryGreenColourWithAlpha(double alpha);
// From red, green and blue 0 to 255 and alpha 0 to 1.
QColor colourWithRed(double red, double green, double blue, double alpha);
// "r,g,b,a" with six decimals each, as image-cache keys use it.
QString colourDescriptionString(const QColor& colour);

// Agreement templates ------------------------------------------------------

// Puts the values into the "%@" placeholders in text order, literally.
QString fillPlaceholders(const QString& text, const QStringList& values);
QString ndaStringWithSender(const QString& sender, const QString& receiver);
QString icaStringWithCreationDate(const QString& creationDate, const QString& company,
                                  const QString& consultant, const QString& scope, const QString& amount,
                                  const QString& dueDate, const QString& numberOfDaysToAccept);
// A filled agreement as a text view shows it: a line at each "\r", and the tab
// that follows some section numbers set as the blank that follows the others
// (a text view would stretch it to its next tab stop).
QString agreementTextForDisplay(const QString& agreement);

// Images ------------------------------------------------------------------

// Where an image of `imageSize` is drawn so that it fills `targetSize`, centred,
// cropped on the long side.
QRectF scaledAndCroppedRect(const QSizeF& imageSize, const QSizeF& targetSize);
// A new image of exactly `targetSize` pixels; a null image (logged) when impossible.
QImage imageByScalingAndCroppingForSize(const QImage& image, const QSize& targetSize);
// An opaque canvas of `size` points at the screen's scale, filled with the colour,
// with the image centred at its own size (cut at the edges, never scaled).
QImage imageOfSize(const QSize& size, const QColor& backgroundColor, const QImage& centerImage);
