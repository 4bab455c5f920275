#pragma once
// Views of bundle images and pictures, shared by every feature: a picture that
// fills or fits its frame, and a button drawn from a bundle image, each
// remembering which image it shows.

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>

namespace halvery {

// A picture: either a bundle image by name or a decoded image.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  // Center draws the picture at its own size in the middle of the frame, cropped by it.
  enum class ContentMode { AspectFill, AspectFit, Center };

  explicit ImageView(QWidget* parent = nullptr);

  void setContentMode(ContentMode mode);
  ContentMode contentMode() const { return m_mode; }
  // Shows the bundle image `name`; the image name is kept for whoever asks.
  void setImageNamed(const QString& name);
  // Shows a loaded image (a photo); the name becomes empty.
  void setImage(const QImage& image);
  QString imageName() const { return m_name; }
  const QImage& image() const { return m_image; }
  // Where the picture is drawn, in the view's points (empty without one); the frame crops it.
  QRectF imageRect() const;

  // Rounds the corners of what is drawn (0: square).
  void setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
  }
  double cornerRadius() const { return m_cornerRadius; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ContentMode m_mode = ContentMode::AspectFill;
  QString m_name;
  QImage m_image;
  double m_cornerRadius = 0.0;
};

// A button showing one bundle image, drawn to fit its frame, or a composed
// image (such as a bundle image on a canvas of the button's size).
class ImageButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ImageButton(QWidget* parent = nullptr);

  void setImageName(const QString& name);
  QString imageName() const { return m_name; }
  // Shows `image` fitted to the frame; the name becomes empty.
  void setImage(const QImage& image);
  const QImage& image() const { return m_image; }
  // Whether the image dims while the button is held down (it does by default).
  void setDimsWhenPressed(bool dims) { m_dimsWhenPressed = dims; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_name;
  QImage m_image;
  bool m_dimsWhenPressed = true;
};

}  // namespace halvery
