#include "Server.h"

#include <httplib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Admission.h"
#include "Api.h"
#include "BodyBudget.h"
#include "BodyReader.h"
#include "Db.h"
#include "DemoMedia.h"
#include "Dispatch.h"
#include "HttpServer.h"
#include "Replies.h"
#include "RequestState.h"
#include "Routes.h"
#include "WorkerPool.h"

namespace hvb {

namespace {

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
    : m_config(std::move(config)),
      m_budget(std::make_unique<BodyBudget>(m_config.bodyBudgetBytes)),
      m_life(std::make_unique<Lifecycle>()) {
  if (m_config.dataDir.empty()) {
    std::filesystem::path db(m_config.dbPath);
    m_config.dataDir = (db.has_parent_path() ? db.parent_path() : std::filesystem::path(".")).string() + "/" +
                       db.filename().string() + "-data";
  }
  std::filesystem::create_directories(std::filesystem::path(m_config.dataDir) / "media" / "avatars");
  std::filesystem::create_directories(std::filesystem::path(m_config.dataDir) / "media" / "videos");
  m_database = std::make_unique<Database>(m_config.dbPath);
  removeUnreferencedMedia(m_database->connection(), m_config.dataDir);
  m_http = std::make_unique<HttpServer>();
  install();
}

Server::~Server() {
  stop();
  // Bound but never served: the socket is still ours to close.
  std::lock_guard lock(m_life->mutex);
  if (!m_life->served && m_life->listenSocket >= 0) ::close(m_life->listenSocket);
}

void Server::install() {
  auto routes = std::make_shared<const ServedRoutes>(m_config.dev);
  std::size_t threads =
      m_config.threads > 0 ? static_cast<std::size_t>(m_config.threads) : defaultConnectionLimit();
  m_http->new_task_queue = [threads] { return new WorkerPool(threads, std::chrono::seconds(30)); };
  m_http->set_payload_max_length(routes->largestBody());
  m_http->set_keep_alive_max_count(1000);
  m_http->set_keep_alive_timeout(m_config.keepAliveSeconds);
  // A client that stops sending in the middle of a request is dropped after this long.
  m_http->set_read_timeout(std::chrono::milliseconds(m_config.readTimeoutMs));
  // A reply goes out as its header and then its body: with Nagle's algorithm the body's last segment
  // waits for the client's delayed acknowledgement of the header, some 40 ms on every large reply.
  m_http->set_tcp_nodelay(true);
  // SO_REUSEADDR for a quick restart, without the library's SO_REUSEPORT, which would let a second server
  // share the port. The listening socket is noted for stop().
  m_http->set_socket_options([life = m_life.get()](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    std::lock_guard lock(life->mutex);
    life->listenSocket = socket;
  });
  m_http->set_mount_point("/media", m_config.dataDir + "/media");

  // Only the method, the path (never the query) and the status are logged.
  if (m_config.logRequests) {
    m_http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
  }

  m_http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The request line or a header could not be read: one reply, then the connection closes, instead of
    // reading what follows as further requests.
    if (RequestState& state = currentRequest(); !state.headRead) state.closeAfter(res);
    if (!res.body.empty()) return;
    int status = res.status;
    std::string text = status == 404   ? "Not found."
                       : status == 413 ? "The request is too large."
                       : status == 400 ? "The request could not be read."
                                       : "The request could not be completed.";
    writeFailure(res, status, {text});
  });

  m_http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "internal error: %s\n", e.what());
    } catch (...) {
    }
    writeFailure(res, 500, {"Something went wrong on the server. Please try again."});
  });

  // Once a request's head is read, before any of its body.
  m_http->set_pre_routing_handler([this, routes](const httplib::Request& req, httplib::Response& res) {
    return admit(req, res, currentRequest(), *routes, *m_budget,
                 std::chrono::milliseconds(m_config.busyWaitMs))
               ? httplib::Server::HandlerResponse::Unhandled
               : httplib::Server::HandlerResponse::Handled;
  });

  auto answer = [this](const httplib::Request& req, httplib::Response& res, const ParamMap& params,
                       const std::map<std::string, UploadedFile>& files) {
    const RequestState& state = currentRequest();
    Context ctx{req,
                res,
                Params(params),
                files,
                m_database->connection(),
                m_config,
                baseUrlFor(req, m_config, m_port),
                0,
                {}};
    dispatch(*state.route, state.dev, ctx);
  };
  // The demo pitch: a movie, not an API reply (players ask for byte ranges).
  m_http->Get(kDemoPitchPath, [](const httplib::Request&, httplib::Response& res) {
    res.set_content(reinterpret_cast<const char*>(kDemoPitch), kDemoPitchSize, "video/mp4");
  });
  m_http->Get(".*", [answer](const httplib::Request& req, httplib::Response& res) {
    if (!currentRequest().route) {
      writeFailure(res, 404, {"Not found."});  // a file under /media that is not there
      return;
    }
    answer(req, res, req.params, {});
  });
  m_http->Post(".*", [answer](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& read) {
    ParamMap params = req.params;
    std::map<std::string, UploadedFile> files;
    if (readBody(req, res, read, currentRequest(), params, files)) answer(req, res, params, files);
  });
}

int Server::bind() {
  if (m_config.port == 0) {
    m_port = m_http->bind_to_any_port(m_config.host);
  } else {
    m_port = m_http->bind_to_port(m_config.host, m_config.port) ? m_config.port : -1;
  }
  std::lock_guard lock(m_life->mutex);
  if (m_port < 0) {
    m_life->listenSocket = -1;  // the library has closed what it tried
  } else {
    // The library listens with a backlog of 5, so a burst of new clients had its handshakes dropped and
    // waited a second or more for the retry. Listening again sets the backlog.
    ::listen(m_life->listenSocket, SOMAXCONN);
  }
  return m_port;
}

void Server::run() {
  {
    std::lock_guard lock(m_life->mutex);
    if (m_life->stopRequested || m_port < 0 || m_life->served) return;
    m_life->serving = true;
  }
  // Returns once stop() has shut the listening socket down, after the pool has finished its connections.
  m_http->listen_after_bind();
  {
    std::lock_guard lock(m_life->mutex);
    m_life->serving = false;
    m_life->served = true;
  }
  m_life->ended.notify_all();
}

void Server::stop() {
  std::unique_lock lock(m_life->mutex);
  if (!m_life->stopRequested) {
    m_life->stopRequested = true;
    m_http->endConnections();
    if (m_life->serving) ::shutdown(m_life->listenSocket, SHUT_RDWR);
  }
  m_life->ended.wait(lock, [this] { return !m_life->serving; });
}

}  // namespace hvb
