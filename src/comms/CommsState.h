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
};

constexpr char EOT = 4, ENQ = 5, ETX = 3, ACK = 6, NAK = 21, CR = 13, LF = 10;
constexpr int kCurrentDeviceArg = 9999;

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
  qint32 TcpConnectTimeoutMs = 2000;
  qint16 ConfiguredRetries = 2;
  qint16 ActiveRetries = 2;
  bool Rs485TwoWire = false;

  // Raw comms log.
  bool CommsLogOpen = false;
  QString CommsLogPath;

  // Statistics.
  qint32 StatCommands = 0, StatNaks = 0, StatTimeouts = 0, StatChecksumErrors = 0,
         StatParityErrors = 0, StatGeneralErrors = 0, StatRetries = 0, StatTcpErrors = 0;
  qint32 TxnLastMs = 0, TxnTotalMs = 0, TxnCount = 0, TxnAverageMs = 0, TxnMinMs = 99999,
         TxnMaxMs = 0, FileTransferMs = 0, TcpLocalPort = 0;
};

CommsState &commsState();
void resetCommsState();

} // namespace zerl
