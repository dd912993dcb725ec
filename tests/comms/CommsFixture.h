#pragma once
// A clean link layer per test, with scripted dialogs, memory echo boxes and a small scripted
// TCP peer on 127.0.0.1 served from the test's own event loop.
#include "common/AppState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/ComMap.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <gtest/gtest.h>

namespace zerl::test {

inline QByteArray withCheck(const QByteArray &text) {
  quint8 x = 0;
  for (char c : text) x ^= quint8(c);
  return text + char(x);
}
// A framed reply: text, ETX, check byte.
inline QByteArray replyFrame(const QByteArray &text) { return withCheck(text + '\x03'); }

// Whether this process may take the above-normal class (nice -5): asked of a child process, so
// the answer comes from the system, not from the code under test.
inline bool mayRunAboveNormal() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(::setpriority(PRIO_PROCESS, 0, -5) == 0 ? 0 : 1);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Answers each complete request frame (EOT .. ENQ/ETX + check byte) with the next planned
// reply; an empty plan entry stays silent. Every frame and connection is recorded.
class ScriptedTcpPeer : public QObject {
public:
  ScriptedTcpPeer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *s = server.nextPendingConnection()) {
        ++connections;
        current = s;
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
      }
    });
  }
  quint16 port() const { return server.serverPort(); }
  void onData(QTcpSocket *s) {
    buffer += s->readAll();
    for (;;) {
      const int start = int(buffer.indexOf('\x04'));
      if (start < 0) return;
      int end = -1;
      for (int i = start + 1; i < buffer.size(); ++i)
        if (buffer[i] == '\x05' || buffer[i] == '\x03') {
          end = i;
          break;
        }
      if (end < 0 || end + 1 >= buffer.size()) return;
      frames.push_back(buffer.mid(start, end + 2 - start));
      buffer.remove(0, end + 2);
      QByteArray reply;
      if (!plan.empty()) {
        reply = plan.front();
        plan.pop_front();
      }
      if (!reply.isEmpty()) {
        s->write(reply);
        s->flush();
      }
    }
  }
  QTcpServer server;
  QTcpSocket *current = nullptr;
  QByteArray buffer;
  std::deque<QByteArray> plan;
  QList<QByteArray> frames;
  int connections = 0;
};

// The far end of a pseudo-terminal whose near end the program opens as a COM port. Every
// chunk received is handed to `onBytes`, which may answer with write().
class PtyPeer : public QObject {
public:
  PtyPeer() {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    // Keeping the near end open as well stops the far end from seeing a hang-up whenever the
    // program closes the port.
    keepSlave = slave;
    path = QString::fromLocal8Bit(name);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
      char buf[1024];
      for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        const QByteArray chunk(buf, int(n));
        received += chunk;
        if (onBytes) onBytes(chunk);
      }
    });
  }
  ~PtyPeer() override {
    notifier.reset();
    if (master >= 0) ::close(master);
    if (keepSlave >= 0) ::close(keepSlave);
  }
  void write(const QByteArray &bytes) {
    if (::write(master, bytes.constData(), size_t(bytes.size())) < 0) {
    }
  }
  int master = -1;
  int keepSlave = -1;
  QString path;
  QByteArray received;
  std::function<void(const QByteArray &)> onBytes;
  std::unique_ptr<QSocketNotifier> notifier;
};

class CommsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
    resetCommsState();
    resetLinkHost();
    commsState().ShowErrorPauseMs = 0;
    commsState().CommsTimeoutMs = 300;
    commsState().TcpConnectTimeoutMs = 1000;
    linkHost().setEchoBoxes(&echo);
  }
  void TearDown() override { resetLinkHost(); }

  // Device `index` on COM `com`, mapped to a pseudo-terminal.
  void serialDevice(int index, int com, const QString &path, qint16 busId = 1) {
    SetComPortDevicePath(com, path);
    DeviceConfig &d = Devices()[index];
    d.UseTcp = false;
    d.ComPort = qint16(com);
    d.BusId = busId;
  }

  // Device `index` on TCP at 127.0.0.1:port with the given bus ID.
  void tcpDevice(int index, quint16 port, qint16 busId = 1) {
    DeviceConfig &d = Devices()[index];
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = port;
    d.BusId = busId;
  }

  TempConfig config;
  ScriptedDialogs dialogs;
  MemoryEchoBoxes echo;
};

} // namespace zerl::test
