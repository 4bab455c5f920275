#include "BoundedStream.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace hvb {

namespace {

// The request line and each header fit in 8 KB (the library's own limits, which it checks only after
// reading the whole line); the head as a whole in some headers more.
constexpr std::size_t kMaxHeadLine = 16 * 1024;
constexpr std::size_t kMaxHead = 64 * 1024;

}  // namespace

int pollRetrying(pollfd* fds, nfds_t count, int timeoutMs) {
  int n;
  do {
    n = ::poll(fds, count, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n;
}

void BoundedStream::startRequest() {
  m_inHead = true;
  m_lastByte = 0;
  m_headBytes = m_lineBytes = m_bodyBytes = 0;
  m_bodyLimit = 0;  // until the request's path has admitted a body
}

bool BoundedStream::waitForRequest(int timeoutMs, int stopFd) const {
  if (hasBuffered()) return true;
  pollfd p[2] = {{m_socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
  return pollRetrying(p, 2, timeoutMs) > 0 && p[1].revents == 0 && (p[0].revents & POLLIN) != 0;
}

ssize_t BoundedStream::read(char* ptr, std::size_t size) {
  if (m_overLimit || size == 0) return -1;
  if (m_inHead && (m_lineBytes >= kMaxHeadLine || m_headBytes >= kMaxHead)) {
    // The line ends here, so that the library refuses it as it refuses any over-long line (414 or 400);
    // nothing more of the request is read.
    m_overLimit = true;
    *ptr = '\n';
    return 1;
  }
  if (!hasBuffered()) {
    if (!is_readable()) return -1;
    // Large reads (bodies) go straight to the caller; the library reads lines a byte at a time.
    if (size >= m_buffer.size()) return counted(ptr, ::recv(m_socket, ptr, size, 0));
    const ssize_t n = ::recv(m_socket, m_buffer.data(), m_buffer.size(), 0);
    if (n <= 0) return n;
    m_next = 0;
    m_end = static_cast<std::size_t>(n);
  }
  const std::size_t n = std::min(size, m_end - m_next);
  std::memcpy(ptr, m_buffer.data() + m_next, n);
  m_next += n;
  return counted(ptr, static_cast<ssize_t>(n));
}

ssize_t BoundedStream::write(const char* ptr, std::size_t size) {
  if (!is_writable()) return -1;
  return ::send(m_socket, ptr, size, MSG_NOSIGNAL);
}

bool BoundedStream::ready(short event, int timeoutMs) const {
  pollfd p{m_socket, event, 0};
  return pollRetrying(&p, 1, timeoutMs) > 0 && (p.revents & event) != 0;
}

ssize_t BoundedStream::counted(const char* data, ssize_t n) {
  if (n <= 0) return n;
  const auto size = static_cast<std::size_t>(n);
  std::size_t i = 0;
  while (m_inHead && i < size) {
    const char c = data[i++];
    ++m_headBytes;
    if (c == '\n') {
      m_inHead = !(m_lineBytes == 0 || (m_lineBytes == 1 && m_lastByte == '\r'));  // an empty line ends it
      m_lineBytes = 0;
    } else {
      ++m_lineBytes;
    }
    m_lastByte = c;
  }
  m_bodyBytes += size - i;
  // The body's bound leaves room for the framing of a chunked body.
  if (m_bodyBytes > m_bodyLimit + kMaxHead) m_overLimit = true;
  return m_overLimit ? -1 : n;
}

void BoundedStream::address(bool peer, std::string& ip, int& port) const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  auto* a = reinterpret_cast<sockaddr*>(&storage);
  if ((peer ? ::getpeername(m_socket, a, &length) : ::getsockname(m_socket, a, &length)) != 0) return;
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (::getnameinfo(a, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) ==
      0) {
    ip = host;
    port = std::atoi(service);
  }
}

}  // namespace hvb
