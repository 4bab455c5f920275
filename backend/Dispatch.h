#pragma once

#include <cstddef>
#include <string>

#include "Api.h"

namespace hvb {

// The route table as the server serves it: every path of the contract, and with the development stand-ins
// those under "dev/".
class ServedRoutes {
 public:
  explicit ServedRoutes(bool dev);

  struct Found {
    const Route* route = nullptr;  // null when no path matches
    bool dev = false;              // a stand-in's, answered in its service's format
  };
  // The route of a request's path ("/users/signin", trailing "/"s aside).
  Found find(const std::string& requestPath) const;
  // The most body that any route takes.
  std::size_t largestBody() const;

 private:
  RouteTable m_routes;
  RouteTable m_devRoutes;
};

// Answers a request that admission settled on `route`: the table's access check, then the handler. Its
// answer goes out in the contract's envelope (a stand-in's as it stands), a refusal or a storage failure as
// the envelope's failure, and the reply compressed for a client that takes it.
void dispatch(const Route& route, bool dev, Context& ctx);

// Scheme, host and port that the request reached this server at, for media addresses: its Host header
// where that is a plain host name or address, else the configured host and the bound port.
std::string baseUrlFor(const httplib::Request& req, const Config& config, int port);

}  // namespace hvb
