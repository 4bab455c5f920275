#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace httplib {
struct Response;
}

namespace hvb {

// Replies are JSON; the text is moved in, as replies run to hundreds of kilobytes.
void writeJsonText(httplib::Response& res, int status, std::string text);
void writeJson(httplib::Response& res, int status, const nlohmann::json& body);
// A refusal in the contract's envelope: {"status": "failed", "errors": [...]}.
void writeFailure(httplib::Response& res, int status, const std::vector<std::string>& errors);

}  // namespace hvb
