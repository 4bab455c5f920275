#pragma once

#include <httplib.h>
#include <poll.h>

#include <array>
#include <cstddef>

namespace hvb {

// poll(), started again when a signal cuts it short.
int pollRetrying(pollfd* fds, nfds_t count, int timeoutMs);

// The connection's socket as the library reads and writes it, with a bound on what one request may send.
// The library reads a line until its end, and a body sent in chunks or without a length until it ends,
// all into memory before it compares any size with its limits: without this bound one request could
// fill the server's memory. A request past a bound is refused and its connection closed.
class BoundedStream final : public httplib::Stream {
 public:
  BoundedStream(int socket, int readTimeoutMs, int writeTimeoutMs)
      : socket_(socket), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

  void startRequest();
  // The body the library may read for this request, framing of a chunked body aside.
  void limitBody(std::size_t bytes) { bodyLimit_ = bytes; }
  bool overLimit() const { return overLimit_; }
  bool hasBuffered() const { return next_ < end_; }
  // Waits for the next request of a kept-alive connection; false, too, once `stopFd` turns readable.
  bool waitForRequest(int timeoutMs, int stopFd) const;

  bool is_readable() const override { return ready(POLLIN, readTimeoutMs_); }
  bool is_writable() const override { return ready(POLLOUT, writeTimeoutMs_); }
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
  socket_t socket() const override { return socket_; }

 private:
  bool ready(short event, int timeoutMs) const;
  // Counts what the library has taken of this request; refuses the read that takes the body past its bound.
  ssize_t counted(const char* data, ssize_t n);
  void address(bool peer, std::string& ip, int& port) const;

  int socket_;
  int readTimeoutMs_, writeTimeoutMs_;
  std::array<char, 4096> buffer_{};
  std::size_t next_ = 0, end_ = 0;
  bool inHead_ = true, overLimit_ = false;
  char lastByte_ = 0;
  std::size_t headBytes_ = 0, lineBytes_ = 0, bodyBytes_ = 0, bodyLimit_ = 0;
};

}  // namespace hvb
