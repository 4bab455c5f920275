#pragma once
// The timers that the app's polls run on. In the app they are timers of the
// event loop; a test hands the context a source of timers that fire only when
// the test says so, so that a poll of seconds needs no waiting.

#include <QObject>

namespace halvery {

class Timer : public QObject {
  Q_OBJECT

 public:
  explicit Timer(QObject* parent = nullptr) : QObject(parent) {}

  // Starts the timer anew: the first timeout comes one interval from now; a
  // timer that does not repeat stops after it.
  virtual void start(int intervalMs, bool repeating) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  virtual int interval() const = 0;
  virtual bool isRepeating() const = 0;

 signals:
  void timeout();
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual Timer* makeTimer(QObject* parent) = 0;
};

// A timer from `source`, or one of the event loop when there is none.
Timer* makeTimer(TimerSource* source, QObject* parent);

}  // namespace halvery
