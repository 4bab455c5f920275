/*
 * Draws two small image widgets and turns a partly styled text into rich-text HTML. HVImageView
 * paints either a decoded QImage or a bundle image looked up by name. The QImage wins when both
 * are set, and the picture is scaled to fill or fit the widget, then centred. HVImageButton paints
 * one bundle image fitted and centred, dimmed while held down. HVAttributedText stores (start,
 * length) ranges and a font for each in two parallel vectors. toHtml turns runs of characters that
 * share the same last-applied font into spans.
 */
#include "discovery/HVViews.h"

#include <QFont>
#include <QPainter>

#include "app/Extensions.h"
#include "app/HVBundleImage.h"

QFont appFont(int type, double size) {
  // An empty optional from proximaNovaWithFontType yields a default-constructed QFont, so callers
  // always get a usable font.
  return proximaNovaWithFontType(type, size).value_or(QFont());
}

HVImageView::HVImageView(QWidget* parent) : QWidget(parent) {}

void HVImageView::setContentMode(ContentMode mode) {
  m_mode = mode;
  update();
}

void HVImageView::setImageNamed(const QString& name) {
  m_name = name;
  // The image is cleared because paintEvent prefers a non-null image; without this, an earlier
  // photo would keep hiding the named bundle image.
  m_image = QImage();
  update();
}

void HVImageView::setImage(const QImage& image) {
  // With the name cleared, hasImage and imageName describe only the photo now shown.
  m_name.clear();
  m_image = image;
  update();
}

void HVImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame = rect();
  QSizeF source;
  if (!m_image.isNull()) {
    source = m_image.size();
  } else if (!m_name.isEmpty()) {
    source = bundleImageSize(m_name);
  }
  // Nothing is drawn when neither source is set or the bundle reports an empty size for the name.
  if (source.isEmpty()) return;
  // For example, a 100x50 source in a 40x40 frame becomes 80x40 when filling, centred at x = -20
  // and cropped by the clip. When fitting, it becomes 40x20, centred at y = 10.
  const QSizeF drawn = source.scaled(
      frame.size(), m_mode == ContentMode::AspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target(frame.center().x() - drawn.width() / 2, frame.center().y() - drawn.height() / 2,
                      drawn.width(), drawn.height());
  painter.setClipRect(frame);  // a filled picture is cropped at the edges
  if (!m_image.isNull()) {
    painter.drawImage(target, m_image);
  } else {
    // toSize rounds the target size, and an empty result skips drawing, so bundlePixmap is never
    // asked for a zero-sized pixmap.
    const QSize size = target.size().toSize();
    if (!size.isEmpty()) painter.drawPixmap(target.topLeft(), bundlePixmap(m_name, size));
  }
}

HVImageButton::HVImageButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void HVImageButton::setImageName(const QString& name) {
  m_name = name;
  update();
}

void HVImageButton::paintEvent(QPaintEvent*) {
  if (m_name.isEmpty()) return;
  QPainter painter(this);
  const QSize natural = bundleImageSize(m_name);
  if (natural.isEmpty()) return;
  // A 20x10 image in a 40x40 button becomes 40x20 and is placed at (0, 10) by the centring below.
  const QSize drawn = natural.scaled(size(), Qt::KeepAspectRatio);
  if (drawn.isEmpty()) return;
  const QPoint at((width() - drawn.width()) / 2, (height() - drawn.height()) / 2);
  // The lowered opacity is the only pressed feedback the button draws.
  if (isDown()) painter.setOpacity(0.6);
  painter.drawPixmap(at, bundlePixmap(m_name, drawn));
}

void HVAttributedText::addFontAtFirstOccurrence(const QString& part, const QFont& font) {
  if (part.isEmpty()) return;
  // Only the first place the part occurs is styled; later repeats of the same text keep the base
  // font.
  const qsizetype at = m_text.indexOf(part);
  if (at < 0) return;
  // The range and its font share the same index in m_ranges and m_fonts, and toHtml relies on that
  // pairing.
  m_ranges.emplace_back(at, part.size());
  m_fonts.push_back(font);
}

QString HVAttributedText::toHtml(const QFont& baseFont) const {
  // The font of each character: the last style that covers it.
  std::vector<int> styleOf(static_cast<std::size_t>(m_text.size()), -1);
  // Ranges are applied in the order they were added, so a later range overwrites earlier ones
  // where they overlap. A value of -1 means the base font.
  for (std::size_t s = 0; s < m_ranges.size(); ++s) {
    for (qsizetype i = m_ranges[s].first; i < m_ranges[s].first + m_ranges[s].second; ++i) {
      styleOf[static_cast<std::size_t>(i)] = static_cast<int>(s);
    }
  }
  auto css = [](const QFont& f) {
    return QStringLiteral("font-family:'%1'; font-size:%2px; font-weight:%3;")
        .arg(f.family())
        .arg(f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF()))
        .arg(f.weight());
  };
  QString html = QStringLiteral("<div style=\"%1%2\">")
                     .arg(css(baseFont), m_centred ? QStringLiteral(" text-align:center;") : QString());
  qsizetype i = 0;
  // Consecutive characters with the same style form one run. For "ab\rcd" with one range (3, 2),
  // run [0, 3) is written plain and run [3, 5) is wrapped in a span.
  while (i < m_text.size()) {
    const int style = styleOf[static_cast<std::size_t>(i)];
    qsizetype j = i;
    while (j < m_text.size() && styleOf[static_cast<std::size_t>(j)] == style) ++j;
    // Escaping happens before the line breaks are inserted, so the inserted <br> tags are not
    // escaped themselves.
    QString piece = m_text.mid(i, j - i).toHtmlEscaped();
    // Both \r and \n become <br>, so either may separate the lines of the text.
    piece.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    piece.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (style >= 0) {
      html += QStringLiteral("<span style=\"%1\">%2</span>")
                  .arg(css(m_fonts[static_cast<std::size_t>(style)]), piece);
    } else {
      html += piece;
    }
    i = j;
  }
  html += QStringLiteral("</div>");
  return html;
}
