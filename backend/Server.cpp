#include "Server.h"

#include <fcntl.h>
#include <httplib.h>
#include <isa-l/igzip_lib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <stdexcept>
#include <utility>

#include "Api.h"
#include "Auth.h"
#include "BodyBudget.h"
#include "Db.h"
#include "DemoMedia.h"
#include "Routes.h"
#include "WorkerPool.h"
#include "platform/system/VectorState.h"

using nlohmann::json;

namespace hvb {

namespace {

// The request line and each header fit in 8 KB (the library's own limits, which it checks only after
// reading the whole line); the head as a whole in some headers more.
constexpr std::size_t kMaxHeadLine = 16 * 1024;
constexpr std::size_t kMaxHead = 64 * 1024;
// What is read and dropped of a refused request before its connection closes: a refused upload whole.
constexpr std::size_t kMaxDrained = 64 * 1024 * 1024;

class BoundedStream;

// What the server knows of the request its thread is serving. A connection is served by one thread.
struct RequestState {
  BoundedStream* stream = nullptr;
  // The request line and headers were read, so the request reached routing. A request that never gets
  // here leaves the connection at an unknown place in what the client sent: it is answered and closed.
  bool headRead = false;
  // The connection closes after the reply (its body is left unread, or its head could not be read).
  bool closeAfterReply = false;
  const Route* route = nullptr;
  bool dev = false;
  std::size_t expectedBody = 0;  // the declared length of the body, 0 when not declared
  BodyBudget* budget = nullptr;
  std::size_t reserved = 0;  // taken from the budget for this request's body

