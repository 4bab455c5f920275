#pragma once
// A request that a person waits on under a screen's progress overlay, with a
// way out: while it waits, the screen's Back button stays above the overlay,
// and Back or Escape end the wait at once. Ending it changes nothing else on
// the screen (what was typed stays), and its answer, whenever it comes, is
// dropped.

#include <QObject>
#include <QPointer>

#include <utility>

#include "app/requests/HVRequest.h"

class HVViewController;
class QPushButton;
class QShortcut;
class QWidget;

namespace accounts {

class WaitWithWayOut : public QObject {
 public:
  // Lives as long as `screen`; `back` is its Back button, whose handler asks end() first.
  WaitWithWayOut(HVViewController& screen, QPushButton* back);

  bool waiting() const { return m_waiting; }

  // Puts up the overlay and starts a wait, in place of any under way. The
  // completion ends the wait and hands `ended` the answer, but only while this
  // wait is still the one under way; `ended` may start the next wait.
  template <HVRequestType R>
  HVRequestCompletion<R> begin(HVRequestCompletion<R> ended) {
    return [self = QPointer<WaitWithWayOut>(this), wait = start(), ended = std::move(ended)](auto&& outcome) {
      if (!self || !self->finish(wait)) return;
      ended(std::forward<decltype(outcome)>(outcome));
    };
  }

  // Ends the wait under way: the overlay goes and Back returns to its place.
  // False when nothing was waited on.
  bool end();

 private:
  quint64 start();
  // Ends the wait `wait` when it is the one under way.
  bool finish(quint64 wait);

  HVViewController& m_screen;
  QPushButton* m_back;
  QShortcut* m_escape;
  // The view that lay just above Back before the wait raised it.
  QPointer<QWidget> m_backWasUnder;
  bool m_waiting = false;
  quint64 m_wait = 0;
};

}  // namespace accounts
