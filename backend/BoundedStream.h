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
      : m_socket(socket), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs) {}

  void startRequest();
  // The body the library may read for this request, framing of a chunked body aside.
  void limitBody(std::size_t bytes) { m_bodyLimit = bytes; }
  bool overLimit() const { return m_overLimit; }
  // Waits for the next request of a kept-alive connection; false, too, once `stopFd` turns readable.
  bool waitForRequest(int timeoutMs, int stopFd) const;

  bool is_readable() const override { return ready(POLLIN, m_readTimeoutMs); }
  bool is_writable() const override { return ready(POLLOUT, m_writeTimeoutMs); }
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
  socket_t socket() const override { return m_socket; }

 private:
  bool hasBuffered() const { return m_next < m_end; }
  bool ready(short event, int timeoutMs) const;
  // Counts what the library has taken of this request; refuses the read that takes the body past its bound.
  ssize_t counted(const char* data, ssize_t n);
  void address(bool peer, std::string& ip, int& port) const;

  int m_socket;
  int m_readTimeoutMs, m_writeTimeoutMs;
  std::array<char, 4096> m_buffer{};
  std::size_t m_next = 0, m_end = 0;
  bool m_inHead = true, m_overLimit = false;
  char m_lastByte = 0;
  std::size_t m_headBytes = 0, m_lineBytes = 0, m_bodyBytes = 0, m_bodyLimit = 0;
};

}  // namespace hvb
