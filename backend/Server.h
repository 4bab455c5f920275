#pragma once

#include <memory>
#include <string>

#include "Config.h"

namespace hvb {

class BodyBudget;
class Database;
class HttpServer;

// The HTTP service: a thread per connection from a pool that grows on demand, one SQLite connection per
// thread, every path of the contract.
class Server {
 public:
  explicit Server(Config config);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds to the configured host and port (0 picks a free port); returns the port, or -1.
  int bind();
  // Serves until stop() is called from another thread; returns at once if stop() came first.
  void run();
  // Ends run(), also one that has not started yet, and waits until it has returned. The connections in
  // progress are finished first; idle ones end with their keep-alive time.
  void stop();

  int port() const { return m_port; }
  Database& database() { return *m_database; }
  const Config& config() const { return m_config; }
  // The memory that request bodies may hold at once.
  const BodyBudget& bodyBudget() const { return *m_budget; }

 private:
  void install();

  Config m_config;
  std::unique_ptr<BodyBudget> m_budget;
  std::unique_ptr<Database> m_database;
  std::unique_ptr<HttpServer> m_http;
  int m_port = -1;
  struct Lifecycle;
  std::unique_ptr<Lifecycle> m_life;
};

}  // namespace hvb
