/*
 * Replaces the HTTP library's per-connection loop. Each connection reads through a BoundedStream
 * and serves its kept-alive requests one after another, each with a fresh RequestState. A stop
 * pipe lets endConnections wake every connection that is waiting for its next request. A reply
 * sent before its request was fully read is followed by draining the client's bytes before the
 * socket closes.
 */
#include "HttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "BoundedStream.h"
#include "RequestState.h"

namespace hvb {

namespace {

// What is read and dropped of a refused request before its connection closes: a refused upload whole.
constexpr std::size_t kMaxDrained = 64 * 1024 * 1024;

int millis(time_t seconds, time_t micros) {
  // The library's timeouts come as seconds plus microseconds; the result is capped at one day so
  // that it fits in an int.
  return static_cast<int>(std::min<time_t>(seconds * 1000 + micros / 1000, 24 * 3600 * 1000));
}

}  // namespace

HttpServer::HttpServer() {
  // O_CLOEXEC keeps the pipe out of child processes.
  if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the server's stop pipe");
}

HttpServer::~HttpServer() {
  ::close(m_stopPipe[0]);
  if (m_stopPipe[1] >= 0) ::close(m_stopPipe[1]);
}

void HttpServer::endConnections() {
  // Set before the pipe closes, so a connection woken by it, or one finishing a request, sees it.
  m_stopping = true;
  ::close(std::exchange(m_stopPipe[1], -1));  // the read end turns readable
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  bool ok = false;
  bool leftUnread = false;
  {
    BoundedStream stream(sock, millis(read_timeout_sec_, read_timeout_usec_),
                         millis(write_timeout_sec_, write_timeout_usec_));
    RequestState& current = currentRequest();
    // Stops at the library's keep-alive count, once stopping, once the listening socket has
    // closed, or when no request comes within the keep-alive time or the stop pipe turns readable.
    for (std::size_t left = keep_alive_max_count_;
         left > 0 && !m_stopping && svr_sock_ != INVALID_SOCKET &&
         stream.waitForRequest(millis(keep_alive_timeout_sec_, 0), m_stopPipe[0]);
         --left) {
      stream.startRequest();
      // Each request starts from an empty state that points at this connection's stream.
      current = RequestState{};
      current.stream = &stream;
      bool closed = false;
      // Releases the request's body on every way out of the iteration, exceptions included.
      struct Done {
        RequestState& state;
        ~Done() { state.releaseBody(); }
      } done{current};
      // The last allowed request, or one served while stopping, is answered with the connection
      // closing.
      ok = process_request(stream, left == 1 || m_stopping, closed, nullptr);
      // A client past a bound is not waited for.
      leftUnread = current.closeAfterReply && !stream.overLimit();
      if (!ok || closed || stream.overLimit() || leftUnread) break;
    }
  }
  // Runs after the stream's scope has ended.
  if (leftUnread) drainBeforeClosing(sock);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

void HttpServer::drainBeforeClosing(int sock) const {
  ::shutdown(sock, SHUT_WR);
  // The whole drain gets a single read timeout.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(millis(read_timeout_sec_, read_timeout_usec_));
  std::array<char, 64 * 1024> sink;
  for (std::size_t dropped = 0; dropped < kMaxDrained;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p[2] = {{sock, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    // Ends at the deadline, on a poll timeout or error, or once the stop pipe turns readable.
    if (left.count() <= 0 || pollRetrying(p, 2, static_cast<int>(left.count())) <= 0 || p[1].revents != 0)
      return;
    const ssize_t n = ::recv(sock, sink.data(), sink.size(), 0);
    // End of stream or a read error ends the drain.
    if (n <= 0) return;
    dropped += static_cast<std::size_t>(n);
  }
}

}  // namespace hvb
