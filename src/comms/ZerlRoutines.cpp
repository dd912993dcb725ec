#include "comms/ZerlRoutines.h"

#include "common/AppState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"

#include <cmath>

namespace zerl {

namespace {

CommsState &cs() { return commsState(); }
bool validDevice(int d) { return d >= 0 && d < kDeviceCount; }

// The record's COM port, or COM1 when it lies outside 1..16.
int comOf(const DeviceConfig &d) { return (d.ComPort >= 1 && d.ComPort <= 16) ? d.ComPort : 1; }
// A TCP port a socket can reach. Outside 1..65535 the record names no port: nothing is opened
// (rather than some other port that the user never chose).
bool tcpPortValid(const DeviceConfig &d) { return d.TcpPort >= 1 && d.TcpPort <= 65535; }
qint32 commsTimeout() {
  return cs().CommsTimeoutMs > 0 ? cs().CommsTimeoutMs : kDefaultCommsTimeoutMs;
}
qint32 connectTimeout() {
  return cs().TcpConnectTimeoutMs > 0 ? cs().TcpConnectTimeoutMs : kDefaultTcpConnectTimeoutMs;
}

// Connects the device's socket and waits, pumping events, until it is connected or closed
// again (a refusal) or the limit has passed.
void connectAndWait(Winsock &w) {
  w.Connect();
  pumpUntil(
      [&w] {
        const int s = w.State();
        return s == sckConnected || s == sckClosed;
      },
      connectTimeout());
}

QString settingsApp() { return appState().SettingsAppName; }

} // namespace

// --- Addresses and line settings ---------------------------------------------------------

QString FormatAddress(qint16 id) {
  QString s = (id >= 0 ? QStringLiteral(" ") : QString()) + QString::number(id);
  if (s.size() > 2) s = s.right(2);
  if (s.startsWith(QLatin1Char(' '))) s[0] = QLatin1Char('0');
  return s;
}

QString ZeroPadNumber(qint32 value, int digits) {
  if (digits <= 0) return {};
  QString s = (value >= 0 ? QStringLiteral(" ") : QString()) + QString::number(value);
  s[0] = QLatin1Char('0');
  if (s.size() > digits) return s.right(digits);
  return QString(digits - s.size(), QLatin1Char('0')) + s;
}

QString PortSettingsString(qint16 device) {
  const DeviceConfig d = validDevice(device) ? Devices()[device] : DeviceConfig{};
  return QStringLiteral("%1,%2,%3,1")
      .arg(BaudRateOf(d.BaudIndex))
      .arg(ParityLetterOf(d.DataParityIndex))
      .arg(DataBitsOf(d.DataParityIndex));
}

float CharTimeMs(qint16 device) {
  const DeviceConfig d = validDevice(device) ? Devices()[device] : DeviceConfig{};
  const float bits = (d.DataParityIndex == 3 || d.DataParityIndex == 4) ? 11000.0f : 10000.0f;
  return bits / float(BaudRateOf(d.BaudIndex));
}

// --- Device links ------------------------------------------------------------------------

void ApplyDeviceSettings(qint16 device) {
  if (!validDevice(device)) return;
  const DeviceConfig &d = Devices()[device];
  LinkHost &host = linkHost();
  if (d.UseTcp) {
    Winsock &w = host.Winsock1(device);
    if (w.RemoteHost() != d.IpAddress || w.RemotePort() != d.TcpPort) {
      if (w.State() != sckClosed) CloseSocket(device);
      w.setRemoteHost(d.IpAddress);
      if (tcpPortValid(d)) w.setRemotePort(d.TcpPort);
      w.setLocalPort(0);
    }
    return;
  }
  const int com = comOf(d);
  deviceState().CurrentComPort = qint16(com);
  const QString want = PortSettingsString(device);
  MSComm &m = host.MSComm1(com);
  if (m.Settings().toUpper() != want) {
    if (m.PortOpen()) m.setPortOpen(false);
    m.setCommPort(com);
    m.setSettings(want);
  }
}

QString SerialPortUnavailableText(int com, const MSComm &port) {
  QString text = QStringLiteral("The selected Port COM%1 is unavailable.").arg(com);
  if (!port.OpenFailureDetail().isEmpty()) text += QLatin1Char('\r') + port.OpenFailureDetail();
  return text;
}

bool OpenDevice(qint16 device) {
  if (QuitRequested()) {
    cs().CommsError = CommsCancelled;
    return false;
  }
  if (!validDevice(device)) {
    cs().CommsError = CommsPortError;
    return false;
  }
  const DeviceConfig &d = Devices()[device];
  LinkHost &host = linkHost();
  if (d.UseTcp) {
    Winsock &w = host.Winsock1(device);
    if (!tcpPortValid(d)) {
      if (w.State() != sckClosed) CloseSocket(device);
      cs().CommsError = CommsPortUnavailable;
      MsgBox(d.IpAddress + QStringLiteral(" Port ") + QString::number(d.TcpPort) + QStringLiteral(" is unavailable"),
             MsgButtons::Ok, MsgIcon::Critical);
      return false;
    }
    const int st = w.State();
    if (st != sckConnected && st != sckClosed && st != sckOpen) CloseSocket(device);
    if (w.State() == sckClosed) {
      w.setProtocol(0);
      w.setRemoteHost(d.IpAddress);
      w.setRemotePort(d.TcpPort);
      w.setLocalPort(0);
      connectAndWait(w);
      // A refusal has been closed by the socket's error handler: one more try.
      if (w.State() == sckClosed && !QuitRequested()) connectAndWait(w);
    }
    if (QuitRequested()) {
      if (w.State() != sckClosed) w.Close();
      cs().CommsError = CommsCancelled;
      return false;
    }
    if (w.State() != sckConnected) {
      cs().StatTimeouts++;
      cs().CommsError = CommsPortUnavailable;
      MsgBox(w.RemoteHost() + QStringLiteral(" Port ") + QString::number(w.RemotePort()) +
                 QStringLiteral(" is unavailable"),
             MsgButtons::Ok, MsgIcon::Critical);
      return false;
    }
    cs().TcpLocalPort = w.LocalPort();
  } else {
    const int com = comOf(d);
    deviceState().CurrentComPort = qint16(com);
    MSComm &m = host.MSComm1(com);
    if (!m.PortOpen()) {
      const bool ok = m.setCommPort(com) && m.setSettings(PortSettingsString(device)) &&
                      (m.setRTSEnable(!cs().Rs485TwoWire), m.setPortOpen(true));
      if (!ok) {
        if (m.ErrorNumber() == comPortInvalid) {
          MsgBox(SerialPortUnavailableText(com, m), MsgButtons::Ok, MsgIcon::Critical);
          cs().CommsError = CommsPortUnavailable;
        } else {
          MsgBox(m.ErrorDescription(), MsgButtons::Ok, MsgIcon::Critical);
          cs().CommsError = CommsGeneralError;
        }
        return false;
      }
      SleepMs(50);
    }
  }
  cs().ReplyText.clear();
  cs().CommsError = CommsOk;
  return true;
}

void CloseDevice(qint16 device) {
  if (!validDevice(device)) return;
  const DeviceConfig &d = Devices()[device];
  LinkHost &host = linkHost();
  if (d.UseTcp) {
    if (host.Winsock1(device).State() != sckClosed) CloseSocket(device);
    return;
  }
  MSComm &m = host.MSComm1(comOf(d));
  if (m.PortOpen()) {
    m.Input();
    m.setPortOpen(false);
  }
}

void CloseSocket(qint16 device) {
  if (device < 0 || device >= LinkHost::kSocketCount) return;
  linkHost().Winsock1(device).Close();
  SleepMs(50);
  PumpEvents();
}

bool WriteRawToDevice(qint16 device, const QByteArray &bytes) {
  if (!validDevice(device)) return false;
  LinkHost &host = linkHost();
  if (Devices()[device].UseTcp) return host.Winsock1(device).SendData(bytes);
  return host.MSComm1(deviceState().CurrentComPort).Output(bytes);
}

bool DetectFlashLoader(qint16 device) {
  int com = deviceState().CurrentComPort;
  if (validDevice(device)) {
    com = comOf(Devices()[device]);
    deviceState().CurrentComPort = qint16(com);
  }
  if (com < 1 || com > 16) com = 1;
  MSComm &m = linkHost().MSComm1(com);
  CommsState &s = cs();
  s.RxRawMode = true;
  if (m.PortOpen()) m.setPortOpen(false);
  m.setCommPort(com);
  m.setSettings(QStringLiteral("115200,n,8,1"));
  if (m.setPortOpen(true)) {
    m.Output(QByteArray("<"));
    SleepMs(50);
    PumpEvents();
    m.setPortOpen(false);
  }
  m.setSettings(QStringLiteral("19200,n,8,1"));
  s.ReplyText.clear();
  if (m.setPortOpen(true)) {
    m.Output(QByteArray(1, CR));
    PumpEvents();
    SleepMs(50);
    PumpEvents();
  }
  const bool found = s.ReplyText.contains(QLatin1String("Flash Loader"));
  s.RxRawMode = false;
  s.ReplyText.clear();
  return found;
}

// --- Exchange engine ---------------------------------------------------------------------

namespace {

// Raises the priority for the exchange; the normal class follows once the exchanges pause.
struct ExchangeScope {
  ExchangeScope() {
    cs().ExchangeActive = true;
    linkHost().beginExchangePriority();
  }
  ~ExchangeScope() {
    linkHost().endExchangePriority();
    cs().ExchangeActive = false;
  }
};

void clearReceiveState() {
  CommsState &s = cs();
  s.ReplyText.clear();
  s.RxChecksum = 0;
  s.RxComplete = false;
  s.RxLineMode = false;
  s.RxRawMode = false;
  s.CommsError = CommsOk;
  s.RxAwaitChecksum = false;
}

void echoSent() {
  IEchoBoxes *echo = linkHost().echoBoxes();
  if (!echo || appState().CommsBusy) return;
  const quint32 white = 0xFFFFFF, pale = 0xFFF1AE;
  echo->setTxtTx(ToDisplayNotation(cs().CommandText),
                 echo->txtTxColor() != white ? white : pale);
}

void runExchange(qint16 &device);

void echoReceived() {
  IEchoBoxes *echo = linkHost().echoBoxes();
  if (!echo || appState().CommsBusy) return;
  const CommsState &s = cs();
  QString text = s.ReplyText;
  if (s.CommsError == CommsOk && text != QString(QChar::fromLatin1(ACK)) &&
      text != QString(QChar::fromLatin1(NAK))) {
    text += QChar::fromLatin1(ETX);
    text += QChar::fromLatin1(char(s.RxChecksum));
  }
  echo->setTxtRx(ToDisplayNotation(text));
}

} // namespace

qint32 ZerlTransact(qint16 &device) {
  if (ExchangeWaiting()) {
    // Started from an event handler inside another exchange's wait, or while a script holds
    // the line for a raw reply: never mix two exchanges on one line. The refusal is this
    // caller's result only; the running exchange's reply, result and frame stay its own.
    if (device == kCurrentDeviceArg) device = CurrentDevice();
    return CommsPortError;
  }
  ExchangeScope scope;
  runExchange(device);
  return cs().CommsError;
}

namespace {

void runExchange(qint16 &device) {
  CommsState &s = cs();
  const qint32 start = qint32(GetTickMs());
  s.ReplyText.clear();
  // The program is ending: nothing new is sent. (Also checked before every try below and
  // after every wait.)
  if (QuitRequested()) {
    s.CommsError = CommsCancelled;
    return;
  }

  if (device == kCurrentDeviceArg) device = CurrentDevice();
  if (!validDevice(device)) {
    s.CommsError = CommsPortError;
    return;
  }
  const bool tcp = Devices()[device].UseTcp;
  LinkHost &host = linkHost();

  if (!OpenDevice(device)) {
    if (s.CommsError != CommsCancelled) s.CommsError = CommsPortError;
    return;
  }
  if (!tcp) {
    MSComm &m = host.MSComm1(deviceState().CurrentComPort);
    if (m.InBufferCount() < 0) {
      if (m.PortOpen()) m.setPortOpen(false);
      if (!OpenDevice(device)) {
        if (s.CommsError != CommsCancelled) s.CommsError = CommsPortError;
        return;
      }
    }
  }

  s.LastAddress = FormatAddress(Devices()[device].BusId);
  const QByteArray body = (s.LastAddress + s.CommandText).toLatin1();
  quint8 check = 0;
  for (char c : body) check ^= quint8(c);
  QByteArray frame;
  frame.reserve(body.size() + 2);
  frame += EOT;
  frame += body;
  frame += char(check);
  s.CommandText = QString::fromLatin1(frame);
  s.StatCommands++;

  QTimer &timer = host.CommsTimer();
  int tries = 0;
  bool timedOut = false;
  for (;;) {
    if (!OpenDevice(device)) {
      if (s.CommsError != CommsCancelled) s.CommsError = CommsPortError;
      return;
    }
    clearReceiveState();
    if (!tcp) {
      // What reached the line since the last reply (the second copy of a late reply, a tail of
      // garbage) cannot answer this request; left there, it would pass for its reply. (A
      // socket is closed on a time-out, so no late reply survives on it.)
      const QByteArray stale = host.MSComm1(deviceState().CurrentComPort).DiscardInput();
      if (!stale.isEmpty() && s.CommsLogOpen) host.writeCommsLog(stale);
    }

    // Send.
    bool sent = false;
    const bool twoWire = !tcp && s.Rs485TwoWire;
    qint32 rtsStart = 0;
    float holdMs = 0;
    MSComm *port = tcp ? nullptr : &host.MSComm1(deviceState().CurrentComPort);
    if (tcp) {
      sent = host.Winsock1(device).SendData(frame);
    } else {
      if (twoWire) {
        port->setRTSEnable(true);
        SleepMs(1);
        rtsStart = qint32(GetTickMs());
        holdMs = CharTimeMs(device) * float(frame.size()) + 2.0f;
      }
      sent = port->Output(frame);
    }
    if (!sent) {
      s.CommsError = QuitRequested() ? CommsCancelled : CommsPortError;
      CloseDevice(device);
      return;
    }

    timer.setInterval(commsTimeout());
    timer.start();
    if (s.CommsLogOpen) host.writeCommsLog(QByteArray("\r\n-==-\r\n") + frame);

    if (twoWire) {
      while (float(ElapsedMs(rtsStart)) < holdMs) SleepMs(1);
      port->setRTSEnable(false);
      SleepMs(2);
      // The line has handed our own frame back: drop it from what is pending now and the rest
      // of it as it comes, so it never reaches the reply; a reply already behind it is kept.
      const QByteArray pending = port->DiscardInput();
      const QByteArray early = host.takeEcho(deviceState().CurrentComPort, frame, pending);
      s.ReplyText.clear();
      s.RxChecksum = 0;
      s.RxAwaitChecksum = false;
      s.RxComplete = false;
      host.feed(early);
    }

    echoSent();

    // Wait, blocked in the event loop, until the reply is complete or CommsTimer ticks. A
    // timer stopped by some handler inside the wait counts as the time-out it stands for. Each
    // character restarts the timer, so a line that never stops sending is cut off after a
    // fixed number of time-outs.
    pumpUntil(
        [&s, &timer, port] { return s.RxComplete || !timer.isActive() || (port && port->Lost()); },
        commsTimeout() * kReplyWaitFactor);
    // A refused exchange started inside the wait may have put its command here.
    s.CommandText = QString::fromLatin1(frame);
    if (QuitRequested()) {
      // Cut short by the end of the program: no retry, no reconnect, no late reply awaited.
      timer.stop();
      host.clearEcho();
      s.CommsError = CommsCancelled;
      s.RxComplete = true;
      CloseDevice(device);
      return;
    }
    if (port && port->Lost()) {
      // The adapter was pulled out: no reply can come. The exchange ends as a failed send
      // does, and the next one opens the port again.
      timer.stop();
      host.clearEcho();
      s.CommsError = CommsPortError;
      CloseDevice(device);
      return;
    }
    if (!s.RxComplete) {
      s.CommsError = CommsTimeout;
      s.RxComplete = true;
    }
    timer.stop();
    host.clearEcho();
    ++tries;

    echoReceived();

    switch (s.CommsError) {
    case CommsOk:
      break;
    case CommsNak:
      s.StatNaks++;
      break;
    case CommsTimeout:
      s.StatTimeouts++;
      if (tcp) CloseDevice(device);
      break;
    case CommsChecksumError:
      s.StatChecksumErrors++;
      break;
    case CommsParityError:
      s.StatParityErrors++;
      break;
    case CommsPortError: {
      CloseDevice(device);
      const qint32 keep = s.CommsError;
      OpenDevice(device);
      s.CommsError = keep;
      break;
    }
    default:
      s.StatGeneralErrors++;
      break;
    }
    if (s.CommsError == CommsTimeout) timedOut = true;
    if (s.CommsError == CommsOk || tries > s.ActiveRetries) break;
  }

  s.StatRetries += tries - 1;
  s.TxnLastMs = ElapsedMs(start);
  s.TxnCount++;
  s.TxnTotalMs += s.TxnLastMs;
  s.TxnAverageMs = qint32(std::nearbyint(double(s.TxnTotalMs) / double(s.TxnCount)));
  if (s.TxnLastMs < s.TxnMinMs) s.TxnMinMs = s.TxnLastMs;
  if (s.TxnLastMs > s.TxnMaxMs) s.TxnMaxMs = s.TxnLastMs;

  if (timedOut && !tcp && s.CommsError == CommsOk) {
    // The reply that ended this exchange may be the late one of a try that timed out; the
    // instrument's answer to the last try is then still to come. It is given one reply
    // time-out to arrive and is dropped (the exchange is complete, and the next one discards
    // what is left), so that it never passes for the reply to the next request.
    const qint32 keep = s.CommsError;
    pumpFor(commsTimeout());
    s.CommsError = keep;
  }

  if (s.CommsError != CommsOk && s.CommsError != CommsNak) CloseDevice(device);
}

} // namespace

void ProcessRxChar(QChar ch) {
  CommsState &s = cs();
  if (s.CommsLogOpen) linkHost().writeCommsLog(QByteArray(1, char(ch.unicode())));

  if (s.ReplyText.size() >= kMaxReplyChars) {
    // No instrument sends this much at once: whatever waits for it ends as a time-out with the
    // partial text, and nothing more is kept.
    if (!s.RxComplete) {
      s.CommsError = CommsTimeout;
      s.RxComplete = true;
    }
    return;
  }

  if (s.RxRawMode) {
    s.ReplyText += ch;
    linkHost().restartCommsTimer();
    return;
  }
  const ushort c = ch.unicode();
  if (s.RxLineMode) {
    if (s.ReplyText.size() >= 4 && (c == CR || c == LF)) {
      s.RxComplete = true;
      linkHost().CommsTimer().stop();
      return;
    }
    if (c != LF && c != SUB) s.ReplyText += ch;
    return;
  }

  if (!s.RxComplete) {
    if (s.RxAwaitChecksum) {
      if (c != s.RxChecksum) s.CommsError = CommsChecksumError;
      s.RxComplete = true;
    } else {
      s.RxChecksum ^= quint8(c);
      if (c == ETX) s.RxAwaitChecksum = true;
      else s.ReplyText += ch;
    }
  }
  if (s.ReplyText.size() > 1 && s.ReplyText[0].unicode() == 0) s.ReplyText.remove(0, 1);
  if (!s.ReplyText.isEmpty()) {
    const ushort first = s.ReplyText[0].unicode();
    if (first == ACK || first == NAK) {
      s.RxComplete = true;
      if (first == NAK) s.CommsError = CommsNak;
    }
  }
  linkHost().restartCommsTimer();
}

QString CommsErrorWord(qint32 code) {
  switch (code) {
  case CommsNak:
    return QStringLiteral("NAK");
  case CommsTimeout:
    return QStringLiteral("Time out");
  case CommsChecksumError:
    return QStringLiteral("Checksum");
  case CommsParityError:
    return QStringLiteral("Parity");
  case CommsPortError:
    return QStringLiteral("Port Error");
  case CommsCancelled:
    return QStringLiteral("Cancelled");
  default:
    return QStringLiteral("Unknown");
  }
}

int ShowCommsError(bool nakDetail, bool okCancel) {
  return ShowCommsErrorFor(cs().CommsError, nakDetail, okCancel);
}

int ShowCommsErrorFor(qint32 code, bool nakDetail, bool okCancel) {
  CommsState &s = cs();
  // No box for a link that opened its own box, nor for a result that is no failure.
  if (code == CommsPortUnavailable || code == CommsOk) return 0;
  // The program is ending: no box, and a caller that asks OK or Cancel stops.
  if (code == CommsCancelled || QuitRequested()) return 2;
  const QString cr(QChar::fromLatin1(CR));
  const QString frame = ToDisplayNotation(s.CommandText);
  QString text;
  switch (code) {
  case CommsNak:
    text = QStringLiteral("Instrument rejected the command: ") + cr + frame;
    if (nakDetail) text += NakDetailText();
    break;
  case CommsTimeout:
    if (s.ReplyText.isEmpty()) {
      text = QStringLiteral("Comms timed out - no reply.") + cr +
             QStringLiteral("Check communications settings and connections.");
    } else {
      text = QStringLiteral("Comms timed out - partial reply");
      if (s.RxAwaitChecksum) text += QStringLiteral(", no checksum");
      // A line that kept sending leaves up to the reply bound here: the box shows the start,
      // enough for any real reply, and stays within a screen.
      constexpr qsizetype kShownReplyChars = 4096;
      text += QStringLiteral(":") + cr + QStringLiteral("{ ") +
              ToDisplayNotation(s.ReplyText.left(kShownReplyChars)) +
              (s.ReplyText.size() > kShownReplyChars ? QStringLiteral(" ... }") : QStringLiteral(" }"));
    }
    break;
  case CommsChecksumError:
    text = QStringLiteral("Checksum error on command: ") + cr + frame;
    break;
  case CommsParityError:
    text = QStringLiteral("Parity error on command: ") + cr + frame;
    break;
  case CommsPortError:
    text = QStringLiteral("Communications port problem: Check settings and connections.");
    break;
  default:
    text = QStringLiteral("Communications Error: Check settings and connections.");
    break;
  }
  SleepMs(s.ShowErrorPauseMs);
  PumpEvents();
  const MsgResult r =
      MsgBox(text, okCancel ? MsgButtons::OkCancel : MsgButtons::Ok, MsgIcon::Critical);
  return r == MsgResult::Cancel ? 2 : 1;
}

QString NakDetailText() {
  if (cs().CommsError != CommsNak) return {};
  qint16 device = kCurrentDeviceArg;
  const QString answer =
      ZerlQuery(QStringLiteral("M002") + QChar::fromLatin1(ENQ), device, false);
  if (answer.size() != 1) return {};
  return QStringLiteral("\r\n\r\nThe value at '") + answer + QStringLiteral("' is erroneous.");
}

QString ZerlQuery(const QString &text, qint16 &device, bool showError) {
  CommsState &s = cs();
  if (ExchangeWaiting()) {
    // Refused inside another exchange's wait: that exchange's cells and echo stay as they are.
    const qint32 result = ZerlTransact(device);
    if (showError) ShowCommsErrorFor(result, false, false);
    return QStringLiteral("Error : ") + CommsErrorWord(result);
  }
  appState().CommsBusy = true;
  s.CommandText = text;
  ZerlTransact(device);
  QString result;
  if (s.CommsError != CommsOk) {
    if (showError) ShowCommsError(false, false);
    result = QStringLiteral("Error : ") + CommsErrorWord(s.CommsError);
  } else {
    result = s.ReplyText;
  }
  appState().CommsBusy = false;
  return result;
}

void ResetCommsCounters() {
  CommsState &s = cs();
  s.StatCommands = s.StatNaks = s.StatTimeouts = s.StatChecksumErrors = s.StatParityErrors =
      s.StatGeneralErrors = s.StatRetries = s.StatTcpErrors = 0;
}

void ResetTransactionStats() {
  CommsState &s = cs();
  s.TxnLastMs = s.TxnTotalMs = s.TxnCount = s.TxnAverageMs = s.TxnMaxMs = s.FileTransferMs = 0;
  s.TxnMinMs = 99999;
}

void LoadLinkSettings() {
  CommsState &s = cs();
  const QString app = settingsApp(), sec = QString::fromLatin1(kStartupSection);
  s.CommsTimeoutMs = ReadInt16(GetSetting(app, sec, QStringLiteral("timeout"), QStringLiteral("1000")));
  s.TcpConnectTimeoutMs =
      ReadInt16(GetSetting(app, sec, QStringLiteral("TcpConnectTimeout"), QStringLiteral("1000")));
  s.Rs485TwoWire = ReadTruth(GetSetting(app, sec, QStringLiteral("RS485-2W"), QStringLiteral("0")));
  s.ConfiguredRetries =
      ReadInt16(GetSetting(app, sec, QStringLiteral("ZerlRetries"), QStringLiteral("2")));
  s.ActiveRetries = s.ConfiguredRetries;
}

} // namespace zerl
