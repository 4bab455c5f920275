/*
 * Slides a widget to a point with a property animation on its pos, and records the running
 * animation in a dynamic property on the widget itself. A later call finds it there, stops it and
 * starts a new one from wherever the widget now is. isMovingView reads that same property.
 */
#include "platform/screens/ViewMotion.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include "platform/widgets/Animations.h"

namespace halvery {

namespace {

const char* const kMotionProperty = "halveryViewMotion";

QPropertyAnimation* runningMotion(const QWidget* view) {
  return qobject_cast<QPropertyAnimation*>(view->property(kMotionProperty).value<QObject*>());
}

}  // namespace

void animateViewPosition(QWidget* view, const QPoint& to, int ms) {
  if (!view) return;
  // The view is not moved back when the old motion stops, so the new animation starts from the
  // spot the old one reached.
  if (QPropertyAnimation* running = runningMotion(view)) {
    running->stop();
    running->deleteLater();
    view->setProperty(kMotionProperty, QVariant());
  }
  const int duration = Animations::duration(ms);
  // With no time or no distance the view jumps, and no animation is recorded, so isMovingView is
  // false afterwards.
  if (duration <= 0 || view->pos() == to) {
    view->move(to);
    return;
  }
  auto* motion = new QPropertyAnimation(view, "pos", view);
  motion->setDuration(duration);
  motion->setStartValue(view->pos());
  motion->setEndValue(to);
  motion->setEasingCurve(QEasingCurve::InOutQuad);
  view->setProperty(kMotionProperty, QVariant::fromValue<QObject*>(motion));
  QPointer<QWidget> target(view);
  QObject::connect(motion, &QPropertyAnimation::finished, motion, [target, motion] {
    // The property is cleared only when it still names this animation, since a later move may
    // already have replaced it; the guarded pointer covers a view deleted meanwhile.
    if (target && runningMotion(target) == motion) target->setProperty(kMotionProperty, QVariant());
    motion->deleteLater();
  });
  motion->start();
}

bool isMovingView(const QWidget* view) {
  return view && runningMotion(view) != nullptr;
}

}  // namespace halvery
