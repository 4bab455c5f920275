/*
 * Paints a named bundle image or a decoded image, in a view or a button. Each setter clears the
 * other source, so one is shown at a time; ImageView places the picture by content mode through
 * imageRect and clips to its frame, while ImageButton fits it whole and centres it.
 */
#include "platform/widgets/ImageView.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/widgets/BundleImage.h"

namespace halvery {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setContentMode(ContentMode mode) {
  m_mode = mode;
  update();
}

void ImageView::setImageNamed(const QString& name) {
  m_name = name;
  m_image = QImage();
  update();
}

void ImageView::setImage(const QImage& image) {
  m_name.clear();
  m_image = image;
  update();
}

QRectF ImageView::imageRect() const {
  const QRectF frame = rect();
  QSizeF source;
  if (!m_image.isNull()) {
    // Device-independent, so a 400-pixel image at ratio 2 counts as 200 points.
    source = m_image.deviceIndependentSize();
  } else if (!m_name.isEmpty()) {
    source = bundleImageSize(m_name);
  }
  if (source.isEmpty()) return {};
  QSizeF drawn = source;
  // In a 100 by 50 frame, a 200 by 200 picture fills as 100 by 100 with its top at -25, and fits
  // as 50 by 50 with its left at 25.
  if (m_mode != ContentMode::Center) {
    drawn = source.scaled(frame.size(), m_mode == ContentMode::AspectFill ? Qt::KeepAspectRatioByExpanding
                                                                          : Qt::KeepAspectRatio);
  }
  return {frame.center().x() - drawn.width() / 2, frame.center().y() - drawn.height() / 2, drawn.width(),
          drawn.height()};
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF frame = rect();
  const QRectF target = imageRect();
  if (target.isEmpty()) return;
  // A filled picture is cropped at the edges (rounded ones at the corners too).
  if (m_cornerRadius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
  } else {
    painter.setClipRect(frame);
  }
  if (!m_image.isNull()) {
    painter.drawImage(target, m_image);
  } else {
    const QSize size = target.size().toSize();
    // The bundle pixmap is asked for at the drawn size, rounded to whole points.
    if (!size.isEmpty()) painter.drawPixmap(target.topLeft(), bundlePixmap(m_name, size));
  }
}

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void ImageButton::setImageName(const QString& name) {
  m_name = name;
  m_image = QImage();
  update();
}

void ImageButton::setImage(const QImage& image) {
  m_name.clear();
  m_image = image;
  update();
}

void ImageButton::paintEvent(QPaintEvent*) {
  if (m_name.isEmpty() && m_image.isNull()) return;
  QPainter painter(this);
  const QSize natural = m_image.isNull() ? bundleImageSize(m_name) : m_image.deviceIndependentSize().toSize();
  if (natural.isEmpty()) return;
  // Fitted whole and centred: a 40 by 40 image in a 60 by 30 button is drawn 30 by 30 at x 15.
  const QSize drawn = natural.scaled(size(), Qt::KeepAspectRatio);
  if (drawn.isEmpty()) return;
  const QPoint at((width() - drawn.width()) / 2, (height() - drawn.height()) / 2);
  // Opacity 0.6 while held, unless setDimsWhenPressed(false).
  if (isDown() && m_dimsWhenPressed) painter.setOpacity(0.6);
  if (m_image.isNull()) {
    painter.drawPixmap(at, bundlePixmap(m_name, drawn));
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(at, drawn), m_image);
  }
}

}  // namespace halvery
