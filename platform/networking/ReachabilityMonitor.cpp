#include "platform/networking/ReachabilityMonitor.h"

#include <QTcpSocket>
#include <QTimer>

namespace halvery {

ReachabilityMonitor::ReachabilityMonitor(const QString& host, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), probeTimeout_(new QTimer(this)) {
  const qsizetype colon = host.lastIndexOf(u':');
  bool ok = false;
  const uint port = colon > 0 ? host.mid(colon + 1).toUInt(&ok) : 0;
  if (ok && port > 0 && port <= 65535) {
    host_ = host.left(colon);
    port_ = quint16(port);
  } else {
    host_ = host;
  }
  timer_->setInterval(5000);
  connect(timer_, &QTimer::timeout, this, &ReachabilityMonitor::probe);
  probeTimeout_->setSingleShot(true);
  connect(probeTimeout_, &QTimer::timeout, this, [this] { finishProbe(false); });
}

ReachabilityMonitor::~ReachabilityMonitor() = default;

void ReachabilityMonitor::setInterval(int milliseconds) {
  timer_->setInterval(qMax(1, milliseconds));
}

int ReachabilityMonitor::interval() const {
  return timer_->interval();
}

void ReachabilityMonitor::startNotifier() {
  if (timer_->isActive()) return;
  timer_->start();
  probe();
}

void ReachabilityMonitor::stopNotifier() {
  timer_->stop();
  probeTimeout_->stop();
  dropProbeSocket();
}

void ReachabilityMonitor::dropProbeSocket() {
  if (!socket_) return;
  socket_->disconnect(this);
  socket_->abort();
  socket_->deleteLater();
  socket_ = nullptr;
}

bool ReachabilityMonitor::isRunning() const {
  return timer_->isActive();
}

void ReachabilityMonitor::reportUnreachable() {
  if (!isRunning()) return;
  const bool changed = reachable_ != false;
  reachable_ = false;
  if (changed) emit reachabilityChanged(false);
}

void ReachabilityMonitor::probe() {
  if (socket_) return;  // the previous probe is still waiting
  socket_ = new QTcpSocket(this);
  connect(socket_, &QTcpSocket::connected, this, [this] { finishProbe(true); });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this] { finishProbe(false); });
  probeTimeout_->start(qMin(timer_->interval(), 5000));
  socket_->connectToHost(host_, port_);
}

void ReachabilityMonitor::finishProbe(bool reachable) {
  probeTimeout_->stop();
  dropProbeSocket();
  const bool changed = !reachable_ || *reachable_ != reachable;
  reachable_ = reachable;
  if (changed) emit reachabilityChanged(reachable);
}

}  // namespace halvery
