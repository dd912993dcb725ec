#include "platform/MSComm.h"

#include "platform/ComMap.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/SerialPorts.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zerl {

namespace {

// Whether an open descriptor still leads to a port. A pulled USB adapter, or a pseudo-terminal
// whose far end closed, leaves a hung-up line: reads find its end (0 bytes, which tells the
// reader nothing of why), writes and line controls fail with EIO, and poll reports a hang-up.
bool lineGone(qintptr fd) {
  if (fd < 0) return false;
  pollfd p{int(fd), 0, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return true;
  termios t{};
  if (::tcgetattr(int(fd), &t) == 0) return false;
  return errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF;
}

QSerialPort::Parity parityOf(QChar p) {
  switch (p.toLower().unicode()) {
  case 'e':
    return QSerialPort::EvenParity;
  case 'o':
    return QSerialPort::OddParity;
  case 'm':
    return QSerialPort::MarkParity;
  case 's':
    return QSerialPort::SpaceParity;
  default:
    return QSerialPort::NoParity;
  }
}

} // namespace

MSComm::MSComm(QObject *parent) : QObject(parent) {
  connect(&m_port, &QSerialPort::readyRead, this, &MSComm::onReadyRead);
  connect(&m_port, &QSerialPort::errorOccurred, this, &MSComm::onError);
  m_counterPoll.setInterval(200);
  connect(&m_counterPoll, &QTimer::timeout, this, &MSComm::pollLineCounters);
}

MSComm::~MSComm() {
  m_counterPoll.stop();
  if (m_port.isOpen()) m_port.close();
}

void MSComm::fail(int number, const QString &text) {
  m_errNo = number;
  m_errText = text;
}

bool MSComm::setCommPort(int comNumber) {
  if (m_port.isOpen()) {
    fail(comPortAlreadyOpen, QStringLiteral("Port already open"));
    return false;
  }
  if (comNumber < 1 || comNumber > kMaxComPort) {
    fail(comPortInvalid, QStringLiteral("Invalid port number"));
    return false;
  }
  m_commPort = comNumber;
  return true;
}

QString MSComm::Settings() const {
  const QString stop = m_stopBits == 3 ? QStringLiteral("1.5") : QString::number(m_stopBits);
  return QStringLiteral("%1,%2,%3,%4").arg(m_baud).arg(m_parity.toLower()).arg(m_dataBits).arg(stop);
}

bool MSComm::setSettings(const QString &text) {
  const QStringList f = text.trimmed().split(QLatin1Char(','));
  bool ok = f.size() == 4;
  qint32 baud = 0;
  int data = 0, stop = 0;
  QChar parity;
  if (ok) {
    baud = f[0].trimmed().toInt(&ok);
    ok = ok && baud > 0;
  }
  if (ok) {
    const QString p = f[1].trimmed().toLower();
    ok = p.size() == 1 && QStringLiteral("neoms").contains(p[0]);
    if (ok) parity = p[0];
  }
  if (ok) {
    data = f[2].trimmed().toInt(&ok);
    ok = ok && data >= 5 && data <= 8;
  }
  if (ok) {
    const QString s = f[3].trimmed();
    stop = s == QLatin1String("1") ? 1 : s == QLatin1String("2") ? 2 : s == QLatin1String("1.5") ? 3 : 0;
    ok = stop != 0;
  }
  if (!ok) {
    fail(comInvalidPropertyValue, QStringLiteral("Invalid property value"));
    return false;
  }
  m_baud = baud;
  m_parity = parity;
  m_dataBits = data;
  m_stopBits = stop;
  if (m_port.isOpen() && !applySettings()) {
    fail(comSetCommStateFailed,
         QStringLiteral("Could not set comm state, there may be one or more invalid comm port "
                        "settings"));
    return false;
  }
  return true;
}

bool MSComm::applySettings() {
  m_quietErrors = true;
  bool ok = m_port.setBaudRate(m_baud);
  ok = m_port.setDataBits(QSerialPort::DataBits(m_dataBits)) && ok;
  ok = m_port.setParity(parityOf(m_parity)) && ok;
  ok = m_port.setStopBits(m_stopBits == 2   ? QSerialPort::TwoStop
                          : m_stopBits == 3 ? QSerialPort::OneAndHalfStop
                                            : QSerialPort::OneStop) &&
       ok;
  ok = m_port.setFlowControl(QSerialPort::NoFlowControl) && ok;
  m_port.clearError();
  m_quietErrors = false;
  // A pseudo-terminal carries 8 data bits without parity whatever is asked: the line settings
  // it refuses are no failure of the port.
  return ok || IsPseudoTerminal(m_port.handle());
}

QString MSComm::DevicePath() const { return ComPortDevicePath(m_commPort); }

bool MSComm::setPortOpen(bool open) {
  if (!open) {
    m_counterPoll.stop();
    if (m_port.isOpen()) m_port.close();
    m_port.clearError();
    m_in.clear();
    m_lost = false;
    return true;
  }
  // The program is ending: no port is opened any more.
  if (QuitRequested()) return false;
  if (m_port.isOpen()) {
    fail(comPortAlreadyOpen, QStringLiteral("Port already open"));
    return false;
  }
  m_openFailure.clear();
  QString path = DevicePath();
  // An adapter plugged in since the ports were last looked at has no number yet: it gets
  // one now, and may be the port asked for.
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    NumberNewSerialPorts();
    path = DevicePath();
  }
  if (path.isEmpty()) {
    fail(comPortInvalid, QStringLiteral("COM%1 is not mapped to a device").arg(m_commPort));
    m_openFailure = QStringLiteral("COM%1: no serial port has this number").arg(m_commPort);
    return false;
  }
  // Opened by the node the name leads to, so that the port's lock carries the node's name as
  // every serial program's does (LCK..ttyUSB0), whichever link we reached it through.
  const QString node = QFileInfo(path).canonicalFilePath();
  m_port.setPortName(node.isEmpty() ? path : node);
  m_opening = true;
  m_openError = QSerialPort::NoError;
  const bool opened = m_port.open(QIODevice::ReadWrite);
  m_opening = false;
  if (!opened) {
    if (m_openError == QSerialPort::NoError) {
      m_openError = m_port.error();
      m_openErrorText = m_port.errorString();
    }
    fail(comPortInvalid, m_openErrorText);
    m_openFailure = SerialOpenFailureText(path, m_openError, m_openErrorText);
    m_port.clearError();
    return false;
  }
  m_lost = false;
  m_in.clear();
  if (!applySettings()) {
    m_port.close();
    fail(comSetCommStateFailed,
         QStringLiteral("Could not set comm state, there may be one or more invalid comm port "
                        "settings"));
    return false;
  }
  setRTSEnable(m_rts);
  serial_icounter_struct c{};
  m_hasCounters = ::ioctl(int(m_port.handle()), TIOCGICOUNT, &c) == 0;
  if (m_hasCounters) {
    m_counters = {c.cts, c.dsr, c.rng, c.dcd, c.frame, c.overrun, c.parity, c.brk, c.buf_overrun};
    m_counterPoll.start();
  }
  m_errNo = 0;
  m_errText.clear();
  return true;
}

