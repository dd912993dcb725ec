#pragma once
// The link objects the main window hosts: the serial controls MSComm1(0..16, index = COM
// number), the sockets Winsock1(0..32, index = device index), the reply timer CommsTimer, the
// raw comms log and the echo into the sent/received boxes. Their receive events feed
// ProcessRxChar. It needs no window: the main window only plugs its boxes into the echo seam.
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>

#include "platform/MSComm.h"
#include "platform/Winsock.h"

namespace zerl {

// The sent-text box txtTx and the received-text box txtRx, as the exchange engine sees them.
class IEchoBoxes {
public:
  virtual ~IEchoBoxes() = default;
  // Colours are 0x00BBGGRR.
  virtual quint32 txtTxColor() const = 0;
  virtual void setTxtTx(const QString &text, quint32 colorBgr) = 0;
  virtual void setTxtRx(const QString &text) = 0;
};

// Echo boxes kept in memory (tests, tools without a window).
class MemoryEchoBoxes : public IEchoBoxes {
public:
  QString txText, rxText;
  quint32 txColor = 0;
  int txWrites = 0, rxWrites = 0;
  quint32 txtTxColor() const override { return txColor; }
  void setTxtTx(const QString &text, quint32 colorBgr) override {
    txText = text;
    txColor = colorBgr;
    ++txWrites;
  }
  void setTxtRx(const QString &text) override {
    rxText = text;
    ++rxWrites;
  }
};

class LinkHost : public QObject {
  Q_OBJECT
public:
  static constexpr int kSerialCount = 17; // MSComm1(0..16)
  static constexpr int kSocketCount = 33; // Winsock1(0..32)

  LinkHost();
  ~LinkHost() override;

  // An index outside the array reaches member 0 (a COM number that never maps to a device,
  // a socket no device uses).
  MSComm &MSComm1(int index);
  Winsock &Winsock1(int index);
  QTimer &CommsTimer() { return m_commsTimer; }

  // The echo boxes (not owned; nullptr: no echo).
  void setEchoBoxes(IEchoBoxes *boxes) { m_echo = boxes; }
  IEchoBoxes *echoBoxes() const { return m_echo; }

  // The raw comms log: opened new or emptied; false when it cannot be opened. A FIFO or a
  // device is refused rather than waited on, with its message in *refused when given. While
  // the whole files are in memory (UseMemoryFiles) the log is kept in memory too and put into
  // their table under its path when it closes.
  bool openCommsLog(const QString &path, QString *refused = nullptr);
  // endLine: a last line that has no line end yet gets one.
  void closeCommsLog(bool endLine = false);
  // Closes every open port and socket and the raw log.
  void closeAllLinks();
  void writeCommsLog(const QByteArray &bytes);

  // Two-wire RS-485: the line hands our own frame back. `pending` is what had arrived when the
  // transmitter was switched off: the echo in it is dropped and what follows it is returned
  // (an early reply). What is still to come of the echo is dropped as it arrives, up to the
  // first byte that is not the echo. The echo never reaches the reply, but the raw log shows
  // it, each byte once, as the line delivered it.
  QByteArray takeEcho(int comPort, const QByteArray &frame, const QByteArray &pending);
  void clearEcho() { m_echoRest.clear(); }

  // The raised priority of exchanges: raised when one starts, set back to normal once no
  // exchange has run for a short while, so a run of exchanges does not change it each time.
  void beginExchangePriority();
  void endExchangePriority();
  static constexpr int kPriorityHoldMs = 100;

  // Receive events (public so that tools and tests can feed them).
  void onComm(int index);
  void onDataArrival(int index);
  void onSocketError(int index);
  void onCommsTimerTick();
  // Hands received bytes to the receive state machine.
  void feed(const QByteArray &bytes);
  // Restarts CommsTimer, only while someone waits on it, so a character that arrives outside a
  // wait never leaves it running to flag a time-out later. Within one batch of received bytes
  // (which arrived together) it restarts once, after the batch.
  void restartCommsTimer();

private:
  // The first `echo` bytes are our own frame handed back: written to the raw log, and the rest
  // returned for the reply.
  QByteArray passEcho(const QByteArray &bytes, qsizetype echo);

  std::array<std::unique_ptr<MSComm>, kSerialCount> m_serial;
  std::array<std::unique_ptr<Winsock>, kSocketCount> m_sockets;
  QTimer m_commsTimer;
  QTimer m_priorityRestore;
  bool m_priorityRaised = false;
  IEchoBoxes *m_echo = nullptr;
  QFile m_log;
  QByteArray m_memoryLog;
  QString m_memoryLogPath; // not empty while the log is open in memory
  bool m_logLineOpen = false;
  int m_echoPort = 0;
  QByteArray m_echoRest;
  bool m_feeding = false;
  bool m_restartPending = false;
};

// The result code a serial line event sets (CommsOk: the event sets none).
qint32 CommsErrorOfCommEvent(int commEvent);

// The link host of the process, made on first use (a QApplication must exist).
LinkHost &linkHost();
// Closes every link and the log and makes a fresh host on next use (tests).
void resetLinkHost();

} // namespace zerl
