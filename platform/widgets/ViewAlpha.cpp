/*
 * Gives QWidgets an alpha and stores it as a dynamic property. An alpha of 0 hides the widget,
 * values between 0 and 1 are drawn through a QGraphicsOpacityEffect, and 1 removes that effect. A
 * running animation is a child QVariantAnimation found by its object name, so there is at most one
 * per view. setViewAlpha and animateViewAlpha both first delete any running animation and run its
 * completion, which keeps completions from being lost when a fade is interrupted.
 */
#include "platform/widgets/ViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

#include "platform/widgets/Animations.h"

namespace halvery {

namespace {

constexpr char kAlphaProperty[] = "halveryAlpha";
constexpr char kAnimationName[] = "halveryAlphaAnimation";

void applyAlpha(QWidget* view, double alpha) {
  // The value is clamped before it is stored, so viewAlpha never reads back, say, 1.2 or -0.5.
  alpha = std::clamp(alpha, 0.0, 1.0);
  view->setProperty(kAlphaProperty, alpha);
  if (alpha <= 0.0) {
    // A hidden widget receives no mouse events, which is how alpha 0 takes no touches; an effect
    // already attached stays attached.
    view->hide();
    return;
  }
  if (alpha >= 1.0) {
    // A plain view is cheaper to draw than one behind an effect.
    if (qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) view->setGraphicsEffect(nullptr);
  } else {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(view);
      view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
  }
  view->show();
}

// An alpha animation that keeps its completion, so that a later call can end
// it early and still run the completion once.
class AlphaAnimation : public QVariantAnimation {
 public:
  using QVariantAnimation::QVariantAnimation;
  // Moved out before the completion runs, on both the early-stop path and the finished path, so it
  // cannot run twice.
  std::function<void()> done;
};

// Only direct children are searched, so an animation on a child widget's own alpha is not taken
// for this view's.
AlphaAnimation* runningAnimation(const QWidget* view) {
  return dynamic_cast<AlphaAnimation*>(
      view->findChild<QVariantAnimation*>(kAnimationName, Qt::FindDirectChildrenOnly));
}

// Ends a running alpha animation of the view, running its completion.
void stopAnimation(QWidget* view) {
  auto* running = runningAnimation(view);
  if (!running) return;
  std::function<void()> done = std::move(running->done);
  running->setObjectName(QString());
  delete running;  // deleting a running animation emits no finished
  if (done) done();
}

}  // namespace

double viewAlpha(const QWidget* view) {
  const QVariant alpha = view->property(kAlphaProperty);
  // A widget that was never given an alpha reads 0 when hidden and 1 otherwise.
  if (alpha.isValid()) return alpha.toDouble();
  return view->isHidden() ? 0.0 : 1.0;
}

bool isAnimatingViewAlpha(const QWidget* view) {
  return runningAnimation(view) != nullptr;
}

void setViewAlpha(QWidget* view, double alpha) {
  stopAnimation(view);
  applyAlpha(view, alpha);
}

void animateViewAlpha(QWidget* view, double alpha, int ms, std::function<void()> done) {
  stopAnimation(view);
  const int duration = Animations::duration(ms);
  // When Animations::duration gives 0 or less, the end state is applied and done runs
  // synchronously, before this call returns.
  if (duration <= 0) {
    applyAlpha(view, alpha);
    if (done) done();
    return;
  }
  auto* animation = new AlphaAnimation(view);
  animation->setObjectName(kAnimationName);
  animation->done = std::move(done);
  // The animation starts from the current alpha. A fade-in stopped at 0.5 and then reversed runs
  // from 0.5 and does not jump.
  animation->setStartValue(viewAlpha(view));
  animation->setEndValue(alpha);
  animation->setDuration(duration);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  // The animation is the context object, so both connections go away with it.
  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [view](const QVariant& value) { applyAlpha(view, value.toDouble()); });
  QObject::connect(animation, &QAbstractAnimation::finished, animation, [view, animation, alpha] {
    // The end value is applied once more, so the stored alpha and the visibility match `alpha`
    // whatever the last valueChanged carried.
    applyAlpha(view, alpha);
    std::function<void()> finished = std::move(animation->done);
    // The name is cleared and deletion deferred. If `finished` starts a new animation on the view,
    // runningAnimation cannot find this one and delete it mid-signal.
    animation->setObjectName(QString());
    animation->deleteLater();
    if (finished) finished();
  });
  animation->start();
}

}  // namespace halvery