  void releaseBody() {
    if (budget && reserved > 0) budget->release(reserved);
    reserved = 0;
  }
};
thread_local RequestState current;

int millis(time_t seconds, time_t micros) {
  return static_cast<int>(std::min<time_t>(seconds * 1000 + micros / 1000, 24 * 3600 * 1000));
}

// poll(), started again when a signal cuts it short.
int pollRetrying(pollfd* fds, nfds_t count, int timeoutMs) {
  int n;
  do {
    n = ::poll(fds, count, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n;
}

// The connection's socket as the library reads and writes it, with a bound on what one request may send.
// The library reads a line until its end, and a body sent in chunks or without a length until it ends,
// all into memory before it compares any size with its limits: without this bound one request could
// fill the server's memory. A request past a bound is refused and its connection closed.
class BoundedStream final : public httplib::Stream {
 public:
  BoundedStream(int socket, int readTimeoutMs, int writeTimeoutMs)
      : socket_(socket), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

  void startRequest() {
    inHead_ = true;
    lastByte_ = 0;
    headBytes_ = lineBytes_ = bodyBytes_ = 0;
    bodyLimit_ = 0;  // until the request's path has admitted a body
  }
  // The body the library may read for this request, framing of a chunked body aside.
  void limitBody(std::size_t bytes) { bodyLimit_ = bytes; }
  bool overLimit() const { return overLimit_; }
  bool hasBuffered() const { return next_ < end_; }
  // Waits for the next request of a kept-alive connection; false, too, once `stopFd` turns readable.
  bool waitForRequest(int timeoutMs, int stopFd) const {
    if (hasBuffered()) return true;
    pollfd p[2] = {{socket_, POLLIN, 0}, {stopFd, POLLIN, 0}};
    return pollRetrying(p, 2, timeoutMs) > 0 && p[1].revents == 0 && (p[0].revents & POLLIN) != 0;
  }

  bool is_readable() const override { return ready(POLLIN, readTimeoutMs_); }
  bool is_writable() const override { return ready(POLLOUT, writeTimeoutMs_); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (overLimit_ || size == 0) return -1;
    if (inHead_ && (lineBytes_ >= kMaxHeadLine || headBytes_ >= kMaxHead)) {
      // The line ends here, so that the library refuses it as it refuses any over-long line (414 or 400);
      // nothing more of the request is read.
      overLimit_ = true;
      *ptr = '\n';
      return 1;
    }
    if (!hasBuffered()) {
      if (!is_readable()) return -1;
      // Large reads (bodies) go straight to the caller; the library reads lines a byte at a time.
      if (size >= buffer_.size()) return counted(ptr, ::recv(socket_, ptr, size, 0));
      const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
      if (n <= 0) return n;
      next_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - next_);
    std::memcpy(ptr, buffer_.data() + next_, n);
    next_ += n;
    return counted(ptr, static_cast<ssize_t>(n));
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (!is_writable()) return -1;
    return ::send(socket_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
  socket_t socket() const override { return socket_; }

 private:
  bool ready(short event, int timeoutMs) const {
    pollfd p{socket_, event, 0};
    return pollRetrying(&p, 1, timeoutMs) > 0 && (p.revents & event) != 0;
  }

  // Counts what the library has taken of this request; refuses the read that takes the body past its bound.
  ssize_t counted(const char* data, ssize_t n) {
    if (n <= 0) return n;
    const auto size = static_cast<std::size_t>(n);
    std::size_t i = 0;
    while (inHead_ && i < size) {
      const char c = data[i++];
      ++headBytes_;
      if (c == '\n') {
        inHead_ = !(lineBytes_ == 0 || (lineBytes_ == 1 && lastByte_ == '\r'));  // an empty line ends it
        lineBytes_ = 0;
      } else {
        ++lineBytes_;
      }
      lastByte_ = c;
    }
    bodyBytes_ += size - i;
    // The body's bound leaves room for the framing of a chunked body.
    if (bodyBytes_ > bodyLimit_ + kMaxHead) overLimit_ = true;
    return overLimit_ ? -1 : n;
  }

  void address(bool peer, std::string& ip, int& port) const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* a = reinterpret_cast<sockaddr*>(&storage);
    if ((peer ? ::getpeername(socket_, a, &length) : ::getsockname(socket_, a, &length)) != 0) return;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (::getnameinfo(a, length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(service);
    }
  }

  int socket_;
  int readTimeoutMs_, writeTimeoutMs_;
  std::array<char, 4096> buffer_{};
  std::size_t next_ = 0, end_ = 0;
  bool inHead_ = true, overLimit_ = false;
  char lastByte_ = 0;
  std::size_t headBytes_ = 0, lineBytes_ = 0, bodyBytes_ = 0, bodyLimit_ = 0;
};

// The library's server, serving each connection through a BoundedStream.
class HttpServer final : public httplib::Server {
 public:
  HttpServer() {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the server's stop pipe");
  }
  ~HttpServer() override {
    ::close(stopPipe_[0]);
    if (stopPipe_[1] >= 0) ::close(stopPipe_[1]);
  }

  // Kept-alive connections end: each one waiting for its next request at once, each one serving a request
  // once it has answered it. Without this a client that keeps asking keeps its connection, and the server
  // from stopping, for as long as it asks. Called once.
  void endConnections() {
    stopping_ = true;
    ::close(std::exchange(stopPipe_[1], -1));  // the read end turns readable
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    bool leftUnread = false;
    {
      BoundedStream stream(sock, millis(read_timeout_sec_, read_timeout_usec_),
                           millis(write_timeout_sec_, write_timeout_usec_));
      for (std::size_t left = keep_alive_max_count_;
           left > 0 && !stopping_ && svr_sock_ != INVALID_SOCKET &&
           stream.waitForRequest(millis(keep_alive_timeout_sec_, 0), stopPipe_[0]);
           --left) {
        stream.startRequest();
        current = RequestState{};
        current.stream = &stream;
        bool closed = false;
        struct Done {
          ~Done() { current.releaseBody(); }
        } done;
        ok = process_request(stream, left == 1 || stopping_, closed, nullptr);
        // A client past a bound is not waited for.
        leftUnread = current.closeAfterReply && !stream.overLimit();
        if (!ok || closed || stream.overLimit() || leftUnread) break;
      }
    }
    if (leftUnread) drainBeforeClosing(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  // A reply sent before the request's end was read: the client may still be sending. Closing with its
  // bytes unread would reset the connection, and the client could lose the reply before reading it, so
  // what it sends is read and dropped first, for as long as a stalled request may take.
  void drainBeforeClosing(int sock) const {
    ::shutdown(sock, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(millis(read_timeout_sec_, read_timeout_usec_));
    std::array<char, 64 * 1024> sink;
    for (std::size_t dropped = 0; dropped < kMaxDrained;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p[2] = {{sock, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (left.count() <= 0 || pollRetrying(p, 2, static_cast<int>(left.count())) <= 0 || p[1].revents != 0)
        return;
      const ssize_t n = ::recv(sock, sink.data(), sink.size(), 0);
      if (n <= 0) return;
      dropped += static_cast<std::size_t>(n);
    }
  }

  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
};

// Moves the text in: replies run to hundreds of kilobytes.
void writeJsonText(httplib::Response& res, int status, std::string text) {
  res.status = status;
  res.body = std::move(text);
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", "application/json; charset=utf-8");
}

void writeJson(httplib::Response& res, int status, const json& body) {
  writeJsonText(res, status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void writeFailure(httplib::Response& res, int status, const std::vector<std::string>& errors) {
  writeJson(res, status, json{{"status", "failed"}, {"errors", errors}});
}

// Whether the client takes gzip-compressed replies (Accept-Encoding: "gzip" or "*", without q=0; an
// explicit "gzip" entry wins over "*").
bool acceptsGzip(const httplib::Request& req) {
  const std::string header = req.get_header_value("Accept-Encoding");
  std::optional<bool> gzip, any;
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(',', at);
    if (end == std::string::npos) end = header.size();
    std::string item;
    for (std::size_t i = at; i < end; ++i) {
      const auto c = static_cast<unsigned char>(header[i]);
      if (c != ' ' && c != '\t') item += static_cast<char>(std::tolower(c));
    }
    at = end + 1;
    const std::string name = item.substr(0, item.find(';'));
    const std::size_t q = item.find(";q=");
    const bool wanted = q == std::string::npos || std::strtod(item.c_str() + q + 3, nullptr) > 0;
    if (name == "gzip") gzip = wanted;
    if (name == "*") any = wanted;
  }
  return gzip.value_or(any.value_or(false));
}

// Replies of some size go gzip-compressed to clients that take it (the app's QNetworkAccessManager does):
// 500 users of a search are some 380 KB of JSON and a seventh of that compressed. ISA-L's fastest level:
// on a search reply it takes under half the time of libdeflate's fastest, for some 5% more bytes, and the
// reply's time matters more than its last bytes.
void compressForClient(const httplib::Request& req, httplib::Response& res) {
  constexpr std::size_t kCompressFrom = 1024;
  if (res.body.size() < kCompressFrom) return;
  res.set_header("Vary", "Accept-Encoding");
  if (!acceptsGzip(req)) return;
  thread_local std::vector<std::uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
  isal_zstream stream;
  isal_deflate_stateless_init(&stream);
  stream.level = 1;
  stream.level_buf = levelBuffer.data();
  stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
  stream.gzip_flag = IGZIP_GZIP;
  stream.end_of_stream = 1;
  stream.flush = NO_FLUSH;
  // Room for the whole reply and the format's own bytes: a reply that would come out larger than
  // that goes plain.
  std::string packed(res.body.size() + ISAL_DEF_MAX_HDR_SIZE + 64, '\0');
  stream.next_in = reinterpret_cast<std::uint8_t*>(res.body.data());
  stream.avail_in = static_cast<std::uint32_t>(res.body.size());
  stream.next_out = reinterpret_cast<std::uint8_t*>(packed.data());
  stream.avail_out = static_cast<std::uint32_t>(packed.size());
  const int done = isal_deflate_stateless(&stream);
  // Its vector code can return with the upper halves of the vector registers in use: until they are
  // cleared, the baseline code that runs next on this thread (SQLite, the next reply) pays for every
  // vector instruction. The search benchmark's median went from 2.2 to 1.45 x the bare SQLite time.
  halvery::clearUpperVectorState();
  if (done != COMP_OK) return;
  packed.resize(stream.total_out);
  res.body = std::move(packed);
  res.set_header("Content-Encoding", "gzip");
}

std::string baseUrlFor(const httplib::Request& req, const Config& config, int port) {
  static const std::regex safeHost(R"(^([A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)");
  std::string host = req.get_header_value("Host");
  if (!host.empty() && host.size() < 256 && std::regex_match(host, safeHost)) return "http://" + host;
  return "http://" + config.host + ":" + std::to_string(port);
}

// Connections served at once, when the configuration leaves it open: as many as the process may hold
// descriptors for, less a margin for the database and media files.
std::size_t defaultConnectionLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
  return std::clamp<std::size_t>(limit.rlim_cur > 128 ? limit.rlim_cur - 128 : 0, 64, 4096);
}

}  // namespace

// run() and stop() meet here. stop() ends the accept loop by shutting the listening socket down, which
// works even before the loop has started; the loop then closes the socket itself.
struct Server::Lifecycle {
  std::mutex mutex;
  std::condition_variable ended;
  int listenSocket = -1;  // bound and not yet handed to the accept loop's ending
  bool serving = false;
  bool served = false;  // the accept loop has run and closed the socket
  bool stopRequested = false;
};

Server::Server(Config config)
    : config_(std::move(config)),
      budget_(std::make_unique<BodyBudget>(config_.bodyBudgetBytes)),
      life_(std::make_unique<Lifecycle>()) {
  if (config_.dataDir.empty()) {
    std::filesystem::path db(config_.dbPath);
    config_.dataDir = (db.has_parent_path() ? db.parent_path() : std::filesystem::path(".")).string() + "/" +
                      db.filename().string() + "-data";
  }
  std::filesystem::create_directories(std::filesystem::path(config_.dataDir) / "media" / "avatars");
  std::filesystem::create_directories(std::filesystem::path(config_.dataDir) / "media" / "videos");
  database_ = std::make_unique<Database>(config_.dbPath);
  removeUnreferencedMedia(database_->connection(), config_.dataDir);
  http_ = std::make_unique<HttpServer>();
  install();
}

Server::~Server() {
  stop();
  // Bound but never served: the socket is still ours to close.
  std::lock_guard lock(life_->mutex);
  if (!life_->served && life_->listenSocket >= 0) ::close(life_->listenSocket);
}

RouteTable apiRoutes() {
  RouteTable routes;
  addAccountRoutes(routes);
  addSearchRoutes(routes);
  addProjectRoutes(routes);
  addMessageRoutes(routes);
  addSocialRoutes(routes);
  addUploadRoutes(routes);
  return routes;
}

namespace {

std::string allowedMethods(Methods methods) {
  std::string allowed;
  if (methods & kGet) allowed = "GET, HEAD";
  if (methods & kPost) allowed += allowed.empty() ? "POST" : ", POST";
  return allowed;
}

// Refuses the request before its body is read; the body is left unread, so the connection closes.
httplib::Server::HandlerResponse refuseUnread(httplib::Response& res, int status, const std::string& error,
                                              bool bodyUnread) {
  if (bodyUnread) {
    current.closeAfterReply = true;
    res.set_header("Connection", "close");
  }
  writeFailure(res, status, {error});
  return httplib::Server::HandlerResponse::Handled;
}

// Reads the body of a request that the routing step admitted: a form's fields join the query string's, a
// multipart body's text parts too and its one file part goes to `files`. False when it could not be read.
bool readBody(const httplib::Request& req, const httplib::ContentReader& read, const Route& route,
              ParamMap& params, std::map<std::string, UploadedFile>& files, std::string& error) {
  std::size_t taken = 0;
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
          if (part.filename.empty()) {
            fields.emplace_back(part.name, std::string());
            into = &fields.back().second;
            return true;
          }
          if (!files.empty()) {
            secondFile = true;
            return false;
          }
          UploadedFile& file = files[part.name];
          file.filename = part.filename;
          file.contentType = part.content_type;
          file.content.reserve(current.expectedBody);  // grown once, not doubled along the way
          into = &file.content;
          return true;
        },
        [&](const char* data, std::size_t n) {
          if (!into || !within(n)) return false;
          into->append(data, n);
          return true;
        });
    if (secondFile) error = "An upload carries one file.";
    for (auto& [name, value] : fields) params.emplace(std::move(name), std::move(value));
    return read_ok;
  }
  std::string body;
  body.reserve(current.expectedBody);
  if (!read([&](const char* data, std::size_t n) {
        if (!within(n)) return false;
        body.append(data, n);
        return true;
      }))
    return false;
  if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
    httplib::detail::parse_query_text(body, params);
  return true;
}

}  // namespace

void Server::install() {
  auto routes = std::make_shared<RouteTable>(apiRoutes());
  auto devRoutes = std::make_shared<RouteTable>();
  if (config_.dev) addDevRoutes(*devRoutes);
  std::size_t largestBody = 0;
  for (const auto* table : {routes.get(), devRoutes.get()})
    for (const auto& [path, route] : *table) largestBody = std::max(largestBody, route.maxBody);

  std::size_t threads =
      config_.threads > 0 ? static_cast<std::size_t>(config_.threads) : defaultConnectionLimit();
  http_->new_task_queue = [threads] { return new WorkerPool(threads, std::chrono::seconds(30)); };
  http_->set_payload_max_length(largestBody);
  http_->set_keep_alive_max_count(1000);
  http_->set_keep_alive_timeout(config_.keepAliveSeconds);
  // A client that stops sending in the middle of a request is dropped after this long.
  http_->set_read_timeout(std::chrono::milliseconds(config_.readTimeoutMs));
  // A reply goes out as its header and then its body: with Nagle's algorithm the body's last segment
  // waits for the client's delayed acknowledgement of the header, some 40 ms on every large reply.
  http_->set_tcp_nodelay(true);
  // SO_REUSEADDR for a quick restart, without the library's SO_REUSEPORT, which would let a second server
  // share the port. The listening socket is noted for stop().
  http_->set_socket_options([life = life_.get()](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    std::lock_guard lock(life->mutex);
    life->listenSocket = socket;
  });
  http_->set_mount_point("/media", config_.dataDir + "/media");

  // Only the method, the path (never the query) and the status are logged.
  if (config_.logRequests) {
    http_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
  }

  http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!current.headRead) {
      // The request line or a header could not be read: one reply, then the connection closes, instead of
      // reading what follows as further requests.
      current.closeAfterReply = true;
      res.set_header("Connection", "close");
    }
    if (!res.body.empty()) return;
    int status = res.status;
    std::string text = status == 404   ? "Not found."
                       : status == 413 ? "The request is too large."
                       : status == 400 ? "The request could not be read."
                                       : "The request could not be completed.";
    writeFailure(res, status, {text});
  });

  http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "internal error: %s\n", e.what());
    } catch (...) {
    }
    writeFailure(res, 500, {"Something went wrong on the server. Please try again."});
  });

