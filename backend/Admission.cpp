#include "Admission.h"

#include <httplib.h>

#include <cstdint>
#include <string>

#include "Api.h"
#include "BodyBudget.h"
#include "BoundedStream.h"
#include "DemoMedia.h"
#include "Dispatch.h"
#include "Replies.h"
#include "RequestState.h"

namespace hvb {

namespace {

std::string allowedMethods(Methods methods) {
  std::string allowed;
  if (methods & kGet) allowed = "GET, HEAD";
  if (methods & kPost) allowed += allowed.empty() ? "POST" : ", POST";
  return allowed;
}

// Refuses the request before its body is read; the body is left unread, so the connection closes.
bool refuseUnread(httplib::Response& res, RequestState& state, int status, const std::string& error,
                  bool bodyUnread) {
  if (bodyUnread) state.closeAfter(res);
  writeFailure(res, status, {error});
  return false;
}

}  // namespace

bool admit(const httplib::Request& req, httplib::Response& res, RequestState& state,
           const ServedRoutes& routes, BodyBudget& budget, std::chrono::milliseconds busyWait) {
  state.headRead = true;
  state.budget = &budget;
  const bool isGet = req.method == "GET" || req.method == "HEAD";
  const std::string length = req.get_header_value("Content-Length");
  const bool chunked = req.has_header("Transfer-Encoding");
  const bool hasBody = chunked || (!length.empty() && length != "0");
  // The library reads a body only for POST, PUT, PATCH and DELETE.
  const bool bodyUnread = hasBody && req.method != "POST";

  // The library would inflate a compressed body in memory with no bound on what it grows to; the app
  // never compresses what it sends.
  const std::string encoding = req.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity")
    return refuseUnread(res, state, 415, "Compressed requests are not accepted.", hasBody);
  // Several ranges are answered with a copy of the reply for each, so a header of a few kilobytes could
  // ask for thousands of copies of a video. Such a Range header is ignored, as HTTP allows: the reply
  // goes out whole, once. The library hands every handler its own request object, which is not const.
  auto& request = const_cast<httplib::Request&>(req);
  if (req.ranges.size() > 1) {
    request.ranges.clear();
    request.headers.erase("Range");
  }
  if (bodyUnread) state.closeAfter(res);

  // Uploaded files and the demo pitch are served by the library.
  if (isGet && (req.path.rfind("/media/", 0) == 0 || req.path == kDemoPitchPath)) return true;

  const ServedRoutes::Found found = routes.find(req.path);
  if (!found.route) return refuseUnread(res, state, 404, "Not found.", hasBody);
  const Route& route = *found.route;
  const bool allowed = (isGet && (route.methods & kGet)) || (req.method == "POST" && (route.methods & kPost));
  if (!allowed) {
    res.set_header("Allow", allowedMethods(route.methods));
    return refuseUnread(res, state, 405,
                        "This address does not take " + req.method + " requests (only " +
                            allowedMethods(route.methods) + ").",
                        hasBody);
  }
  // A path that takes POST only carries a secret: it is read from the body alone, never an address.
  if (route.methods == kPost && !req.params.empty())
    return refuseUnread(res, state, 400,
                        "This address takes its parameters in a form body, not in the address.", hasBody);
  state.route = &route;
  state.dev = found.dev;
  if (req.method != "POST") return true;

  // A request without a length or chunks has no body (the library would read one until the client
  // closes).
  if (!hasBody && length.empty()) request.set_header("Content-Length", "0");
  std::size_t bodyBytes = route.maxBody;
  const bool lengthKnown = !chunked && !length.empty();
  if (lengthKnown) {
    const auto declared = parseInteger(length);
    if (!declared || *declared < 0)
      return refuseUnread(res, state, 400, "The request could not be read.", true);
    if (static_cast<std::uint64_t>(*declared) > route.maxBody)
      return refuseUnread(res, state, 413, route.tooLarge ? route.tooLarge : "The request is too large.",
                          true);
    bodyBytes = static_cast<std::size_t>(*declared);
    state.expectedBody = bodyBytes;
  }
  // An upload of known length is held once, its file read into room made for it. A form is held twice
  // while it is read, as it came and decoded, and so may a body of unknown length as it grows.
  const std::size_t share = req.is_multipart_form_data() && lengthKnown ? bodyBytes : 2 * bodyBytes;
  if (share > 0) {
    if (!budget.acquire(share, busyWait)) {
      res.set_header("Retry-After", "5");
      return refuseUnread(res, state, 503, "The server is busy. Please try again in a moment.", true);
    }
    state.reserved = share;
  }
  state.stream->limitBody(bodyBytes);
  return true;
}

}  // namespace hvb
