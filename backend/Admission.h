#pragma once

#include <chrono>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace hvb {

class BodyBudget;
class ServedRoutes;
struct RequestState;

// Runs once a request's head is read and before any of its body: its route, its method and its body are
// settled here (into `state`), so a body is read only for a path that takes it, within the route's bound and
// the budget, waiting up to `busyWait` for room. False when the request was refused, its reply written; a
// refused request's body is left unread and its connection closes.
bool admit(const httplib::Request& req, httplib::Response& res, RequestState& state,
           const ServedRoutes& routes, BodyBudget& budget, std::chrono::milliseconds busyWait);

}  // namespace hvb
