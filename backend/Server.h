#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Config.h"

namespace httplib {
class Server;
}

namespace hvb {

class Database;

// The HTTP service: a worker pool, one SQLite connection per worker, every path of the contract.
class Server {
 public:
  explicit Server(Config config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds to the configured host and port (0 picks a free port); returns the port, or -1.
  int bind();
  // Serves until stop() is called (from another thread or a signal handler thread).
  void run();
  void stop();

  int port() const { return port_; }
  Database& database() { return *database_; }
  const Config& config() const { return config_; }

 private:
  void install();

  Config config_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = -1;
  std::atomic<int> state_{0};  // 0 not started, 1 serving, 2 finished
  std::atomic<bool> stopRequested_{false};
};

}  // namespace hvb
