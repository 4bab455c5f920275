#pragma once

#include <QString>
#include <memory>

class QProcess;
class QTemporaryDir;

// A real halvery-backend for a test: its own temporary database and data folder, a free loopback port.
// start() waits (with a timeout, never sleeping) for the "listening on" line; the destructor stops it.
class BackendProcess {
 public:
  struct Options {
    bool dev = false;       // serve the development stand-ins under /dev/
    bool seedDemo = false;  // fill the database with the demo data first
    // The loopback port to listen on; 0 takes any free one. A test that starts
    // the backend after the app picks a free port first (freePort()).
    quint16 port = 0;
  };

  BackendProcess();
  explicit BackendProcess(Options options);
  ~BackendProcess();
  BackendProcess(const BackendProcess&) = delete;
  BackendProcess& operator=(const BackendProcess&) = delete;

  bool start(int timeoutMs = 60000);
  void stop();  // start() again serves the same database
  bool isRunning() const;

  QString baseUrl() const { return m_baseUrl; }  // "http://127.0.0.1:PORT", no trailing "/"
  QString databasePath() const;
  QString errorString() const { return m_error; }
  static QString executablePath();
  // A loopback port that was free a moment ago.
  static quint16 freePort();

 private:
  bool runSeed(int timeoutMs);

  Options m_options;
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<QProcess> m_process;
  QString m_baseUrl;
  QString m_error;
};
