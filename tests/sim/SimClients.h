#pragma once
// Raw clients of the simulated instrument: a socket and a plain descriptor on the pty slave.
#include "Simulator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTcpSocket>
#include <memory>

namespace simtest {

inline QByteArray bytes(std::initializer_list<int> list) {
  QByteArray b;
  for (int v : list) b.append(static_cast<char>(v));
  return b;
}

struct Received {
  QByteArray data;
  int reads = 0;        // separate arrivals
  bool closed = false;  // the peer closed the connection
  qint64 firstMs = -1;  // when the first byte came, from the start of the read
  qint64 lastMs = -1;   // when the last byte came
};

class RawClient {
public:
  virtual ~RawClient() = default;
  virtual bool send(const QByteArray &b) = 0;
  // Collects until nothing more arrives for idleMs (after at least one byte or not), or maxMs.
  virtual Received collect(int idleMs = 250, int maxMs = 3000) = 0;
  virtual bool isTcp() const = 0;
};

class TcpClient : public RawClient {
public:
  explicit TcpClient(quint16 port) { m_sock.connectToHost(QStringLiteral("127.0.0.1"), port); }
  bool connected() { return m_sock.waitForConnected(3000); }
  QTcpSocket &socket() { return m_sock; }
  bool send(const QByteArray &b) override {
    if (m_sock.state() != QAbstractSocket::ConnectedState && !connected()) return false;
    m_sock.write(b);
    return m_sock.waitForBytesWritten(3000);
  }
  Received collect(int idleMs = 250, int maxMs = 3000) override {
    Received r;
    QElapsedTimer t;
    t.start();
    qint64 last = 0;
    for (;;) {
      if (m_sock.bytesAvailable() == 0) {
        const qint64 left = std::min<qint64>(maxMs - t.elapsed(), idleMs - (t.elapsed() - last));
        if (left <= 0) break;
        if (!m_sock.waitForReadyRead(int(left))) {
          if (m_sock.state() != QAbstractSocket::ConnectedState) {
            r.closed = true;
            break;
          }
          continue;
        }
      }
      const QByteArray got = m_sock.readAll();
      if (got.isEmpty()) continue;
      if (r.firstMs < 0) r.firstMs = t.elapsed();
      r.data += got;
      ++r.reads;
      last = r.lastMs = t.elapsed();
    }
    if (m_sock.state() != QAbstractSocket::ConnectedState) r.closed = true;
    return r;
  }
  bool isTcp() const override { return true; }

private:
  QTcpSocket m_sock;
};

class PtyClient : public RawClient {
public:
  explicit PtyClient(const QString &path, int baud = 9600, char parity = 'N', int dataBits = 8);
  ~PtyClient() override;
  bool ok() const { return m_fd >= 0; }
  bool send(const QByteArray &b) override;
  Received collect(int idleMs = 250, int maxMs = 3000) override;
  bool isTcp() const override { return false; }
  void close();

private:
  int m_fd = -1;
};

} // namespace simtest
