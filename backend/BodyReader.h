#pragma once

#include <map>
#include <string>

#include "Api.h"

namespace httplib {
class ContentReader;
}

namespace hvb {

struct RequestState;

// Reads the body of a request that admission let through to `state.route`: a form's fields join `params`
// (the query string's), a multipart body's text parts too, and its one file part goes to `files`. When
// the body cannot be read, answers with the refusal, closes the connection after it (part of the body may
// be left unread) and returns false.
bool readBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read,
              RequestState& state, ParamMap& params, std::map<std::string, UploadedFile>& files);

}  // namespace hvb
