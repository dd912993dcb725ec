#pragma once
// The cells of the link layer: the exchange in progress, the receive state, the link settings
// in force and the statistics.
#include <QByteArray>
#include <QString>

namespace zerl {

enum CommsErrorCode : qint32 {
  CommsOk = 0,
  CommsNak = 1,
  CommsTimeout = 2,
  CommsChecksumError = 3,
  CommsParityError = 4,
  CommsGeneralError = 5,
  CommsPortUnavailable = 6,
  CommsPortError = 7,
  // The program is ending: the exchange was not made or its wait was cut short. Callers treat
  // it as a cancel: no retry, no reconnect, no box.
  CommsCancelled = 8,
};

constexpr char EOT = 4, ENQ = 5, ETX = 3, ACK = 6, NAK = 21, CR = 13, LF = 10, SUB = 26;
constexpr int kCurrentDeviceArg = 9999;
// Used where a stored time-out is 0 or less, which would otherwise never end a wait.
constexpr qint32 kDefaultCommsTimeoutMs = 1000;
constexpr qint32 kDefaultTcpConnectTimeoutMs = 1000;

struct CommsState {
  // Exchange. Texts hold bytes as Latin-1 characters (byte n is U+00nn).
  QString CommandText;
  QString ReplyText;
  QString LastAddress;
  qint32 CommsError = CommsOk;

  // Receive state machine.
  bool RxComplete = false;
  bool RxAwaitChecksum = false;
  quint8 RxChecksum = 0;
  bool RxLineMode = false;
  bool RxRawMode = false;

  // Link settings in force.
  qint32 CommsTimeoutMs = 1000;
  qint32 TcpConnectTimeoutMs = kDefaultTcpConnectTimeoutMs;
  qint16 ConfiguredRetries = 2;
  qint16 ActiveRetries = 2;
  bool Rs485TwoWire = false;

  // Raw comms log (the file itself is held by the link host).
  bool CommsLogOpen = false;
  QString CommsLogPath;

  // An exchange is running: a second one started from an event handler inside its wait is
  // refused rather than mixed into it on the wire.
  bool ExchangeActive = false;
  // A script's raw SEND waits for the RECEIVE that follows it, or a RECEIVE waits for its
  // bytes: the line is the script's until then, and no exchange is started on it.
  bool LineHeld = false;
  // The pause before an error box, with events held back (tests shorten it).
  qint32 ShowErrorPauseMs = 500;

  // Statistics.
  qint32 StatCommands = 0, StatNaks = 0, StatTimeouts = 0, StatChecksumErrors = 0,
         StatParityErrors = 0, StatGeneralErrors = 0, StatRetries = 0, StatTcpErrors = 0;
  qint32 TxnLastMs = 0, TxnTotalMs = 0, TxnCount = 0, TxnAverageMs = 0, TxnMinMs = 99999,
         TxnMaxMs = 0, FileTransferMs = 0, TcpLocalPort = 0;
};

CommsState &commsState();
void resetCommsState();

// An exchange is waiting for its reply, or a script holds the line for the reply of its raw
// SEND: no other exchange or bus action may start on the line now.
inline bool ExchangeWaiting() { return commsState().ExchangeActive || commsState().LineHeld; }

} // namespace zerl
