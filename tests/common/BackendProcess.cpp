/*
 * Runs the backend executable as a child process for tests. A temporary folder holds its database
 * and data directory. An optional seed run fills the database before the first start. start()
 * reads the child's first output line to learn its base URL. stop() ends the child and clears the
 * URL but keeps the folder, so a later start() reuses the database and skips seeding.
 */
#include "BackendProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

BackendProcess::BackendProcess() : BackendProcess(Options{}) {}

BackendProcess::BackendProcess(Options options)
    : m_options(options), m_dir(std::make_unique<QTemporaryDir>()) {}

BackendProcess::~BackendProcess() {
  stop();
}

// The path is compiled in through HALVERY_BACKEND_PATH; without it the result is empty, and
// start() reports that.
QString BackendProcess::executablePath() {
#ifdef HALVERY_BACKEND_PATH
  return QStringLiteral(HALVERY_BACKEND_PATH);
#else
  return QString();
#endif
}

// Binds to port 0 on loopback so the kernel picks a port, reads it back with getsockname, then
// closes the socket. The result is 0 if either call fails.
quint16 BackendProcess::freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  quint16 port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

QString BackendProcess::databasePath() const {
  return m_dir->filePath(QStringLiteral("backend.db"));
}

// Merged channels put both outputs of the seed run into m_error on failure. After a timeout the
// child is killed and waited for up to one second.
bool BackendProcess::runSeed(int timeoutMs) {
  QProcess seed;
  seed.setProcessChannelMode(QProcess::MergedChannels);
  seed.start(executablePath(),
             {QStringLiteral("--db"), databasePath(), QStringLiteral("--seed"), QStringLiteral("demo")});
  if (!seed.waitForFinished(timeoutMs) || seed.exitStatus() != QProcess::NormalExit || seed.exitCode() != 0) {
    m_error = QStringLiteral("seeding failed: ") + QString::fromUtf8(seed.readAll());
    seed.kill();
    seed.waitForFinished(1000);
    return false;
  }
  return true;
}

// A second call while a process exists starts nothing and reports only whether that process gave
// its address.
bool BackendProcess::start(int timeoutMs) {
  if (m_process) return !m_baseUrl.isEmpty();
  if (executablePath().isEmpty()) {
    m_error = QStringLiteral("HALVERY_BACKEND_PATH was not defined at build time");
    return false;
  }
  if (!m_dir->isValid()) {
    m_error = QStringLiteral("no temporary folder");
    return false;
  }
  // One deadline covers starting the process and waiting for its first line; the seed run, by
  // contrast, gets the full timeoutMs on its own.
  QDeadlineTimer deadline(timeoutMs);
  // Started again after stop(), it keeps its database.
  if (m_options.seedDemo && !QFile::exists(databasePath()) && !runSeed(timeoutMs)) return false;

  QStringList args{QStringLiteral("--db"),   databasePath(),
                   QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("--port"), QString::number(m_options.port),
                   QStringLiteral("--data"), m_dir->filePath(QStringLiteral("data"))};
  if (m_options.dev) args << QStringLiteral("--dev");
  m_process = std::make_unique<QProcess>();
  // The server's request log goes to the test's own error output.
  m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A test that crashes must not leave its server behind: an orphan would keep
  // the test's output open and hold up the whole run.
  m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  m_process->start(executablePath(), args);
  if (!m_process->waitForStarted(static_cast<int>(deadline.remainingTime()))) {
    m_error = QStringLiteral("could not start ") + executablePath();
    m_process.reset();
    return false;
  }
  QByteArray line;
  // Waits for a complete line, stopping early if the child exits. The wait is clamped to at least
  // 1 ms, so an expired or unbounded deadline never passes zero or -1 (no timeout) to
  // waitForReadyRead.
  while (!m_process->canReadLine()) {
    if (deadline.hasExpired() || m_process->state() != QProcess::Running) break;
    m_process->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
  }
  if (m_process->canReadLine()) line = m_process->readLine().trimmed();
  const QByteArray prefix("listening on ");
  if (!line.startsWith(prefix)) {
    m_error = QStringLiteral("the backend did not report its address: ") + QString::fromUtf8(line);
    stop();
    return false;
  }
  // Whatever follows "listening on " is taken as the base URL.
  m_baseUrl = QString::fromUtf8(line.mid(prefix.size()));
  return true;
}

bool BackendProcess::isRunning() const {
  return m_process && m_process->state() == QProcess::Running;
}

// terminate() gives the server 10 seconds to exit; after that kill() is sent and waited for up to
// 5 more.
void BackendProcess::stop() {
  if (!m_process) return;
  if (m_process->state() != QProcess::NotRunning) {
    m_process->terminate();
    if (!m_process->waitForFinished(10000)) {
      m_process->kill();
      m_process->waitForFinished(5000);
    }
  }
  m_process.reset();
  m_baseUrl.clear();
}
