#include "platform/Winsock.h"
#include "platform/QuitRequest.h"

#include <QHostAddress>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>

namespace zerl {

Winsock::Winsock(QObject *parent) : QObject(parent) {
  // Nagle would hold a short frame back while an earlier one is unacknowledged.
  m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  connect(&m_socket, &QTcpSocket::connected, this,
          [this] { m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); });
  connect(&m_socket, &QTcpSocket::readyRead, this,
          [this] { emit DataArrival(m_socket.bytesAvailable()); });
  connect(&m_socket, &QTcpSocket::bytesWritten, this, [this](qint64) {
    if (m_socket.bytesToWrite() == 0) emit SendComplete();
  });
  connect(&m_socket, &QTcpSocket::disconnected, this, [this] { m_peerClosed = true; });
  connect(&m_socket, &QTcpSocket::errorOccurred, this, &Winsock::onError);
}

Winsock::~Winsock() { m_socket.abort(); }

void Winsock::fail(int number, const QString &text) {
  m_errNo = number;
  m_errText = text;
}

qint32 Winsock::LocalPort() const {
  if (m_socket.state() == QAbstractSocket::ConnectedState) return m_socket.localPort();
  return m_localPort;
}

int Winsock::State() const {
  if (m_failed) return sckError;
  switch (m_socket.state()) {
  case QAbstractSocket::HostLookupState:
    return sckResolvingHost;
  case QAbstractSocket::ConnectingState:
    return sckConnecting;
  case QAbstractSocket::ConnectedState:
    return sckConnected;
  case QAbstractSocket::ClosingState:
    return sckClosing;
  case QAbstractSocket::BoundState:
    return sckOpen;
  case QAbstractSocket::ListeningState:
    return sckListening;
  case QAbstractSocket::UnconnectedState:
  default:
    return m_peerClosed ? sckClosing : sckClosed;
  }
}

bool Winsock::Connect() {
  // The program is ending: no new connection.
  if (QuitRequested()) return false;
  if (State() != sckClosed) {
    fail(sckInvalidOp, QStringLiteral("Invalid operation at current state"));
    return false;
  }
  m_failed = false;
  m_peerClosed = false;
  if (m_localPort != 0 && !m_socket.bind(QHostAddress::AnyIPv4, quint16(m_localPort))) {
    fail(sckInvalidOp, m_socket.errorString());
    return false;
  }
  if (m_remotePort < 1 || m_remotePort > 65535) {
    // Reported like any failed connect, from the event loop.
    m_failed = true;
    fail(sckInvalidOp, QStringLiteral("Invalid remote port"));
    QPointer<Winsock> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) emit self->Error(self->m_errNo, self->m_errText); },
        Qt::QueuedConnection);
    return true;
  }
  // Unbuffered: a send goes to the system at once instead of through a write queue that the
  // event loop drains later, and arriving data is read only when asked for.
  m_socket.connectToHost(m_remoteHost, quint16(m_remotePort),
                         QIODevice::ReadWrite | QIODevice::Unbuffered);
  return true;
}

bool Winsock::SendData(const QByteArray &bytes) {
  // The program is ending: nothing new leaves.
  if (QuitRequested()) return false;
  if (m_socket.state() != QAbstractSocket::ConnectedState || m_failed) {
    fail(sckBadState, QStringLiteral("Wrong protocol or connection state for the requested "
                                     "transaction or request"));
    return false;
  }
  if (m_socket.write(bytes) != bytes.size()) {
    fail(sckNetworkError, m_socket.errorString());
    return false;
  }
  // Hand the bytes to the system now, so they leave even if the caller does not pump.
  m_socket.flush();
  static const QMetaMethod sendComplete = QMetaMethod::fromSignal(&Winsock::SendComplete);
  if (m_socket.bytesToWrite() == 0 && isSignalConnected(sendComplete)) {
    // All handed over at once: say so from the event loop, as for a queued send.
    QPointer<Winsock> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) emit self->SendComplete(); }, Qt::QueuedConnection);
  }
  return true;
}

QByteArray Winsock::GetData(qint64 maxBytes) {
  QByteArray out;
  char buf[16384];
  for (;;) {
    qint64 want = qint64(sizeof buf);
    if (maxBytes > 0) want = qMin(want, maxBytes - out.size());
    if (want <= 0) break;
    const qint64 n = m_socket.read(buf, want);
    if (n > 0) out.append(buf, int(n));
    if (n < want) break;
  }
  return out;
}

void Winsock::Close() {
  m_socket.abort();
  m_failed = false;
  m_peerClosed = false;
}

void Winsock::onError(QAbstractSocket::SocketError e) {
  if (e == QAbstractSocket::RemoteHostClosedError) {
    // An orderly close by the peer is no failure: the state shows it.
    m_peerClosed = true;
    return;
  }
  int number = sckOtherError;
  switch (e) {
  case QAbstractSocket::ConnectionRefusedError:
    number = sckConnectionRefused;
    break;
  case QAbstractSocket::SocketTimeoutError:
    number = sckTimedOut;
    break;
  case QAbstractSocket::HostNotFoundError:
    number = sckHostNotFound;
    break;
  case QAbstractSocket::NetworkError:
    number = sckConnectionReset;
    break;
  default:
    break;
  }
  m_failed = true;
  fail(number, m_socket.errorString());
  // Deliver from the event loop: the handler closes this socket and pumps events, which must
  // not happen inside the socket's own signal.
  QPointer<Winsock> self(this);
  const QString text = m_errText;
  QMetaObject::invokeMethod(
      this, [self, number, text] { if (self && self->m_failed) emit self->Error(number, text); },
      Qt::QueuedConnection);
}

} // namespace zerl
