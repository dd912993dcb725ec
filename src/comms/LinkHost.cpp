#include "comms/LinkHost.h"

#include <QCoreApplication>

#include "comms/CommsState.h"
#include "comms/ZerlRoutines.h"
#include "platform/InputFiles.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/WholeFiles.h"
#include "platform/modProcessPriority.h"

namespace zerl {

namespace {
std::unique_ptr<LinkHost> &hostSlot() {
  static std::unique_ptr<LinkHost> host;
  return host;
}
} // namespace

LinkHost &linkHost() {
  auto &h = hostSlot();
  if (!h) {
    h = std::make_unique<LinkHost>();
    // Ports and sockets go while the application still exists, not at static destruction.
    static bool hooked = false;
    if (!hooked) {
      qAddPostRoutine(resetLinkHost);
      hooked = true;
    }
  }
  return *h;
}

void resetLinkHost() { hostSlot().reset(); }

LinkHost::LinkHost() {
  m_commsTimer.setTimerType(Qt::PreciseTimer);
  m_commsTimer.setInterval(kDefaultCommsTimeoutMs);
  connect(&m_commsTimer, &QTimer::timeout, this, &LinkHost::onCommsTimerTick);
  m_priorityRestore.setSingleShot(true);
  m_priorityRestore.setInterval(kPriorityHoldMs);
  connect(&m_priorityRestore, &QTimer::timeout, this, [this] {
    SetProcessPriority(0, 0, kNormalPriorityClass);
    m_priorityRaised = false;
  });
  // The program is ending: the ports and sockets are let go at once (an exchange waiting on
  // one ends with the request anyway) and the raw log is closed with its last line whole.
  onQuitRequested(this, [this] { closeAllLinks(); });
}

void LinkHost::closeAllLinks() {
  m_commsTimer.stop();
  for (auto &port : m_serial)
    if (port && port->PortOpen()) port->setPortOpen(false);
  for (auto &sock : m_sockets)
    if (sock && sock->State() != sckClosed) sock->Close();
  // A reply cut off by the end of the program still ends its line.
  closeCommsLog(true);
}

LinkHost::~LinkHost() {
  m_commsTimer.stop();
  m_priorityRestore.stop();
  if (m_priorityRaised) SetProcessPriority(0, 0, kNormalPriorityClass);
  closeCommsLog();
}

MSComm &LinkHost::MSComm1(int index) {
  if (index < 0 || index >= kSerialCount) index = 0;
  auto &slot = m_serial[size_t(index)];
  if (!slot) {
    slot = std::make_unique<MSComm>();
    // Each member starts on its own COM number, so a member whose settings already match
    // never opens another port; member 0 has none.
    if (index > 0) slot->setCommPort(index);
    connect(slot.get(), &MSComm::OnComm, this, [this, index] { onComm(index); });
  }
  return *slot;
}

Winsock &LinkHost::Winsock1(int index) {
  if (index < 0 || index >= kSocketCount) index = 0;
  auto &slot = m_sockets[size_t(index)];
  if (!slot) {
    slot = std::make_unique<Winsock>();
    connect(slot.get(), &Winsock::DataArrival, this, [this, index] { onDataArrival(index); });
    connect(slot.get(), &Winsock::Error, this, [this, index] { onSocketError(index); });
  }
  return *slot;
}

bool LinkHost::openCommsLog(const QString &path, QString *refused) {
  closeCommsLog();
  if (WholeFilesInMemory()) {
    if (path.isEmpty()) {
      commsState().CommsLogOpen = false;
      return false;
    }
    m_memoryLog.clear();
    m_memoryLogPath = path;
  } else {
    m_log.setFileName(path);
    QString reason;
    const OutputFileOpen opened = OpenOutputFile(m_log, path, false, false, &reason);
    if (opened != OutputFileOpen::Ok) {
      if (refused && opened == OutputFileOpen::NotRegular) *refused = reason;
      commsState().CommsLogOpen = false;
      return false;
    }
  }
  commsState().CommsLogOpen = true;
  commsState().CommsLogPath = path;
  return true;
}

void LinkHost::closeCommsLog(bool endLine) {
  if (m_log.isOpen()) {
    if (endLine && m_logLineOpen) m_log.write("\r\n");
    m_log.close();
  }
  if (!m_memoryLogPath.isEmpty()) {
    if (endLine && m_logLineOpen) m_memoryLog += "\r\n";
    ReplaceWholeFile(m_memoryLogPath, m_memoryLog);
    m_memoryLogPath.clear();
    m_memoryLog.clear();
  }
  m_logLineOpen = false;
  commsState().CommsLogOpen = false;
}

void LinkHost::writeCommsLog(const QByteArray &bytes) {
  if (!commsState().CommsLogOpen || bytes.isEmpty()) return;
  if (!m_memoryLogPath.isEmpty()) {
    m_memoryLog += bytes;
  } else {
    if (!m_log.isOpen()) return;
    m_log.write(bytes);
    m_log.flush();
  }
  m_logLineOpen = bytes.back() != '\n';
}

QByteArray LinkHost::takeEcho(int comPort, const QByteArray &frame, const QByteArray &pending) {
  m_echoRest.clear();
  m_echoPort = comPort;
  int n = 0;
  while (n < pending.size() && n < frame.size() && pending[n] == frame[n]) ++n;
  if (n == pending.size() && n < frame.size()) {
    m_echoRest = frame.mid(n); // the echo is still arriving
    return passEcho(pending, n);
  }
  if (n < frame.size()) return pending; // no echo of ours: all of it is the reply
  return passEcho(pending, n);
}

QByteArray LinkHost::passEcho(const QByteArray &bytes, qsizetype echo) {
  writeCommsLog(bytes.left(echo));
  return bytes.mid(echo);
}

void LinkHost::feed(const QByteArray &bytes) {
  const bool outer = !m_feeding;
  m_feeding = true;
  for (char c : bytes) ProcessRxChar(QChar::fromLatin1(c));
  if (!outer) return;
  m_feeding = false;
  if (m_restartPending && m_commsTimer.isActive()) m_commsTimer.start();
  m_restartPending = false;
}

void LinkHost::restartCommsTimer() {
  if (m_feeding) {
    m_restartPending = true;
    return;
  }
  if (m_commsTimer.isActive()) m_commsTimer.start();
}

void LinkHost::beginExchangePriority() {
  m_priorityRestore.stop();
  if (!m_priorityRaised) {
    SetProcessPriority(0, 0, kAboveNormalPriorityClass);
    m_priorityRaised = true;
  }
}

void LinkHost::endExchangePriority() { m_priorityRestore.start(); }

void LinkHost::onComm(int index) {
  MSComm &port = MSComm1(index);
  CommsState &s = commsState();
  switch (port.CommEvent()) {
  case comEvReceive: {
    QByteArray bytes = port.Input();
    if (!m_echoRest.isEmpty() && index == m_echoPort) {
      int n = 0;
      while (n < bytes.size() && n < m_echoRest.size() && bytes[n] == m_echoRest[n]) ++n;
      m_echoRest = n < bytes.size() ? QByteArray() : m_echoRest.mid(n);
      bytes = passEcho(bytes, n);
    }
    feed(bytes);
    break;
  }
  default:
    if (const qint32 code = CommsErrorOfCommEvent(port.CommEvent())) s.CommsError = code;
    break;
  }
}

qint32 CommsErrorOfCommEvent(int commEvent) {
  switch (commEvent) {
  case comEventBreak:
  case comEventFrame:
  case comEventOverrun:
  case comEventRxOver:
  case comEventTxFull:
    return CommsGeneralError;
  case comEventRxParity:
    return CommsParityError;
  case comEventDCB:
    return CommsPortError;
  default:
    return CommsOk;
  }
}

void LinkHost::onDataArrival(int index) { feed(Winsock1(index).GetData()); }

void LinkHost::onSocketError(int index) {
  Winsock &sock = Winsock1(index);
  commsState().StatTcpErrors++;
  sock.Close();
  // Close takes effect at once; the wait is bounded all the same.
  for (int i = 0; i < 50 && sock.State() != sckClosed; ++i) {
    SleepMs(20);
    PumpEvents();
  }
}

void LinkHost::onCommsTimerTick() {
  CommsState &s = commsState();
  s.CommsError = CommsTimeout;
  s.RxComplete = true;
}

} // namespace zerl
