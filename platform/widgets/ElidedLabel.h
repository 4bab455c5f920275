#pragma once
// A label for text that people type, such as a project's title, in a box of
// fixed size: the text wraps at word boundaries (a word too long for a line
// breaks anywhere) into as many lines as the box holds, and the last line that
// fits ends in an ellipsis when text is left over. Nothing is drawn past the
// box, and the text is always plain. text() keeps the whole text.

#include <QFont>
#include <QLabel>
#include <QStringList>

#include <optional>

namespace halvery {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // Below the label's own font size the text may shrink, a pixel at a time,
  // down to this size to be shown whole; past it the text is cut. 0 (the
  // default): the text never shrinks.
  void setSmallestPixelSize(int size) {
    m_smallestPixelSize = size;
    m_fit.reset();
  }

  // The lines drawn now, and the font they are drawn in.
  QStringList shownLines() const;
  QFont shownFont() const;

  // The lines of `text` in `font` within `room`: at least one line, each no
  // wider than the room, the last elided when the text does not fit.
  static QStringList linesFitting(const QString& text, const QFont& font, const QSize& room,
                                  bool* whole = nullptr);
  // `text` in one line of `font` no wider than `width`, ending in an ellipsis
  // when it is cut: a name in a title drawn by some other label.
  static QString lineFitting(const QString& text, const QFont& font, int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The lines and their font for the text, font and box they were worked out
  // for: a repaint (a list scrolling) lays the text out again only when one of
  // them changed.
  struct Fit {
    QString text;
    QFont font;
    QSize room;
    QStringList lines;
    QFont shown;
  };
  const Fit& fit() const;

  int m_smallestPixelSize = 0;
  mutable std::optional<Fit> m_fit;
};

}  // namespace halvery
