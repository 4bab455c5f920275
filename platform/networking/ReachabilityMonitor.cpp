/*
 * Probes one host with a TCP connect on a repeating timer and emits reachabilityChanged only on
 * the first answer or when the answer differs from the last one. Each probe has one socket, and it
 * ends on connect, on a socket error or on the single-shot timeout. Every end goes through
 * finishProbe, which stops the timeout and drops the socket before it records the answer. Only one
 * probe runs at a time: a tick that finds a socket still waiting is skipped.
 */
#include "platform/networking/ReachabilityMonitor.h"

#include <QTcpSocket>
#include <QTimer>

namespace halvery {

ReachabilityMonitor::ReachabilityMonitor(const QString& host, QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)), m_probeTimeout(new QTimer(this)) {
  // The last colon counts only past the first character. "server:8443" gives host server and port
  // 8443. "server:0", "server:x" and "server" keep the whole text as the host and port 80.
  const qsizetype colon = host.lastIndexOf(u':');
  bool ok = false;
  const uint port = colon > 0 ? host.mid(colon + 1).toUInt(&ok) : 0;
  if (ok && port > 0 && port <= 65535) {
    m_host = host.left(colon);
    m_port = quint16(port);
  } else {
    m_host = host;
  }
  m_timer->setInterval(5000);
  connect(m_timer, &QTimer::timeout, this, &ReachabilityMonitor::probe);
  m_probeTimeout->setSingleShot(true);
  connect(m_probeTimeout, &QTimer::timeout, this, [this] { finishProbe(false); });
}

ReachabilityMonitor::~ReachabilityMonitor() = default;

void ReachabilityMonitor::setInterval(int milliseconds) {
  m_timer->setInterval(qMax(1, milliseconds));
}

int ReachabilityMonitor::interval() const {
  return m_timer->interval();
}

void ReachabilityMonitor::startNotifier() {
  if (m_timer->isActive()) return;
  m_timer->start();
  probe();
}

void ReachabilityMonitor::stopNotifier() {
  m_timer->stop();
  m_probeTimeout->stop();
  dropProbeSocket();
}

void ReachabilityMonitor::dropProbeSocket() {
  if (!m_socket) return;
  // Disconnecting before abort keeps the socket's own signals from reaching finishProbe once this
  // probe is over.
  m_socket->disconnect(this);
  m_socket->abort();
  m_socket->deleteLater();
  m_socket = nullptr;
}

bool ReachabilityMonitor::isRunning() const {
  return m_timer->isActive();
}

void ReachabilityMonitor::reportUnreachable() {
  if (!isRunning()) return;
  const bool changed = m_reachable != false;
  m_reachable = false;
  if (changed) emit reachabilityChanged(false);
}

void ReachabilityMonitor::probe() {
  if (m_socket) return;  // the previous probe is still waiting
  m_socket = new QTcpSocket(this);
  connect(m_socket, &QTcpSocket::connected, this, [this] { finishProbe(true); });
  connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { finishProbe(false); });
  // The timeout is never longer than the interval. With a 2000 ms interval a probe gives up after
  // 2000 ms; with 60000 ms it gives up after 5000 ms.
  m_probeTimeout->start(qMin(m_timer->interval(), 5000));
  m_socket->connectToHost(m_host, m_port);
}

void ReachabilityMonitor::finishProbe(bool reachable) {
  m_probeTimeout->stop();
  dropProbeSocket();
  // An absent answer always counts as a change, so the first probe reports either way.
  const bool changed = !m_reachable || *m_reachable != reachable;
  m_reachable = reachable;
  if (changed) emit reachabilityChanged(reachable);
}

}  // namespace halvery