  // Runs once the head is read and before any of the body: the path, its methods and its body are
  // settled here, so a body is read only for a path that takes it, within its bound and the budget.
  http_->set_pre_routing_handler([this, routes, devRoutes](const httplib::Request& req,
                                                           httplib::Response& res) {
    current.headRead = true;
    current.budget = budget_.get();
    const bool isGet = req.method == "GET" || req.method == "HEAD";
    const std::string length = req.get_header_value("Content-Length");
    const bool chunked = req.has_header("Transfer-Encoding");
    const bool hasBody = chunked || (!length.empty() && length != "0");
    // The library reads a body only for POST, PUT, PATCH and DELETE.
    const bool bodyUnread = hasBody && req.method != "POST";

    // The library would inflate a compressed body in memory with no bound on what it grows to; the app
    // never compresses what it sends.
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity")
      return refuseUnread(res, 415, "Compressed requests are not accepted.", hasBody);
    // Several ranges are answered with a copy of the reply for each, so a header of a few kilobytes could
    // ask for thousands of copies of a video. Such a Range header is ignored, as HTTP allows: the reply
    // goes out whole, once. The library hands every handler its own request object, which is not const.
    auto& request = const_cast<httplib::Request&>(req);
    if (req.ranges.size() > 1) {
      request.ranges.clear();
      request.headers.erase("Range");
    }
    if (bodyUnread) {
      current.closeAfterReply = true;
      res.set_header("Connection", "close");
    }

    // Uploaded files and the demo pitch are served by the library.
    if (isGet && (req.path.rfind("/media/", 0) == 0 || req.path == kDemoPitchPath))
      return httplib::Server::HandlerResponse::Unhandled;

    std::string path = req.path.size() > 1 ? req.path.substr(1) : std::string();
    while (!path.empty() && path.back() == '/') path.pop_back();
    const bool dev = path.rfind("dev/", 0) == 0;
    const RouteTable& table = dev ? *devRoutes : *routes;
    const auto found = table.find(path);
    if (found == table.end()) return refuseUnread(res, 404, "Not found.", hasBody);
    const Route& route = found->second;
    const bool allowed =
        (isGet && (route.methods & kGet)) || (req.method == "POST" && (route.methods & kPost));
    if (!allowed) {
      res.set_header("Allow", allowedMethods(route.methods));
      return refuseUnread(res, 405,
                          "This address does not take " + req.method + " requests (only " +
                              allowedMethods(route.methods) + ").",
                          hasBody);
    }
    // A path that takes POST only carries a secret: it is read from the body alone, never an address.
    if (route.methods == kPost && !req.params.empty())
      return refuseUnread(res, 400, "This address takes its parameters in a form body, not in the address.",
                          hasBody);
    current.route = &route;
    current.dev = dev;
    if (req.method != "POST") return httplib::Server::HandlerResponse::Unhandled;

    // A request without a length or chunks has no body (the library would read one until the client
    // closes).
    if (!hasBody && length.empty()) request.set_header("Content-Length", "0");
    std::size_t bodyBytes = route.maxBody;
    const bool lengthKnown = !chunked && !length.empty();
    if (lengthKnown) {
      const auto declared = parseInteger(length);
      if (!declared || *declared < 0) return refuseUnread(res, 400, "The request could not be read.", true);
      if (static_cast<std::uint64_t>(*declared) > route.maxBody)
        return refuseUnread(res, 413, route.tooLarge ? route.tooLarge : "The request is too large.", true);
      bodyBytes = static_cast<std::size_t>(*declared);
      current.expectedBody = bodyBytes;
    }
    // An upload of known length is held once, its file read into room made for it. A form is held twice
    // while it is read, as it came and decoded, and so may a body of unknown length as it grows.
    const std::size_t share = req.is_multipart_form_data() && lengthKnown ? bodyBytes : 2 * bodyBytes;
    if (share > 0) {
      if (!budget_->acquire(share, std::chrono::milliseconds(config_.busyWaitMs))) {
        res.set_header("Retry-After", "5");
        return refuseUnread(res, 503, "The server is busy. Please try again in a moment.", true);
      }
      current.reserved = share;
    }
    current.stream->limitBody(bodyBytes);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto dispatch = [this](const httplib::Request& req, httplib::Response& res, const ParamMap& params,
                         const std::map<std::string, UploadedFile>& files) {
    const Route& route = *current.route;
    Context ctx{
        req, res, Params(params), files, database_->connection(), config_, baseUrlFor(req, config_, port_),
        0,   {}};
    try {
      ctx.userId = checkAccess(ctx, route.access);
      json payload = route.handler(ctx);
      if (current.dev) {
        if (!payload.is_null()) writeJson(res, res.status == -1 ? 200 : res.status, payload);
      } else if (!ctx.replyText.empty()) {
        writeJsonText(res, 200, std::move(ctx.replyText));
      } else {
        writeJson(res, 200, json{{"response", std::move(payload)}});
      }
    } catch (const ApiError& e) {
      writeFailure(res, e.status, e.errors);
    } catch (const DbError& e) {
      std::fprintf(stderr, "database error: %s\n", e.what());
      writeFailure(res, 500, {"The server could not reach its storage. Please try again."});
    }
    compressForClient(req, res);
  };
  // The demo pitch: a movie, not an API reply (players ask for byte ranges).
  http_->Get(kDemoPitchPath, [](const httplib::Request&, httplib::Response& res) {
    res.set_content(reinterpret_cast<const char*>(kDemoPitch), kDemoPitchSize, "video/mp4");
  });
  http_->Get(".*", [dispatch](const httplib::Request& req, httplib::Response& res) {
    if (!current.route) {
      writeFailure(res, 404, {"Not found."});  // a file under /media that is not there
      return;
    }
    dispatch(req, res, req.params, {});
  });
  http_->Post(".*", [dispatch](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& read) {
    ParamMap params = req.params;
    std::map<std::string, UploadedFile> files;
    std::string error;
    if (!readBody(req, read, *current.route, params, files, error)) {
      // Part of the body may be left unread.
      current.closeAfterReply = true;
      res.set_header("Connection", "close");
      const int status = res.status == 413 ? 413 : 400;
      if (error.empty())
        error = status == 413 && current.route->tooLarge ? current.route->tooLarge
                : status == 413                          ? "The request is too large."
                                                         : "The request could not be read.";
      writeFailure(res, status, {error});
      return;
    }
    dispatch(req, res, params, files);
  });
}

int Server::bind() {
  if (config_.port == 0) {
    port_ = http_->bind_to_any_port(config_.host);
  } else {
    port_ = http_->bind_to_port(config_.host, config_.port) ? config_.port : -1;
  }
  std::lock_guard lock(life_->mutex);
  if (port_ < 0) {
    life_->listenSocket = -1;  // the library has closed what it tried
  } else {
    // The library listens with a backlog of 5, so a burst of new clients had its handshakes dropped and
    // waited a second or more for the retry. Listening again sets the backlog.
    ::listen(life_->listenSocket, SOMAXCONN);
  }
  return port_;
}

void Server::run() {
  {
    std::lock_guard lock(life_->mutex);
    if (life_->stopRequested || port_ < 0 || life_->served) return;
    life_->serving = true;
  }
  // Returns once stop() has shut the listening socket down, after the pool has finished its connections.
  http_->listen_after_bind();
  {
    std::lock_guard lock(life_->mutex);
    life_->serving = false;
    life_->served = true;
  }
  life_->ended.notify_all();
}

void Server::stop() {
  std::unique_lock lock(life_->mutex);
  if (!life_->stopRequested) {
    life_->stopRequested = true;
    static_cast<HttpServer&>(*http_).endConnections();
    if (life_->serving) ::shutdown(life_->listenSocket, SHUT_RDWR);
  }
  life_->ended.wait(lock, [this] { return !life_->serving; });
}

}  // namespace hvb
