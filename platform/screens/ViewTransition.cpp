/*
 * Flips a widget over like a card. transitionWithView grabs an image of the view, applies the
 * changes and grabs again. It then lays a child overlay on top that paints the first image turning
 * away and the second turning in, driven by a variant animation from 0 to 1. The overlay is found
 * again by its object name, which is how a new transition or isTransitioning detects one in
 * progress. finish ends a transition, either when its animation finishes or when a new one starts
 * on the same view, and then runs the stored completion.
 */
#include "platform/screens/ViewTransition.h"

#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/widgets/Animations.h"

namespace halvery {

namespace {

constexpr char kOverlayName[] = "halveryViewTransition";

// Covers the view during the turn: the old look turns away to the edge, the
// new one turns in from it.
class FlipOverlay : public QWidget {
 public:
  FlipOverlay(QWidget* view, QPixmap before, QPixmap after, ViewTransition transition)
      : QWidget(view), m_before(std::move(before)), m_after(std::move(after)), m_transition(transition) {
    setObjectName(QLatin1String(kOverlayName));
    // Mouse events pass through the overlay to the view beneath while the picture turns.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(view->rect());
    raise();
    show();
  }

  void setProgress(double progress) {
    m_progress = progress;
    update();
  }

  std::function<void()> completion;
  QVariantAnimation* animation = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::black);
    const bool firstHalf = m_progress < 0.5;
    const double sign = m_transition == ViewTransition::FlipFromRight ? 1.0 : -1.0;
    // The first image turns from 0 to ±90 degrees and the second from ∓90 back to 0. For
    // FlipFromRight, progress 0.25 gives 45 degrees on the old image, 0.5 switches to the new
    // image edge-on, and 0.75 gives 180*0.75-180 = -45 degrees.
    const double angle = firstHalf ? sign * 180.0 * m_progress : sign * (180.0 * m_progress - 180.0);
    const QPointF centre = QRectF(rect()).center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(angle, Qt::YAxis);
    transform.translate(-centre.x(), -centre.y());
    painter.setTransform(transform);
    painter.drawPixmap(rect(), firstHalf ? m_before : m_after);
  }

 private:
  QPixmap m_before;
  QPixmap m_after;
  ViewTransition m_transition;
  double m_progress = 0.0;
};

// The overlay is looked up among direct children only, by the name set in its constructor and
// cleared in finish.
FlipOverlay* runningOverlay(const QWidget* view) {
  return dynamic_cast<FlipOverlay*>(view->findChild<QWidget*>(kOverlayName, Qt::FindDirectChildrenOnly));
}

void finish(FlipOverlay* overlay) {
  // The completion is moved to a local first, so it can run last, after the overlay has been taken
  // out of the way.
  std::function<void()> completion = std::move(overlay->completion);
  // With the name cleared, runningOverlay no longer finds this overlay, even though its deletion
  // happens later.
  overlay->setObjectName(QString());
  if (overlay->animation) {
    // Dropping the animation's connections to the overlay keeps any further progress or finish
    // signal from reaching an overlay that is closing.
    QObject::disconnect(overlay->animation, nullptr, overlay, nullptr);
    overlay->animation->stop();
  }
  overlay->hide();
  // Later: this may run inside the animation's own signal.
  overlay->deleteLater();
  if (completion) completion();
}

}  // namespace

bool isTransitioning(const QWidget* view) {
  return runningOverlay(view) != nullptr;
}

void transitionWithView(QWidget* view, ViewTransition transition, int ms,
                        const std::function<void()>& changes, std::function<void()> completion) {
  // A running transition is ended first, so its completion runs before this transition's changes.
  if (FlipOverlay* running = runningOverlay(view)) finish(running);
  const int duration = Animations::duration(ms);
  // With no time, or a hidden view, the changes and the completion run at once and nothing is
  // drawn.
  if (duration <= 0 || !view->isVisible()) {
    if (changes) changes();
    if (completion) completion();
    return;
  }
  // The grabs bracket the changes: the overlay holds both looks, while the view beneath already
  // shows the new state.
  QPixmap before = view->grab();
  if (changes) changes();
  QPixmap after = view->grab();
  auto* overlay = new FlipOverlay(view, std::move(before), std::move(after), transition);
  overlay->completion = std::move(completion);
  auto* animation = new QVariantAnimation(overlay);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(duration);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  QObject::connect(animation, &QVariantAnimation::valueChanged, overlay,
                   [overlay](const QVariant& value) { overlay->setProgress(value.toDouble()); });
  QObject::connect(animation, &QVariantAnimation::finished, overlay, [overlay] { finish(overlay); });
  overlay->animation = animation;
  animation->start();
}

}  // namespace halvery
