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

void Server::install() {
  auto routes = std::make_shared<const ServedRoutes>(config_.dev);
  std::size_t threads =
      config_.threads > 0 ? static_cast<std::size_t>(config_.threads) : defaultConnectionLimit();
  http_->new_task_queue = [threads] { return new WorkerPool(threads, std::chrono::seconds(30)); };
  http_->set_payload_max_length(routes->largestBody());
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

  http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "internal error: %s\n", e.what());
    } catch (...) {
    }
    writeFailure(res, 500, {"Something went wrong on the server. Please try again."});
  });

  // Once a request's head is read, before any of its body.
  http_->set_pre_routing_handler([this, routes](const httplib::Request& req, httplib::Response& res) {
    return admit(req, res, currentRequest(), *routes, *budget_, std::chrono::milliseconds(config_.busyWaitMs))
               ? httplib::Server::HandlerResponse::Unhandled
               : httplib::Server::HandlerResponse::Handled;
  });

  auto answer = [this](const httplib::Request& req, httplib::Response& res, const ParamMap& params,
                       const std::map<std::string, UploadedFile>& files) {
    const RequestState& state = currentRequest();
    Context ctx{
        req, res, Params(params), files, database_->connection(), config_, baseUrlFor(req, config_, port_),
        0,   {}};
    dispatch(*state.route, state.dev, ctx);
  };
  // The demo pitch: a movie, not an API reply (players ask for byte ranges).
  http_->Get(kDemoPitchPath, [](const httplib::Request&, httplib::Response& res) {
    res.set_content(reinterpret_cast<const char*>(kDemoPitch), kDemoPitchSize, "video/mp4");
  });
  http_->Get(".*", [answer](const httplib::Request& req, httplib::Response& res) {
    if (!currentRequest().route) {
      writeFailure(res, 404, {"Not found."});  // a file under /media that is not there
      return;
    }
    answer(req, res, req.params, {});
  });
  http_->Post(".*", [answer](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& read) {
    ParamMap params = req.params;
    std::map<std::string, UploadedFile> files;
    if (readBody(req, res, read, currentRequest(), params, files)) answer(req, res, params, files);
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
