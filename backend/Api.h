#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace hvb {

class Connection;
struct Config;

// A refused call: becomes {"status":"failed","errors":[...]} with the HTTP status given.
struct ApiError : std::exception {
  ApiError(int status, std::vector<std::string> errors) : status(status), errors(std::move(errors)) {}
  ApiError(int status, std::string error) : status(status), errors{std::move(error)} {}
  const char* what() const noexcept override { return errors.empty() ? "" : errors.front().c_str(); }
  int status;
  std::vector<std::string> errors;
};

[[noreturn]] inline void refuse(int status, std::string error) {
  throw ApiError(status, std::move(error));
}

// Reads parameters from the query string or the form body (both already URL-decoded). Problems are
// collected, so one reply can name every bad parameter; check() throws them.
class Params {
 public:
  explicit Params(const httplib::Request& request);

  bool has(const std::string& name) const;
  // The raw value (first occurrence), or nothing when absent.
  std::optional<std::string> raw(const std::string& name) const;

  std::string text(const std::string& name, std::size_t maxLength = 200);  // required, not empty
  std::optional<std::string> optText(const std::string& name, std::size_t maxLength = 200);
  std::int64_t id(const std::string& name);  // required, 1..2^31-1
  std::optional<std::int64_t> optId(const std::string& name);
  std::int64_t integer(const std::string& name, std::int64_t min, std::int64_t max);
  std::optional<std::int64_t> optInteger(const std::string& name, std::int64_t min, std::int64_t max);
  double number(const std::string& name, double min, double max);
  std::optional<double> optNumber(const std::string& name, double min, double max);
  bool flag(const std::string& name);  // required 0 or 1
  std::optional<bool> optFlag(const std::string& name);

  void addError(std::string error) { errors_.push_back(std::move(error)); }
  void check() const;

  const std::multimap<std::string, std::string>& all() const { return params_; }

 private:
  const std::multimap<std::string, std::string>& params_;
  std::vector<std::string> errors_;
};

struct Context {
  const httplib::Request& request;
  httplib::Response& response;
  Params params;
  Connection& db;
  const Config& config;
  std::string baseUrl;  // scheme, host and port this server answers on, for media addresses
  // A route that writes its reply's JSON text itself (long lists) puts the whole reply here and returns null.
  std::string replyText;
};

using Handler = std::function<nlohmann::json(Context&)>;
using RouteTable = std::map<std::string, Handler>;

// Parses a whole decimal integer (optional sign, digits only).
std::optional<std::int64_t> parseInteger(const std::string& text);
// Parses a finite decimal number (no hex, inf or nan).
std::optional<double> parseNumber(const std::string& text);
// True when the text is valid UTF-8 without control characters other than tab and line breaks.
bool isCleanText(const std::string& text);

}  // namespace hvb
