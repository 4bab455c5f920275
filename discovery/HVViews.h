#pragma once
// Small views of the search screens: a picture that fills or fits its frame,
// and a button drawn from a bundle image, each remembering which image it shows.

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QFont;

// The app's face of font `type` at `size`; the default font for an unknown type.
QFont appFont(int type, double size);

// A picture: either a bundle image by name or a decoded image.
class HVImageView : public QWidget {
  Q_OBJECT

 public:
  enum class ContentMode { AspectFill, AspectFit };

  explicit HVImageView(QWidget* parent = nullptr);

  void setContentMode(ContentMode mode);
  ContentMode contentMode() const { return m_mode; }
  // Shows the bundle image `name`; the image name is kept for whoever asks.
  void setImageNamed(const QString& name);
  // Shows a loaded image (a photo); the name becomes empty.
  void setImage(const QImage& image);
  QString imageName() const { return m_name; }
  const QImage& image() const { return m_image; }
  bool hasImage() const { return !m_image.isNull() || !m_name.isEmpty(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ContentMode m_mode = ContentMode::AspectFill;
  QString m_name;
  QImage m_image;
};

// A button showing one bundle image, drawn to fit its frame.
class HVImageButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit HVImageButton(QWidget* parent = nullptr);

  void setImageName(const QString& name);
  QString imageName() const { return m_name; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_name;
};

// A text with fonts laid on parts of it, like an attributed string: each part
// is styled at the first place where its text occurs in the whole text; an
// empty part gets no style. Rendered as rich text for a label.
class HVAttributedText {
 public:
  explicit HVAttributedText(QString text) : m_text(std::move(text)) {}
  // Later styles win where they overlap earlier ones.
  void addFontAtFirstOccurrence(const QString& part, const QFont& font);
  void setCentred(bool centred) { m_centred = centred; }

  const QString& text() const { return m_text; }
  // The styled parts as (start, length), in the order they were added.
  const std::vector<std::pair<qsizetype, qsizetype>>& styledRanges() const { return m_ranges; }
  QString toHtml(const QFont& baseFont) const;

 private:
  QString m_text;
  bool m_centred = false;
  std::vector<std::pair<qsizetype, qsizetype>> m_ranges;  // start, length
  std::vector<QFont> m_fonts;
};
