/*
 * Parses command-line options into a Config, then does one of two things. With --seed it writes
 * demo data into a database file that must not exist yet, and prints the two demo sign-ins.
 * Otherwise it binds a Server, prints the listening address and runs it until SIGINT or SIGTERM
 * arrives. An unknown option or an unparsable number prints the usage text and exits with 2, as
 * does a missing, bad or unknown value for --db, --port or --seed; seeding, binding and server
 * failures exit with 1.
 */
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Config.h"
#include "Db.h"
#include "Seed.h"
#include "Server.h"

namespace {

void usage() {
  std::fprintf(
      stderr,
      "usage: halvery-backend --db FILE [--host 127.0.0.1] [--port N] [--data DIR] [--dev] [--threads N]\n"
      "       halvery-backend --db FILE --seed demo [--users N]\n");
}

}  // namespace

int main(int argc, char** argv) {
  hvb::Config config;
  std::string seed;
  int seedUsers = 300;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the option's argument and moves i past it. An option given last with no argument
    // prints usage and ends the process with 2 at once.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    // std::stoi throws on text such as "abc" or a number out of int range, and the catch turns
    // that into the usage exit.
    try {
      if (arg == "--db") {
        config.dbPath = value();
      } else if (arg == "--host") {
        config.host = value();
      } else if (arg == "--port") {
        config.port = std::stoi(value());
      } else if (arg == "--data") {
        config.dataDir = value();
      } else if (arg == "--dev") {
        config.dev = true;
      } else if (arg == "--threads") {
        config.threads = std::stoi(value());
      } else if (arg == "--seed") {
        seed = value();
      } else if (arg == "--users") {
        seedUsers = std::stoi(value());
      } else {
        usage();
        return 2;
      }
    } catch (const std::exception&) {
      usage();
      return 2;
    }
  }
  // --db is the only required option. Port 0 passes this check; the port printed later is the one
  // bind returns.
  if (config.dbPath.empty() || config.port < 0 || config.port > 65535) {
    usage();
    return 2;
  }

  if (!seed.empty()) {
    if (seed != "demo") {
      std::fprintf(stderr, "unknown seed \"%s\" (only \"demo\")\n", seed.c_str());
      return 2;
    }
    // Seeding only creates a new file, so demo rows are never added to an existing database.
    if (std::filesystem::exists(config.dbPath)) {
      std::fprintf(stderr, "refusing to seed %s: the file exists already\n", config.dbPath.c_str());
      return 1;
    }
    try {
      hvb::Database database(config.dbPath);
      hvb::seedDemo(database, seedUsers);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "seeding failed: %s\n", e.what());
      return 1;
    }
    std::printf("demo data written to %s\n", config.dbPath.c_str());
    std::printf("talent: %s password %s\n", hvb::kDemoTalent.email, hvb::kDemoTalent.password);
    std::printf("client: %s password %s\n", hvb::kDemoClient.email, hvb::kDemoClient.password);
    return 0;
  }

  // SIGINT/SIGTERM are taken by a waiting thread, which stops the server cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // The mask is set before the server or waiter thread exists, so every later thread inherits it
  // and the two signals are taken only by sigwait. Ignoring SIGPIPE keeps a write to a closed
  // connection from ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    hvb::Server server(config);
    int port = server.bind();
    if (port < 0) {
      std::fprintf(stderr, "cannot listen on %s:%d\n", config.host.c_str(), config.port);
      return 1;
    }
    // The waiter lives no longer than the server: it is woken with SIGTERM if serving ends another way.
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&signals, &sig);
      server.stop();
    });
    std::printf("listening on http://%s:%d\n", config.host.c_str(), port);
    std::fflush(stdout);
    server.run();
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "halvery-backend: %s\n", e.what());
    return 1;
  }
  return 0;
}
