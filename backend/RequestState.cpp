/*
 * Each thread keeps its own RequestState. releaseBody returns the reservation and zeroes it, so
 * repeated calls release nothing more.
 */
#include "RequestState.h"

#include <httplib.h>

#include "BodyBudget.h"

namespace hvb {

void RequestState::closeAfter(httplib::Response& res) {
  closeAfterReply = true;
  res.set_header("Connection", "close");
}

void RequestState::releaseBody() {
  if (budget && reserved > 0) budget->release(reserved);
  reserved = 0;
}

RequestState& currentRequest() {
  thread_local RequestState state;
  return state;
}

}  // namespace hvb
