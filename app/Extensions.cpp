/*
 * Gathers the app's shared helpers in one unit: the error alert, button blocks, colours, agreement
 * templates and image scaling. Each group stands alone; the helpers call one another only within a
 * group, such as the template functions through fillPlaceholders and the cropped image through
 * scaledAndCroppedRect.
 */
#include "app/Extensions.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QScreen>

#include "platform/system/Log.h"
#include "platform/widgets/AlertView.h"

// Error alert --------------------------------------------------------------

QString joinedErrorMessage(const QStringList& errors) {
  // A list of one has no separator, and an empty list gives an empty message.
  return errors.join(QLatin1Char('\r'));
}

halvery::AlertView* displayErrors(const QStringList& errors) {
  auto* alert = new halvery::AlertView(QStringLiteral("The Following Errors Occurred"),
                                       joinedErrorMessage(errors), nullptr, QStringLiteral("OK"), {});
  // Shown without waiting; the caller gets the alert to keep or ignore.
  alert->show();
  return alert;
}

halvery::AlertView* displayErrors(const QString& error) {
  qCWarning(halvery::lcApp).noquote()
      << QStringLiteral("displayErrors: recieved string instead of array in %1-->%2")
             .arg(QStringLiteral("Extensions"))
             .arg(20);
  // The warning is written first, then the text is shown as a list of one.
  return displayErrors(QStringList{error});
}

// Button blocks -----------------------------------------------------------

namespace {

// Keeps a button's block; a child of the button, so it goes with it.
class ActionBlockHolder : public QObject {
 public:
  explicit ActionBlockHolder(QAbstractButton* button) : QObject(button) {
    setObjectName(QStringLiteral("HVActionBlock"));
    // The holder is the connection's context, so the click handler goes away with it.
    QObject::connect(button, &QAbstractButton::clicked, this, [this] {
      if (block) block();
    });
  }
  std::function<void()> block;
};

ActionBlockHolder* holderOf(QAbstractButton* button) {
  return button ? button->findChild<ActionBlockHolder*>(QStringLiteral("HVActionBlock"),
                                                        Qt::FindDirectChildrenOnly)
                : nullptr;
}

}  // namespace

void setBlock(QAbstractButton* button, std::function<void()> block) {
  if (!button) return;
  ActionBlockHolder* holder = holderOf(button);
  // An existing holder is reused, so a button never has two click connections running two blocks.
  if (!holder) holder = new ActionBlockHolder(button);
  holder->block = std::move(block);
}

void callActionBlock(QAbstractButton* button) {
  // Runs the block without a click; a null button or one without a holder does nothing.
  if (ActionBlockHolder* holder = holderOf(button); holder && holder->block) holder->block();
}

// Colours -----------------------------------------------------------------

QColor colorWithHex(quint32 hex, double alpha) {
  // The masks drop every bit above the low 24, so 0xFF239060 gives the same colour as 0x239060.
  return QColor::fromRgbF(static_cast<float>(((hex >> 16) & 0xFF) / 255.0),
                          static_cast<float>(((hex >> 8) & 0xFF) / 255.0),
                          static_cast<float>((hex & 0xFF) / 255.0), static_cast<float>(alpha));
}

QColor halveryGreenColourWithAlpha(double alpha) {
  return colorWithHex(0x239060, alpha);
}

QColor colourWithRed(double red, double green, double blue, double alpha) {
  // Each component is divided by 255, so 255 gives 1.0 and 128 about 0.502.
  return QColor::fromRgbF(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0),
                          static_cast<float>(blue / 255.0), static_cast<float>(alpha));
}

QString colourDescriptionString(const QColor& colour) {
  const QColor rgb =
      colour.spec() == QColor::Rgb || colour.spec() == QColor::ExtendedRgb ? colour : colour.toRgb();
  // Six decimals each: opaque pure red gives "1.000000,0.000000,0.000000,1.000000".
  return QStringLiteral("%1,%2,%3,%4")
      .arg(rgb.redF(), 0, 'f', 6)
      .arg(rgb.greenF(), 0, 'f', 6)
      .arg(rgb.blueF(), 0, 'f', 6)
      .arg(rgb.alphaF(), 0, 'f', 6);
}

// Agreement templates ------------------------------------------------------

namespace {

// The texts are kept with "\n" for editing; the app's texts separate lines with "\r".
QString loadText(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(halvery::lcApp).noquote() << QStringLiteral("could not read %1").arg(resource);
    return {};
  }
  QString text = QString::fromUtf8(file.readAll());
  // Only one trailing newline is dropped before the rest turn into "\r".
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return text;
}

}  // namespace

