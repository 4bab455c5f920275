#pragma once

#include <string>

namespace hvb {

struct Config {
  std::string dbPath;
  std::string dataDir;  // uploads live under <dataDir>/media
  std::string host = "127.0.0.1";
  int port = 8765;
  bool dev = false;  // serve the development stand-ins under /dev/
  int threads = 0;   // worker threads; 0 picks from the core count (at least 8)
  int maxSearchResults = 500;
  bool logRequests = true;  // method, path and status only
};

}  // namespace hvb
