#pragma once
// Timers that fire only when the test says so: a test puts a ManualTimerSource
// into its context, and the polls of the session and the screens run on it.

#include <QList>
#include <QPointer>

#include <functional>

#include "platform/system/Timer.h"

namespace halvery_test {

class ManualTimer : public halvery::Timer {
 public:
  using halvery::Timer::Timer;

  void start(int intervalMs, bool repeating) override {
    m_interval = intervalMs;
    m_repeating = repeating;
    m_active = true;
  }
  void stop() override { m_active = false; }
  bool isActive() const override { return m_active; }
  int interval() const override { return m_interval; }
  bool isRepeating() const override { return m_repeating; }

  // The interval has passed: an active timer times out (and stops unless it repeats).
  bool fire() {
    if (!m_active) return false;
    if (!m_repeating) m_active = false;
    emit timeout();
    return true;
  }

 private:
  int m_interval = 0;
  bool m_repeating = false;
  bool m_active = false;
};

class ManualTimerSource : public halvery::TimerSource {
 public:
  halvery::Timer* makeTimer(QObject* parent) override {
    auto* timer = new ManualTimer(parent);
    m_timers.append(timer);
    return timer;
  }

  // The timers that are running now and wait `intervalMs` (any interval when negative).
  QList<ManualTimer*> active(int intervalMs = -1) const {
    QList<ManualTimer*> found;
    for (const QPointer<ManualTimer>& timer : m_timers) {
      if (timer && timer->isActive() && (intervalMs < 0 || timer->interval() == intervalMs))
        found.append(timer);
    }
    return found;
  }

  // Fires, once each, the timers running now that wait `intervalMs`; how many fired.
  int fire(int intervalMs) {
    int fired = 0;
    for (ManualTimer* timer : active(intervalMs)) fired += timer->fire() ? 1 : 0;
    return fired;
  }

 private:
  QList<QPointer<ManualTimer>> m_timers;
};

}  // namespace halvery_test