void MSComm::setRTSEnable(bool on) {
  m_rts = on;
  if (!m_port.isOpen()) return;
  m_quietErrors = true;
  m_port.setRequestToSend(on);
  m_port.clearError();
  m_quietErrors = false;
}

static bool pin(QSerialPort &port, bool &quiet, QSerialPort::PinoutSignal s) {
  if (!port.isOpen()) return false;
  quiet = true;
  const bool on = port.pinoutSignals() & s;
  port.clearError();
  quiet = false;
  return on;
}

bool MSComm::CTSHolding() { return pin(m_port, m_quietErrors, QSerialPort::ClearToSendSignal); }
bool MSComm::CDHolding() {
  return pin(m_port, m_quietErrors, QSerialPort::DataCarrierDetectSignal);
}
bool MSComm::DSRHolding() {
  return pin(m_port, m_quietErrors, QSerialPort::DataSetReadySignal);
}

int MSComm::InBufferCount() {
  if (!m_port.isOpen()) {
    fail(comPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    return -1;
  }
  const int waiting = int(m_in.size() + m_port.bytesAvailable());
  // With nothing waiting, the driver may have hung the line up without any error reaching us
  // yet. (Looked at only then: readers that take one character at a time ask after each.)
  if (!m_lost && waiting == 0 && lineGone(m_port.handle())) m_lost = true;
  if (m_lost) {
    fail(comPortLost, QStringLiteral("The port is no longer available"));
    return -1;
  }
  return waiting;
}

int MSComm::OutBufferCount() const {
  if (!m_port.isOpen()) return 0;
  int queued = 0;
  if (::ioctl(int(m_port.handle()), TIOCOUTQ, &queued) != 0) queued = 0;
  return int(m_port.bytesToWrite()) + queued;
}

QByteArray MSComm::Input() {
  if (!m_port.isOpen()) {
    fail(comPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    return {};
  }
  // (Only when the port holds some: an empty readAll still makes and drops a 16 KiB result, and
  // readers that take one character at a time come here for every character.)
  if (m_port.bytesAvailable() > 0) m_in += m_port.readAll();
  if (m_inputLen <= 0 || m_inputLen >= m_in.size()) {
    QByteArray all;
    all.swap(m_in);
    return all;
  }
  QByteArray part = m_in.left(m_inputLen);
  m_in.remove(0, m_inputLen);
  return part;
}

bool MSComm::Output(const QByteArray &bytes) {
  // The program is ending: nothing new leaves.
  if (QuitRequested()) return false;
  if (!m_port.isOpen()) {
    fail(comPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    return false;
  }
  if (m_lost) {
    fail(comPortLost, QStringLiteral("The port is no longer available"));
    return false;
  }
  // Straight to the driver while nothing is queued before us: the bytes leave now, and the
  // port's write notifier is never woken for them.
  qsizetype done = 0;
  if (m_port.bytesToWrite() == 0) {
    const int fd = int(m_port.handle());
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
      if (n > 0) {
        done += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno != EAGAIN) {
        fail(comWriteError, QString::fromLocal8Bit(strerror(errno)));
        return false;
      } else {
        break; // the driver is full: the rest is queued below
      }
    }
  }
  if (done == bytes.size()) return true;
  const QByteArray rest = bytes.mid(done);
  if (m_port.write(rest) != rest.size()) {
    fail(comWriteError, m_port.errorString());
    m_port.clearError();
    return false;
  }
  // Hand the rest to the driver within the time the bytes take on the line, plus a margin.
  QElapsedTimer t;
  t.start();
  const qint64 limitMs = 100 + qint64(rest.size()) * 11000 / qMax(1, m_baud);
  while (m_port.bytesToWrite() > 0) {
    m_port.flush();
    if (m_port.bytesToWrite() == 0 || t.elapsed() > limitMs || QuitRequested()) break;
    SleepMs(1);
  }
  m_port.clearError();
  return true;
}

QByteArray MSComm::DiscardInput() {
  QByteArray dropped;
  dropped.swap(m_in);
  if (!m_port.isOpen()) return dropped;
  if (m_port.bytesAvailable() > 0) dropped += m_port.readAll();
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(int(m_port.handle()), buf, sizeof buf);
    if (n <= 0) break;
    dropped.append(buf, int(n));
  }
  return dropped;
}

void MSComm::deliverForTest(const QByteArray &bytes) {
  if (!m_port.isOpen() || bytes.isEmpty()) return;
  m_in += bytes;
  raise(comEvReceive);
}

void MSComm::raise(int code) {
  m_commEvent = code;
  emit OnComm();
}

void MSComm::onReadyRead() {
  pollLineCounters();
  if (!m_port.isOpen()) return;
  m_in += m_port.readAll();
  if (!m_in.isEmpty()) raise(comEvReceive);
}

void MSComm::onError(QSerialPort::SerialPortError e) {
  if (e == QSerialPort::NoError || m_quietErrors) return;
  if (m_opening) {
    // Kept for the failed open to name; the first error is the one that stopped it.
    if (m_openError == QSerialPort::NoError) {
      m_openError = e;
      m_openErrorText = m_port.errorString();
    }
    return;
  }
  // A pulled adapter: the port stops reading on a resource error, so that one always counts.
  // A hung-up line often shows only as a read that found its end, which the port reports as a
  // plain read error (the cause it names is a stale errno); that counts when the line is gone.
  const bool gone = e == QSerialPort::ResourceError ||
                    (e == QSerialPort::ReadError && lineGone(m_port.handle()));
  if (gone && m_port.isOpen() && !m_lost) {
    m_lost = true;
    m_port.clearError();
    raise(comEventDCB);
    return;
  }
  // A read that found nothing (the input was taken directly) or a refused line control is
  // no event of the line.
  m_port.clearError();
}

void MSComm::pollLineCounters() {
  if (!m_hasCounters || !m_port.isOpen()) return;
  serial_icounter_struct c{};
  if (::ioctl(int(m_port.handle()), TIOCGICOUNT, &c) != 0) return;
  const Counters now{c.cts, c.dsr, c.rng, c.dcd, c.frame, c.overrun, c.parity, c.brk, c.buf_overrun};
  const Counters was = m_counters;
  m_counters = now;
  if (now.brk != was.brk) raise(comEventBreak);
  if (now.frame != was.frame) raise(comEventFrame);
  if (now.overrun != was.overrun) raise(comEventOverrun);
  if (now.bufOverrun != was.bufOverrun) raise(comEventRxOver);
  if (now.parity != was.parity) raise(comEventRxParity);
  if (now.cts != was.cts) raise(comEvCTS);
  if (now.dsr != was.dsr) raise(comEvDSR);
  if (now.dcd != was.dcd) raise(comEvCD);
  if (now.rng != was.rng) raise(comEvRing);
}

} // namespace zerl
