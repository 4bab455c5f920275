#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace hvb {

struct Config {
  std::string dbPath;
  std::string dataDir;  // uploads live under <dataDir>/media
  std::string host = "127.0.0.1";
  int port = 8765;
  bool dev = false;          // serve the development stand-ins under /dev/
  int threads = 0;           // connections served at once, a thread each; 0 picks from the descriptor limit
  int keepAliveSeconds = 5;  // an idle kept-alive connection is closed after this long
  int readTimeoutMs = 5000;  // a client that stalls mid-request is dropped after this long
  int maxSearchResults = 500;
  bool logRequests = true;  // method, path and status only
  // Request bodies held in memory at once, all connections together: a request past it waits up to
  // busyWaitMs for room, then gets a busy reply (503).
  std::size_t bodyBudgetBytes = std::size_t{256} * 1024 * 1024;
  int busyWaitMs = 10000;
  // Failed sign-ins of one account are counted over this many seconds; reaching the limit locks the
  // account's sign-in for as long again.
  double signinWindowSeconds = 900;
  int signinAttemptLimit = 5;
  // Seconds since 1970 for the sign-in lock; the system clock when empty (tests move time with it).
  std::function<double()> clock;
};

}  // namespace hvb
