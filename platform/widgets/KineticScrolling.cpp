#include "platform/widgets/KineticScrolling.h"

#include <QScroller>
#include <QScrollerProperties>

namespace halvery {

void enableKineticScrolling(QObject* target) {
  // The left mouse button gesture also takes touches: a touch screen's touches
  // arrive as mouse events where no widget takes touches itself.
  QScroller::grabGesture(target, QScroller::LeftMouseButtonGesture);
  QScroller* scroller = QScroller::scroller(target);
  QScrollerProperties properties = scroller->scrollerProperties();
  // A press that lingers reaches a row's button soon enough to look pressed.
  properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.1);
  // Lists move along one axis only and never sideways.
  properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                             QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  scroller->setScrollerProperties(properties);
}

bool isKineticScrolling(QObject* target) {
  if (!QScroller::hasScroller(target)) return false;
  const QScroller::State state = QScroller::scroller(target)->state();
  return state == QScroller::Dragging || state == QScroller::Scrolling;
}

}  // namespace halvery
