/*
 * Sets a response to a JSON body and status. writeJson dumps compactly, replacing invalid UTF-8,
 * and writeFailure wraps messages in the failed envelope.
 */
#include "Replies.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <utility>

using nlohmann::json;

namespace hvb {

void writeJsonText(httplib::Response& res, int status, std::string text) {
  res.status = status;
  res.body = std::move(text);
  // Erasing first leaves exactly one Content-Type header.
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", "application/json; charset=utf-8");
}

void writeJson(httplib::Response& res, int status, const json& body) {
  writeJsonText(res, status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void writeFailure(httplib::Response& res, int status, const std::vector<std::string>& errors) {
  writeJson(res, status, json{{"status", "failed"}, {"errors", errors}});
}

}  // namespace hvb
