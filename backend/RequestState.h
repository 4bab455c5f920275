#pragma once

#include <cstddef>

namespace httplib {
struct Response;
}

namespace hvb {

class BodyBudget;
class BoundedStream;
struct Route;

// What the server knows of the request its thread is serving, set and read by the steps that serve it: the
// connection's loop, admission, body reading and dispatch. A connection is served by one thread.
struct RequestState {
  BoundedStream* stream = nullptr;
  // The request line and headers were read, so the request reached routing. A request that never gets
  // here leaves the connection at an unknown place in what the client sent: it is answered and closed.
  bool headRead = false;
  // The connection closes after the reply (its body is left unread, or its head could not be read).
  bool closeAfterReply = false;
  const Route* route = nullptr;
  bool dev = false;
  std::size_t expectedBody = 0;  // the declared length of the body, 0 when not declared
  BodyBudget* budget = nullptr;
  std::size_t reserved = 0;  // taken from the budget for this request's body

  // The connection closes once `res` has gone out: what follows in it is not read as further requests.
  void closeAfter(httplib::Response& res);
  void releaseBody();
};

// The request this thread is serving.
RequestState& currentRequest();

}  // namespace hvb
