#pragma once

#include <httplib.h>

#include <atomic>

namespace hvb {

// The library's server, serving each connection through a BoundedStream: one request after another while
// the connection is kept alive, each with a fresh RequestState.
class HttpServer final : public httplib::Server {
 public:
  HttpServer();
  ~HttpServer() override;

  // Kept-alive connections end: each one waiting for its next request at once, each one serving a request
  // once it has answered it. Without this a client that keeps asking keeps its connection, and the server
  // from stopping, for as long as it asks. Called once.
  void endConnections();

 private:
  bool process_and_close_socket(socket_t sock) override;
  // A reply sent before the request's end was read: the client may still be sending. Closing with its
  // bytes unread would reset the connection, and the client could lose the reply before reading it, so
  // what it sends is read and dropped first, for as long as a stalled request may take.
  void drainBeforeClosing(int sock) const;

  int m_stopPipe[2] = {-1, -1};
  std::atomic<bool> m_stopping{false};
};

}  // namespace hvb
