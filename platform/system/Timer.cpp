/*
 * makeTimer returns a timer from the test's source when one is given; otherwise it returns an
 * EventLoopTimer. That timer wraps a QTimer and forwards its timeout as Timer::timeout.
 */
#include "platform/system/Timer.h"

#include <QTimer>

namespace halvery {

namespace {

class EventLoopTimer : public Timer {
 public:
  explicit EventLoopTimer(QObject* parent) : Timer(parent) {
    connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
  }

  void start(int intervalMs, bool repeating) override {
    // The single-shot mode is set before each start, so a timer restarted with another mode
    // follows the new one.
    m_timer.setSingleShot(!repeating);
    m_timer.start(intervalMs);
  }
  void stop() override { m_timer.stop(); }
  bool isActive() const override { return m_timer.isActive(); }
  int interval() const override { return m_timer.interval(); }
  bool isRepeating() const override { return !m_timer.isSingleShot(); }

 private:
  QTimer m_timer;
};

}  // namespace

Timer* makeTimer(TimerSource* source, QObject* parent) {
  if (source) return source->makeTimer(parent);
  // The timer belongs to the caller, or to the parent when one is given.
  return new EventLoopTimer(parent);
}

}  // namespace halvery
