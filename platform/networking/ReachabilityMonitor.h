#pragma once
// Whether one host can be reached: a TCP connect probe at a fixed interval,
// reporting each change of the answer (the first answer counts as a change).

#include <QObject>
#include <QString>

#include <optional>

class QTcpSocket;
class QTimer;

namespace halvery {

class ReachabilityMonitor : public QObject {
  Q_OBJECT
 public:
  // `host` is "host:port" or "host" (port 80).
  explicit ReachabilityMonitor(const QString& host, QObject* parent = nullptr);
  ~ReachabilityMonitor() override;

  QString hostName() const { return m_host; }
  quint16 port() const { return m_port; }

  // Milliseconds between probes; a probe gives up after the interval (at most 5 s).
  void setInterval(int milliseconds);
  int interval() const;

  // Probes at once, then every interval.
  void startNotifier();
  void stopNotifier();
  bool isRunning() const;

  // Someone else could not reach the host, perhaps between two probes: takes it as
  // unreachable (reported when that is a change), so that the next probe that finds
  // it reports it back. Nothing while the monitor is stopped.
  void reportUnreachable();

  // The last answer; absent before the first probe has ended.
  std::optional<bool> isReachable() const { return m_reachable; }

 signals:
  void reachabilityChanged(bool reachable);

 private:
  void probe();
  void finishProbe(bool reachable);
  void dropProbeSocket();

  QString m_host;
  quint16 m_port = 80;
  QTimer* m_timer;
  QTcpSocket* m_socket = nullptr;
  QTimer* m_probeTimeout;
  std::optional<bool> m_reachable;
};

}  // namespace halvery
