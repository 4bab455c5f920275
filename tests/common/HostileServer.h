#pragma once
// A server between the app and a real backend, as a broken proxy or a hostile
// server on the way would be: it passes every request on to the backend and
// hands back the backend's answer, except on the paths told otherwise, where it
// sends the request elsewhere, trickles the answer, never answers, answers only
// once released or alters the answer's body. Runs on its own threads on a free loopback port and records
// the requests it received.

#include <QString>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvery_test {

class HostileServer {
 public:
  // What the server does with the requests to one path.
  struct Mode {
    enum class Kind { PassOn, Redirect, Trickle, Hang, Hold, Rewrite };
    Kind kind = Kind::PassOn;
    // Redirect: the status, and the address that the request's path (or `path`) and query go to.
    int status = 302;
    std::string elsewhere;
    std::string path;
    // Trickle: the pause before each byte of the answer.
    std::chrono::milliseconds pause{1000};
    // Rewrite: the backend's body in, the body that goes out; `chunked`: sent without
    // announcing its length.
    std::function<std::string(const std::string&)> rewrite;
    bool chunked = false;
  };

  // Sends the request to `address` (its scheme, host and port) with the same path, or `path`,
  // and the same query.
  static Mode redirectTo(const QString& address, int status = 302, const std::string& path = {}) {
    Mode m;
    m.kind = Mode::Kind::Redirect;
    m.status = status;
    m.elsewhere = address.toStdString();
    m.path = path;
    return m;
  }
  // The backend's answer, a byte after every `pause`.
  static Mode trickle(std::chrono::milliseconds pause) {
    Mode m;
    m.kind = Mode::Kind::Trickle;
    m.pause = pause;
    return m;
  }
  // Takes the request and never answers it while the server runs.
  static Mode hang() {
    Mode m;
    m.kind = Mode::Kind::Hang;
    return m;
  }
  // Takes the request and passes it on only once release() is called.
  static Mode hold() {
    Mode m;
    m.kind = Mode::Kind::Hold;
    return m;
  }
  // The backend's answer with its body altered by `rewrite`.
  static Mode rewrite(std::function<std::string(const std::string&)> rewrite, bool chunked = false) {
    Mode m;
    m.kind = Mode::Kind::Rewrite;
    m.rewrite = std::move(rewrite);
    m.chunked = chunked;
    return m;
  }

  // `body` (compact JSON) with the text value of the `nth` (from 0) key `key` replaced by
  // `value` (plain text, nothing to escape); unchanged when there is no such key.
  static std::string withText(const std::string& body, const std::string& key, const std::string& value,
                              int nth = 0) {
    const std::string marker = "\"" + key + "\":\"";
    std::size_t at = body.find(marker);
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = body.find(marker, at + marker.size());
    if (at == std::string::npos) return body;
    const std::size_t begin = at + marker.size();
    std::size_t end = begin;
    while (end < body.size() && body[end] != '"') end += body[end] == '\\' ? 2 : 1;
    return body.substr(0, begin) + value + body.substr(end);
  }
  // A backend envelope {"response": ...} with `response` (JSON text) in place of its payload.
  static std::string withResponse(const std::string& body, const std::string& response) {
    const std::string marker = "{\"response\":";
    if (body.rfind(marker, 0) != 0) return body;
    return marker + response + "}";
  }

  struct Received {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent
    std::string body;
  };

  // In front of the backend at `backendURL` ("http://127.0.0.1:PORT").
  explicit HostileServer(const QString& backendURL) {
    const QUrl backend(backendURL);
    m_backendHost = backend.host().toStdString();
    m_backendPort = backend.port(80);
    // Trickled and held answers each keep a thread: more than the app ever opens at once.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      serve(request, response);
    };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::yield();
  }

  ~HostileServer() { stop(); }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  void stop() {
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping) return;
      m_stopping = true;
    }
    m_wake.notify_all();
    m_server.stop();
    m_thread.join();
  }

  QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

  // From now on, requests to `path` ("/users/search_users") are handled as `mode` says.
  void set(const std::string& path, Mode mode) {
    std::lock_guard lock(m_mutex);
    m_modes[path] = std::move(mode);
  }
  void passOn(const std::string& path) { set(path, Mode{}); }
  // Held requests, and those held from now on, go on to the backend.
  void release() {
    {
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_wake.notify_all();
  }

  std::vector<Received> received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
  }
  std::size_t count(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (const Received& r : m_received) n += r.path == path ? 1 : 0;
    return n;
  }

 private:
  void serve(const httplib::Request& request, httplib::Response& response) {
    Mode mode;
    {
      std::lock_guard lock(m_mutex);
      m_received.push_back({request.method, request.path, request.target, request.body});
      if (const auto found = m_modes.find(request.path); found != m_modes.end()) mode = found->second;
    }
    switch (mode.kind) {
      case Mode::Kind::Redirect: {
        const std::size_t query = request.target.find('?');
        const std::string rest = query == std::string::npos ? std::string() : request.target.substr(query);
        response.status = mode.status;
        response.set_header("Location",
                            mode.elsewhere + (mode.path.empty() ? request.path : mode.path) + rest);
        return;
      }
      case Mode::Kind::Hang: {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping; });
        return;
      }
      case Mode::Kind::Hold: {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping || m_released; });
        if (m_stopping) return;
        break;
      }
      default:
        break;
    }
    httplib::Client backend(m_backendHost, m_backendPort);
    backend.set_read_timeout(60, 0);
    const httplib::Result answer = request.method == "POST"
                                       ? backend.Post(request.target.c_str(), request.body,
                                                      request.get_header_value("Content-Type").c_str())
                                       : backend.Get(request.target.c_str());
    if (!answer) {
      response.status = 502;
      return;
    }
    response.status = answer->status;
    std::string body = answer->body;
    const std::string type = answer->get_header_value("Content-Type");
    if (mode.kind == Mode::Kind::Rewrite) body = mode.rewrite(body);
    auto shared = std::make_shared<std::string>(std::move(body));
    if (mode.chunked) {
      response.set_chunked_content_provider(type.c_str(), [shared](std::size_t offset,
                                                                   httplib::DataSink& sink) {
        if (offset >= shared->size()) {
          sink.done();
          return true;
        }
        return sink.write(shared->data() + offset, std::min<std::size_t>(shared->size() - offset, 64 * 1024));
      });
      return;
    }
    if (mode.kind != Mode::Kind::Trickle) {
      response.set_content(*shared, type.c_str());
      return;
    }
    response.set_content_provider(
        shared->size(), type.c_str(),
        [this, shared, pause = mode.pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, pause, [this] { return m_stopping; })) return false;
          }
          return sink.write(shared->data() + offset, 1);
        });
  }

  std::string m_backendHost;
  int m_backendPort = 0;
  httplib::Server m_server;
  std::thread m_thread;
  int m_port = 0;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  bool m_released = false;
  std::map<std::string, Mode> m_modes;
  std::vector<Received> m_received;
};

}  // namespace halvery_test
