#pragma once
// The simulated instrument bus: instruments behind loopback TCP and pseudo-terminal transports,
// served on a thread of its own so that it keeps answering while the caller's thread sleeps.
#include "Instrument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace zerlsim {

// Line settings in force on a pseudo-terminal, as the program set them. The Linux pty driver
// keeps the baud rate and stop bits but forces 8 data bits without parity.
struct LineSettings {
  bool known = false; // false on TCP
  int baud = 0;
  char parity = 'N'; // N, E or O
  int dataBits = 8;
  int stopBits = 1;
  int bitsPerChar() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
  QString text() const; // "9600,N,8,1", or "" when unknown
};

// One request frame as received.
struct FrameRecord {
  qint64 timeMs = 0;   // since the simulator started
  QString transport;   // "tcp:PORT" or "pty:/dev/pts/N"
  QByteArray bytes;    // EOT through check byte
  QByteArray address;  // two characters
  QByteArray command;  // text including its ENQ or ETX
  bool checkOk = false;
  LineSettings line;
};

enum class FaultKind {
  Silence,           // no reply at all
  Nak,               // NAK instead of the reply (count N: NAK N times, then good)
  WrongCheck,        // text reply with a wrong check byte
  NoCheck,           // text reply with ETX but no check byte
  NoEtx,             // text reply without ETX and check byte
  LeadingNuls,       // `value` NULs (default 1) before the reply
  CharDelay,         // each reply byte written on its own, `value` ms apart
  LateReply,         // the reply only after `value` ms
  Garbage,           // `data` (default "#?!") after the reply
  EchoRequest,       // the request frame echoed before the reply (two-wire adapter)
  SplitReply,        // the reply in `value` (default 3) separate writes, 20 ms apart
  CloseAfterRequest, // TCP: close the connection instead of replying (pty: no reply)
  CloseMidReply,     // the first half of the reply, then close (pty: the half only)
  Stream,            // instead of the reply, `data` (default "0123456789") again and again,
                     // `value` ms apart (0: as fast as the link takes it), until the faults are
                     // cleared or the link closes: a line that never stops sending
};

struct Fault {
  Fault(FaultKind k = FaultKind::Silence, int n = 1, QByteArray cmd = {}, int id = -1, int v = 0,
        QByteArray d = {})
      : kind(k), count(n), command(std::move(cmd)), busId(id), value(v), data(std::move(d)) {}
  FaultKind kind = FaultKind::Silence;
  int count = 1;       // exchanges it applies to; 0 or less: every match until cleared
  QByteArray command;  // applies to commands beginning with this text; empty: any
  int busId = -1;      // -1: any instrument
  int value = 0;       // kind-specific number (see FaultKind)
  QByteArray data;     // kind-specific bytes
};

bool parseFaultKind(const QString &name, FaultKind *kind);
QString faultKindName(FaultKind kind);

class Engine;

class Simulator {
public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  // Instruments (bus IDs must differ in their last two digits).
  void addInstrument(const Instrument &inst);
  bool addInstrumentFile(const QString &path, int busId = -1, QString *error = nullptr);
  // Runs `fn` on the instrument with this bus ID under the simulator's lock (so `fn` must not call
  // back into the simulator); false when absent.
  bool withInstrument(int busId, const std::function<void(Instrument &)> &fn);
  QList<int> busIds() const;
  QByteArray storeEntry(int busId, const QByteArray &head);
  void setStoreEntry(int busId, const QByteArray &head, const QByteArray &text);
  QList<QByteArray> otherSettings(int busId);

  // Transports, on 127.0.0.1 only. listenTcp(0) picks a free port; 0 returned on failure.
  quint16 listenTcp(quint16 port = 0);
  QString openPty(); // slave path, "" on failure
  QList<quint16> tcpPorts() const;
  QStringList ptyPaths() const;
  LineSettings lineSettings(const QString &ptyPath = QString()) const; // first pty when empty
  // A pty line takes its wire time at the line's baud both ways: a request is answered once it
  // has crossed the line, and the reply's characters follow one character time apart. Linux pseudo-terminals always report
  // 8 data bits and no parity, so the bits per character can be given (0: from the line).
  void setThrottle(bool on, int bitsPerChar = 0);
  // Drops what was sent to a pty but not yet read (a closed real port would have lost it).
  void discardUnread(const QString &ptyPath = QString());

  // Faults and transport behaviour.
  void injectFault(const Fault &f);
  void clearFaults();
  int pendingFaults() const;
  void setRefuseConnections(bool on); // stop listening: connects are refused
  void setMute(bool on);              // accept and record, never answer
  void dropConnections();             // close every open TCP connection
  int tcpConnections() const;         // open TCP connections
  int tcpConnectionsAccepted() const; // connections accepted since the start
  qint64 clockMs() const;             // the clock of the frame record's times

  // Raw text (terminal use): unsolicited bytes to every link, and echo of received bytes.
  void sendRaw(const QByteArray &bytes);
  void setEcho(bool on);
  // Flash loader: "<" at 115200 baud, then CR at 19200 baud answers the banner; frames go unanswered.
  void setLoaderMode(bool on);
  static QByteArray loaderBanner();

  // Flood: unsolicited text to every link, `rate` bytes per second (0: as fast as each link
  // takes it), until switched off. Without `data` the text is numbered lines (floodText), so a
  // receiver can check that it got every byte in order.
  void setFlood(bool on, qint64 rate = 0, const QByteArray &data = {});
  qint64 floodSent() const; // bytes of flood text written, over every link
  // The numbered flood lines, as one endless text: `n` bytes from byte `offset`.
  static QByteArray floodText(qint64 offset, qint64 n);

  // What was received.
  QList<FrameRecord> frames() const;
  QByteArray received() const; // every byte, as received, across links
  void clearRecord();
  bool waitForFrames(int count, int timeoutMs) const;

  void stop(); // closes every transport; also done by the destructor

private:
  std::unique_ptr<Engine> m_engine;
};

} // namespace zerlsim
