#pragma once
// The TCP socket control over QTcpSocket, with the members, state numbers and events the link
// layer and the terminal test. Events arrive on the GUI thread while events are pumped; Error
// is delivered from the event loop, never from inside the socket's own call.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

namespace zerl {

enum WinsockState : int {
  sckClosed = 0,
  sckOpen = 1,
  sckListening = 2,
  sckConnectionPending = 3,
  sckResolvingHost = 4,
  sckHostResolved = 5,
  sckConnecting = 6,
  sckConnected = 7,
  sckClosing = 8, // the peer closed the connection; Close() brings the state back to 0
  sckError = 9,   // a failure was reported by Error; Close() brings the state back to 0
};

enum WinsockErrorNumber : int {
  sckInvalidOp = 40020,    // not valid in the current state
  sckBadState = 40006,     // send without a connection
  sckConnectionRefused = 10061,
  sckTimedOut = 10060,
  sckConnectionReset = 10054,
  sckHostNotFound = 11001,
  sckNetworkError = 10050,
  sckOtherError = 10000,
};

class Winsock : public QObject {
  Q_OBJECT
public:
  explicit Winsock(QObject *parent = nullptr);
  ~Winsock() override;

  int Protocol() const { return 0; }
  void setProtocol(int) {} // TCP only
  QString RemoteHost() const { return m_remoteHost; }
  void setRemoteHost(const QString &host) { m_remoteHost = host; }
  qint32 RemotePort() const { return m_remotePort; }
  void setRemotePort(qint32 port) { m_remotePort = port; }
  // Before connecting: the port to bind (0 lets the system choose); after: the one in use.
  qint32 LocalPort() const;
  void setLocalPort(qint32 port) { m_localPort = port; }
  int State() const;

  bool Connect();
  bool SendData(const QByteArray &bytes);
  // What has arrived, removed from the socket: everything, or at most maxBytes when that is
  // positive (the rest stays in the system's buffer and raises DataArrival again).
  QByteArray GetData(qint64 maxBytes = -1);
  void Close();

  int ErrorNumber() const { return m_errNo; }
  QString ErrorDescription() const { return m_errText; }

signals:
  void DataArrival(qint64 bytesTotal);
  void Error(int number, const QString &description);
  void SendComplete();

private:
  void onError(QAbstractSocket::SocketError e);
  void fail(int number, const QString &text);

  QTcpSocket m_socket;
  QString m_remoteHost;
  qint32 m_remotePort = 0;
  qint32 m_localPort = 0;
  bool m_failed = false;     // Error was raised and Close() has not run since
  bool m_peerClosed = false; // the peer ended the connection
  int m_errNo = 0;
  QString m_errText;
};

} // namespace zerl
