/*
 * Reads an admitted request's body through the library's ContentReader into parameters and at most
 * one uploaded file. readInto streams the body, counts every chunk against the route's maxBody and
 * parses the body by its content type. readBody turns a failed read into a JSON refusal and marks
 * the connection to close.
 */
#include "BodyReader.h"

#include <httplib.h>

#include <utility>
#include <vector>

#include "Replies.h"
#include "RequestState.h"

namespace hvb {

namespace {

bool readInto(const httplib::Request& req, const httplib::ContentReader& read, const RequestState& state,
              ParamMap& params, std::map<std::string, UploadedFile>& files, std::string& error) {
  const Route& route = *state.route;
  std::size_t taken = 0;
  // `taken` sums every chunk of every part, so the bound covers the whole body, not each part.
  auto within = [&](std::size_t n) {
    taken += n;
    return taken <= route.maxBody;
  };
  if (req.is_multipart_form_data()) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string* into = nullptr;
    bool secondFile = false;
    const bool read_ok = read(
        [&](const httplib::MultipartFormData& part) {
          // A part without a filename is a text field; the data callback appends to whichever part
          // opened last, through `into`.
          if (part.filename.empty()) {
            fields.emplace_back(part.name, std::string());
            into = &fields.back().second;
            return true;
          }
          // A second file part stops the read at once, and its error wins over the general one in
          // readBody.
          if (!files.empty()) {
            secondFile = true;
            return false;
          }
          UploadedFile& file = files[part.name];
          file.filename = part.filename;
          file.contentType = part.content_type;
          file.content.reserve(state.expectedBody);  // grown once, not doubled along the way
          into = &file.content;
          return true;
        },
        [&](const char* data, std::size_t n) {
          // Data that arrives before any part header has nowhere to go, so it ends the read.
          if (!into || !within(n)) return false;
          into->append(data, n);
          return true;
        });
    if (secondFile) error = "An upload carries one file.";
    for (auto& [name, value] : fields) params.emplace(std::move(name), std::move(value));
    return read_ok;
  }
  std::string body;
  body.reserve(state.expectedBody);
  if (!read([&](const char* data, std::size_t n) {
        if (!within(n)) return false;
        body.append(data, n);
        return true;
      }))
    return false;
  // A prefix match, so a charset parameter after the type still counts. A body of any other type
  // is read and dropped, which leaves only the query string's parameters.
  if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
    httplib::detail::parse_query_text(body, params);
  return true;
}

}  // namespace

bool readBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read,
              RequestState& state, ParamMap& params, std::map<std::string, UploadedFile>& files) {
  std::string error;
  if (readInto(req, read, state, params, files, error)) return true;
  state.closeAfter(res);
  // 413 is kept when the library has already set it for an oversized body; every other failure
  // answers 400.
  const int status = res.status == 413 ? 413 : 400;
  if (error.empty())
    error = status == 413 && state.route->tooLarge ? state.route->tooLarge
            : status == 413                        ? "The request is too large."
                                                   : "The request could not be read.";
  writeFailure(res, status, {error});
  return false;
}

}  // namespace hvb
