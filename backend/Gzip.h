#pragma once

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace hvb {

// Replies of some size go gzip-compressed to clients that take it (the app's QNetworkAccessManager does):
// 500 users of a search are some 380 KB of JSON and a seventh of that compressed. Every such reply says
// that it varies with Accept-Encoding.
void compressForClient(const httplib::Request& req, httplib::Response& res);

}  // namespace hvb
