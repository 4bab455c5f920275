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

// Name and value pairs of a request, URL-decoded: the query string's, then the form body's (or the text
// parts of a multipart body).
using ParamMap = std::multimap<std::string, std::string>;

// Reads parameters from the query string or the form body. Problems are collected, so one reply can name
// every bad parameter; check() throws them. Text limits count characters, whatever their script.
class Params {
 public:
  explicit Params(const ParamMap& params) : m_params(params) {}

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

  void addError(std::string error) { m_errors.push_back(std::move(error)); }
  void check() const;

  const ParamMap& all() const { return m_params; }

 private:
  const ParamMap& m_params;
  std::vector<std::string> m_errors;
};

// A file part of a multipart body.
struct UploadedFile {
  std::string filename;
  std::string contentType;
  std::string content;
};

struct Context {
  const httplib::Request& request;
  httplib::Response& response;
  Params params;
  const std::map<std::string, UploadedFile>& files;  // by part name
  Connection& db;
  const Config& config;
  std::string baseUrl;  // scheme, host and port this server answers on, for media addresses
  // The signed-in user the request acts for, once the route's access check has passed; 0 on open paths.
  std::int64_t userId = 0;
  // A route that writes its reply's JSON text itself (long lists) puts the whole reply here and returns null.
  std::string replyText;
};

using Handler = std::function<nlohmann::json(Context&)>;

// The HTTP methods a path takes (HEAD goes with GET).
enum Methods : unsigned { kGet = 1u, kPost = 2u, kGetOrPost = kGet | kPost };

// Who may call a path. The check runs from the table, before the handler.
struct Access {
  enum Kind {
    Anyone,
    SignedIn,    // a valid "token"; the handler checks what this user may do with the object it names
    SignedInAs,  // a valid "token" of the user named by one of `actingUser`'s parameters
  } kind = Anyone;
  std::vector<std::string> actingUser;
};
inline Access anyone() {
  return {};
}
inline Access signedIn() {
  return {Access::SignedIn, {}};
}
inline Access signedInAs(std::vector<std::string> parameters) {
  return {Access::SignedInAs, std::move(parameters)};
}

// A form body may hold this much once encoded: the longest request, an account's details with every text
// field at its limit in four-byte characters, each byte sent as %XX, comes to some 320 KB.
constexpr std::size_t kMaxFormBody = 512 * 1024;

struct Route {
  Methods methods = kGetOrPost;
  Access access;
  Handler handler;
  std::size_t maxBody = kMaxFormBody;  // bytes of body as sent, framing included
  const char* tooLarge = nullptr;      // the refusal of a larger body, when not the general one
};

// Paths without the leading "/".
using RouteTable = std::map<std::string, Route>;

// Parses a whole decimal integer (optional sign, digits only).
std::optional<std::int64_t> parseInteger(const std::string& text);
// Parses a finite decimal number (no hex, inf or nan).
std::optional<double> parseNumber(const std::string& text);
// True when the text is valid UTF-8 without control characters other than tab and line breaks.
bool isCleanText(const std::string& text);

}  // namespace hvb
