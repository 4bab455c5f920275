/*
 * Shows a spinner while animating: a QTimer owned by the view ticks every 80 ms, moves m_step on
 * by one of twelve positions and asks for a repaint, and paintEvent turns m_step into the spokes'
 * fading. Whether it is animating is read from the timer itself.
 */
#include "platform/widgets/ActivityIndicatorView.h"

#include <QPainter>
#include <QTimer>

namespace halvery {

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget* parent) : QWidget(parent) {
  // WhiteLarge is 37 px square; White and Gray are 20 px.
  const int side = style == Style::WhiteLarge ? 37 : 20;
  resize(side, side);
  m_colour = style == Style::Gray ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white);
  // Touches pass through to whatever lies beneath the spinner.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_timer = new QTimer(this);
  m_timer->setInterval(80);
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_step = (m_step + 1) % 12;
    update();
  });
  // It starts hidden, in line with m_hidesWhenStopped starting true.
  hide();
}

void ActivityIndicatorView::startAnimating() {
  m_timer->start();
  show();
}

void ActivityIndicatorView::stopAnimating() {
  m_timer->stop();
  if (m_hidesWhenStopped) hide();
}

bool ActivityIndicatorView::isAnimating() const {
  return m_timer->isActive();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  m_hidesWhenStopped = hides;
  // While stopped the new setting shows or hides the view at once; while animating, visibility is
  // left alone.
  if (!isAnimating()) setVisible(!hides);
}

void ActivityIndicatorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  const double r = std::min(width(), height()) / 2.0;
  QPen pen;
  pen.setWidthF(r * 0.18);
  pen.setCapStyle(Qt::RoundCap);
  for (int i = 0; i < 12; ++i) {
    QColor c = m_colour;
    // The spoke just behind the step is opaque and the step's own spoke is faintest: with m_step
    // 3, spoke 2 gets (12+2-3)%12 = 11, alpha 1.0, and spoke 3 gets 0, alpha 0.25.
    c.setAlphaF(0.25 + 0.75 * ((12 + i - m_step) % 12) / 11.0);
    pen.setColor(c);
    p.setPen(pen);
    // Each spoke runs from 45% to 90% of the radius, pointing up; twelve 30-degree turns bring the
    // painter full circle.
    p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
    p.rotate(30);
  }
}

}  // namespace halvery
