#pragma once
// A real HTTP server on a free loopback port, run on its own thread, that
// answers from a table and records what it received.

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestSupport.h"

namespace halvery_test {

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and raw query, as sent
  std::string path;
  std::string body;
  std::string contentType;
  std::multimap<std::string, std::string> params;  // as the server decoded them
};

class LoopbackServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    bool hang = false;       // never answers while the server runs
    std::string location{};  // a redirect's target: a path on this server, or a full address
  };

  LoopbackServer() : LoopbackServer(std::map<std::string, Answer>{}) {}
  // Answers given here are in place before the server thread starts.
  explicit LoopbackServer(std::map<std::string, Answer> answers) : m_answers(std::move(answers)) {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      Answer answer;
      {
        std::lock_guard lock(m_mutex);
        m_received.push_back({request.method,
                              request.target,
                              request.path,
                              request.body,
                              request.get_header_value("Content-Type"),
                              {request.params.begin(), request.params.end()}});
        const auto found = m_answers.find(request.path);
        answer = found != m_answers.end() ? found->second : Answer{404, "not found", "text/plain"};
      }
      if (answer.hang) {
        std::unique_lock lock(m_mutex);
        m_stopped.wait(lock, [this] { return m_stopping; });
        return;
      }
      response.status = answer.status;
      if (!answer.location.empty()) response.set_header("Location", answer.location);
      response.set_content(answer.body, answer.contentType.c_str());
    };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // The socket already listens; wait only until stop() can reach the loop.
    while (!m_server.is_running()) std::this_thread::yield();
  }

  ~LoopbackServer() { stop(); }

  void stop() {
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping) return;
      m_stopping = true;
    }
    m_stopped.notify_all();
    m_server.stop();
    m_thread.join();
  }

  int port() const { return m_port; }
  QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
  QString url(const QString& target) const { return baseURL() + target; }

  void answer(const std::string& path, Answer answer) {
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(answer);
  }

  std::vector<ReceivedRequest> received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
  }
  size_t count(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    size_t n = 0;
    for (const auto& r : m_received) n += r.path == path ? 1 : 0;
    return n;
  }

 private:
  httplib::Server m_server;
  std::thread m_thread;
  int m_port = 0;
  mutable std::mutex m_mutex;
  std::condition_variable m_stopped;
  bool m_stopping = false;
  std::map<std::string, Answer> m_answers;
  std::vector<ReceivedRequest> m_received;
};

}  // namespace halvery_test
