/*
 * Builds the route tables the server serves and answers one request on a found route. ServedRoutes
 * maps a request path to a Route in the API table or, for paths under dev/, in the development
 * table; dispatch then runs the access check and the handler and writes and compresses the reply.
 * baseUrlFor gives the address that media links are built on.
 */
#include "Dispatch.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <utility>

#include "Auth.h"
#include "Config.h"
#include "Db.h"
#include "Gzip.h"
#include "Replies.h"
#include "Routes.h"

using nlohmann::json;

namespace hvb {

// Every API group adds its routes to one table, keyed by path without the leading slash.
RouteTable apiRoutes() {
  RouteTable routes;
  addAccountRoutes(routes);
  addSearchRoutes(routes);
  addProjectRoutes(routes);
  addMessageRoutes(routes);
  addSocialRoutes(routes);
  addUploadRoutes(routes);
  return routes;
}

ServedRoutes::ServedRoutes(bool dev) : m_routes(apiRoutes()) {
  // Without dev the development table stays empty, so every dev/ path is unknown.
  if (dev) addDevRoutes(m_devRoutes);
}

ServedRoutes::Found ServedRoutes::find(const std::string& requestPath) const {
  // Drops the first character and every trailing '/': "/users/signin/" looks up "users/signin",
  // and "/" looks up "".
  std::string path = requestPath.size() > 1 ? requestPath.substr(1) : std::string();
  while (!path.empty() && path.back() == '/') path.pop_back();
  const bool dev = path.rfind("dev/", 0) == 0;
  // A dev/ path is looked up only among the development routes, never among the API's.
  const RouteTable& table = dev ? m_devRoutes : m_routes;
  const auto found = table.find(path);
  if (found == table.end()) return {};
  return {&found->second, dev};
}

std::size_t ServedRoutes::largestBody() const {
  std::size_t largest = 0;
  // Both tables count, so the result covers the development routes whenever they are served.
  for (const auto* table : {&m_routes, &m_devRoutes})
    for (const auto& [path, route] : *table) largest = std::max(largest, route.maxBody);
  return largest;
}

void dispatch(const Route& route, bool dev, Context& ctx) {
  httplib::Response& res = ctx.response;
  try {
    ctx.userId = checkAccess(ctx, route.access);
    json payload = route.handler(ctx);
    if (dev) {
      if (!payload.is_null()) writeJson(res, res.status == -1 ? 200 : res.status, payload);
    } else if (!ctx.replyText.empty()) {
      // Text that the handler built itself goes out as it stands, outside the envelope.
      writeJsonText(res, 200, std::move(ctx.replyText));
    } else {
      writeJson(res, 200, json{{"response", std::move(payload)}});
    }
  } catch (const ApiError& e) {
    writeFailure(res, e.status, e.errors);
  } catch (const DbError& e) {
    // The error text goes to the log only; the client gets a generic message.
    std::fprintf(stderr, "database error: %s\n", e.what());
    writeFailure(res, 500, {"The server could not reach its storage. Please try again."});
  }
  // Runs after success and failure alike; any other exception leaves dispatch before reaching it.
  compressForClient(ctx.request, res);
}

std::string baseUrlFor(const httplib::Request& req, const Config& config, int port) {
  // A host name or a bracketed IPv6 address, with an optional port of up to five digits.
  static const std::regex safeHost(R"(^([A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)");
  std::string host = req.get_header_value("Host");
  // A Host header that is empty, 256 bytes or longer, or unmatched, such as one with a path or a
  // space, falls back to the configured host.
  if (!host.empty() && host.size() < 256 && std::regex_match(host, safeHost)) return "http://" + host;
  return "http://" + config.host + ":" + std::to_string(port);
}

}  // namespace hvb
