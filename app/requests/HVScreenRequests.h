#pragma once
// How a screen sends a request and ends it: the one guarded completion. A
// screen may be gone when its request ends, so the completion holds it weakly
// and does nothing then; otherwise the progress overlay goes, a failure shows
// its errors in the error alert by the screen's one rule (HVViewController::
// settleRequest: now while the screen is on top, else when it is back on top),
// and only a success reaches the screen.
//
//   sendShowingProgress(*this, HVNDAAccept{nda->ndaID}, [](HVMessageViewController& self, HVNoResult) {
//     self.hideNDAView();
//   });

#include <QPointer>

#include <utility>

#include "app/HVContext.h"
#include "app/HVNetworkHandler.h"

// The completion of a request that `screen` starts now (its overlay already up,
// or none): see above. `then(screen, result)` runs only on success.
template <HVRequestType R, class Screen, class Then>
HVRequestCompletion<R> whileShown(Screen& screen, Then then) {
  return [self = QPointer<Screen>(&screen), asked = screen.requestBegan(),
          then = std::move(then)](const HVOutcome<typename R::Result>& outcome) {
    if (!self || !self->requestEnded(asked, outcome.failure())) return;
    then(*self, outcome.value());
  };
}

// Puts up the screen's progress overlay and sends `request`, ended by whileShown.
template <HVRequestType R, class Screen, class Then>
void sendShowingProgress(Screen& screen, const R& request, Then then) {
  HVNetworkHandler* handler = screen.context().handler;
  if (!handler) return;
  screen.beginAnimatingProgress();
  handler->send(request, whileShown<R>(screen, std::move(then)));
}
