#pragma once
// The Zerl link layer: addresses, opening and closing device links, the exchange engine.
#include <QByteArray>
#include <QString>

#include "comms/CommsState.h"

namespace zerl {

QString FormatAddress(qint16 id);
QString ZeroPadNumber(qint32 value, int digits);
QString PortSettingsString(qint16 device);
float CharTimeMs(qint16 device);

class MSComm;
// The box text of a serial port that cannot be opened (error 8002): the first line, then the
// line naming the cause where the port knows it.
QString SerialPortUnavailableText(int com, const MSComm &port);

void ApplyDeviceSettings(qint16 device);
bool OpenDevice(qint16 device);
void CloseDevice(qint16 device);
void CloseSocket(qint16 device);
// Writes bytes as they are, with no frame and no wait, to the device's opened link (its socket,
// or the serial port CurrentComPort). False when nothing could be written.
bool WriteRawToDevice(qint16 device, const QByteArray &bytes);
// Probes the port of `device` (-1: CurrentComPort) for the instruments' flash loader. The
// caller has closed the port; it is left open at 19200 baud.
bool DetectFlashLoader(qint16 device = -1);

// Bounds of every receive wait. A reply, line or burst this long is far beyond anything an
// instrument sends: the line is babbling, and the wait ends as a time-out with the text so far.
constexpr int kMaxReplyChars = 65536;
// However much keeps arriving, one try of an exchange (and the collection of a burst) ends as a
// time-out after this many reply time-outs.
constexpr int kReplyWaitFactor = 10;

// One framed exchange of CommandText with a device (9999 = CurrentDevice, replaced in place).
// Returns the exchange's result code, which is also left in CommsError. A call made while
// another exchange is waiting (from an event handler inside its wait) is refused with
// CommsPortError as its own result and changes none of the running exchange's cells.
qint32 ZerlTransact(qint16 &device);
inline qint32 ZerlTransact(int device) {
  qint16 d = qint16(device);
  return ZerlTransact(d);
}
// Feeds one received character to the receive state machine.
void ProcessRxChar(QChar ch);
// Shows the box for CommsError; returns 1 (OK), 2 (Cancel) or 0 when no box was shown.
int ShowCommsError(bool nakDetail, bool okCancel);
// The same box for a result code given by the caller: the code ZerlTransact returned, which
// for a refused call is not the code left in CommsError (that one is the running exchange's).
int ShowCommsErrorFor(qint32 code, bool nakDetail, bool okCancel);
QString NakDetailText();
// An exchange for tools: the reply, or "Error : " + a short word.
QString ZerlQuery(const QString &text, qint16 &device, bool showError);
inline QString ZerlQuery(const QString &text, int device = kCurrentDeviceArg,
                         bool showError = false) {
  qint16 d = qint16(device);
  return ZerlQuery(text, d, showError);
}
// The short word ZerlQuery gives for a result code ("NAK", "Time out", ...).
QString CommsErrorWord(qint32 code);
void ResetCommsCounters();
void ResetTransactionStats();

// Reads "timeout", "TcpConnectTimeout", "RS485-2W" and "ZerlRetries" (section "Startup") into
// the link settings in force; ActiveRetries = ConfiguredRetries.
void LoadLinkSettings();

// Control characters shown as "<ACK>", "<NAK>", "<EOT>", "<ETX>", "<ENQ>" and "<^X>".
QString ToDisplayNotation(const QString &text);
// Reads a typed command ("<ENQ>", "<0D>", "^M", "^N" = insert ...) into CommandText; an empty
// text leaves CommandText as it is.
void TextToCommand(const QString &text, const QString &insert);
// The same reading, returned instead of stored.
QString CommandFromText(const QString &text, const QString &insert);

} // namespace zerl