QString fillPlaceholders(const QString& text, const QStringList& values) {
  static const QString placeholder = QStringLiteral("%@");
  QString result;
  result.reserve(text.size() + 64);
  qsizetype from = 0;
  qsizetype next = 0;
  while (true) {
    // The search runs over the template, not the result, so a "%@" inside a value stays as typed.
    const qsizetype at = text.indexOf(placeholder, from);
    if (at < 0) break;
    result += QStringView(text).mid(from, at - from);
    // Placeholders past the last value become nothing, and extra values are ignored.
    if (next < values.size()) result += values.at(next);
    ++next;
    from = at + placeholder.size();
  }
  result += QStringView(text).mid(from);
  return result;
}

QString ndaStringWithSender(const QString& sender, const QString& receiver) {
  // Loaded on the first call and kept for the process, an empty text from a failed read included.
  static const QString text = loadText(QStringLiteral(":/texts/nda.txt"));
  return fillPlaceholders(text, {sender, receiver});
}

QString icaStringWithCreationDate(const QString& creationDate, const QString& company,
                                  const QString& consultant, const QString& scope, const QString& amount,
                                  const QString& dueDate, const QString& numberOfDaysToAccept) {
  static const QString text = loadText(QStringLiteral(":/texts/ica.txt"));
  return fillPlaceholders(text,
                          {creationDate, company, consultant, scope, amount, dueDate, numberOfDaysToAccept});
}

QString agreementTextForDisplay(const QString& agreement) {
  QString shown = agreement;
  shown.replace(u'\r', u'\n').replace(u'\t', u' ');
  return shown;
}

// Images ------------------------------------------------------------------

QRectF scaledAndCroppedRect(const QSizeF& imageSize, const QSizeF& targetSize) {
  // Equal sizes draw the image unscaled at the origin.
  if (imageSize == targetSize) return QRectF(QPointF(0, 0), targetSize);
  const double fw = targetSize.width() / imageSize.width();
  const double fh = targetSize.height() / imageSize.height();
  // The larger factor makes the image cover the whole target, so one side overflows and is cut: a
  // 200×100 image into 100×100 gives fw 0.5 and fh 1, scale 1, drawn 200×100, then origin x (100 -
  // 200) / 2 = -50.
  const double scale = qMax(fw, fh);
  const QSizeF drawn(imageSize.width() * scale, imageSize.height() * scale);
  QPointF origin(0, 0);
  // Only the overflowing axis is moved to centre it; when fw equals fh the image fits exactly and
  // stays at the origin.
  if (fw > fh) {
    origin.setY((targetSize.height() - drawn.height()) * 0.5);
  } else if (fw < fh) {
    origin.setX((targetSize.width() - drawn.width()) * 0.5);
  }
  return QRectF(origin, drawn);
}

QImage imageByScalingAndCroppingForSize(const QImage& image, const QSize& targetSize) {
  // The device-independent size is measured in logical units, so an image with a pixel ratio above
  // 1 is scaled by its logical size.
  const QSizeF imageSize = image.deviceIndependentSize();
  // A null image, an empty target or an empty source gives a null image with a warning, which also
  // keeps the divisions above from dividing by zero.
  if (image.isNull() || targetSize.isEmpty() || imageSize.isEmpty()) {
    qCWarning(halvery::lcApp).noquote() << QStringLiteral("could not scale image");
    return {};
  }
  // The result has exactly targetSize pixels, and the fill leaves any part the drawing does not
  // reach transparent.
  QImage result(targetSize, QImage::Format_ARGB32_Premultiplied);
  if (result.isNull()) {
    qCWarning(halvery::lcApp).noquote() << QStringLiteral("could not scale image");
    return {};
  }
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(scaledAndCroppedRect(imageSize, QSizeF(targetSize)), image);
  painter.end();
  return result;
}

QImage imageOfSize(const QSize& size, const QColor& backgroundColor, const QImage& centerImage) {
  // Without an application or a primary screen the ratio is 1.
  const qreal scale = qGuiApp && QGuiApplication::primaryScreen()
                          ? QGuiApplication::primaryScreen()->devicePixelRatio()
                          : 1.0;
  // The canvas has size × ratio pixels and paints in logical units once the ratio is set: 100×100
  // at ratio 2 is 200×200 pixels, and a 40×40 centre image lands at (30, 30). RGB32 keeps no
  // alpha, so the background is opaque.
  QImage canvas((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
  // A size that cannot be allocated gives a null image.
  if (canvas.isNull()) return {};
  canvas.setDevicePixelRatio(scale);
  canvas.fill(backgroundColor);
  if (!centerImage.isNull()) {
    const QSizeF own = centerImage.deviceIndependentSize();
    QPainter painter(&canvas);
    // A centre image larger than size gets a negative offset and is cut on each side that
    // overflows.
    painter.drawImage(QPointF((size.width() - own.width()) * 0.5, (size.height() - own.height()) * 0.5),
                      centerImage);
  }
  return canvas;
}
