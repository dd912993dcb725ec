#pragma once
// The serial-port control: COM n (mapped to a device path, see ComMap.h) over QSerialPort,
// with the members, event codes and error numbers the link layer and the terminal test.
// Received data and line events arrive as OnComm on the GUI thread, only while events are
// pumped. Failures never throw: a failing member returns false and leaves its error in
// ErrorNumber()/ErrorDescription().
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

namespace zerl {

// CommEvent codes.
enum CommEventCode : int {
  comEvSend = 1,
  comEvReceive = 2,
  comEvCTS = 3,
  comEvDSR = 4,
  comEvCD = 5,
  comEvRing = 6,
  comEvEOF = 7,
  comEventBreak = 1001,
  comEventFrame = 1004,
  comEventOverrun = 1006,
  comEventRxOver = 1008,
  comEventRxParity = 1009,
  comEventTxFull = 1010,
  comEventDCB = 1011,
};

// Error numbers of failing members.
enum CommErrorNumber : int {
  comInvalidPropertyValue = 380,
  comPortInvalid = 8002, // the port cannot be opened (missing, busy, no permission, unmapped)
  comPortAlreadyOpen = 8005,
  comPortNotOpen = 8012,
  comSetCommStateFailed = 8015,
  comReadError = 8020,
  comPortLost = 8021, // the open port went away (a read of the input count fails)
  comWriteError = 8026,
};

class MSComm : public QObject {
  Q_OBJECT
public:
  explicit MSComm(QObject *parent = nullptr);
  ~MSComm() override;

  int CommPort() const { return m_commPort; }
  bool setCommPort(int comNumber); // only while closed
  // "9600,n,8,1" (always lower case when read back).
  QString Settings() const;
  bool setSettings(const QString &text);
  bool PortOpen() const { return m_port.isOpen(); }
  bool setPortOpen(bool open);
  bool RTSEnable() const { return m_rts; }
  void setRTSEnable(bool on); // a line the device lacks (a pseudo-terminal) is tolerated
  bool CTSHolding();
  bool CDHolding();
  bool DSRHolding();
  // Characters received and not yet read; -1 (error 8021 or 8012) when that cannot be read.
  int InBufferCount();
  int OutBufferCount() const;
  int InputLen() const { return m_inputLen; }
  void setInputLen(int n) { m_inputLen = qMax(0, n); }
  // Takes InputLen characters (0: all) from the input buffer.
  QByteArray Input();
  // Queues the bytes and hands them to the driver at once, so they leave even when the
  // caller then sleeps without pumping.
  bool Output(const QByteArray &bytes);
  int CommEvent() const { return m_commEvent; }
  // The open port's descriptor, or -1.
  qintptr CommID() const { return m_port.isOpen() ? m_port.handle() : -1; }

  // Tests and fuzzing: bytes taken as if the driver had just delivered them, with the receive
  // event that arrival raises. Only while the port is open.
  void deliverForTest(const QByteArray &bytes);

  // Drops everything received so far, including what the driver holds and no event has
  // delivered yet. Returns the bytes dropped.
  QByteArray DiscardInput();

  int ErrorNumber() const { return m_errNo; }
  QString ErrorDescription() const { return m_errText; }
  // After a failed open: what stood in the way, as a line for the user ("/dev/ttyUSB0: not
  // present"); empty after a successful one.
  QString OpenFailureDetail() const { return m_openFailure; }
  // The open port went away (the adapter was pulled out).
  bool Lost() const { return m_port.isOpen() && m_lost; }
  // The device path COM n resolves to (empty when not mapped).
  QString DevicePath() const;

  // Line-error counters of the driver, when it keeps them (real UARTs and most USB adapters;
  // not a pseudo-terminal).
  bool HasLineCounters() const { return m_hasCounters; }

signals:
  void OnComm();

private:
  void fail(int number, const QString &text);
  void onReadyRead();
  void onError(QSerialPort::SerialPortError e);
  void pollLineCounters();
  void raise(int code);
  bool applySettings();

  QSerialPort m_port;
  int m_commPort = 0; // none until set
  qint32 m_baud = 9600;
  QChar m_parity = QLatin1Char('n');
  int m_dataBits = 8;
  int m_stopBits = 1;
  bool m_rts = false;
  int m_inputLen = 0;
  int m_commEvent = 0;
  int m_errNo = 0;
  QString m_errText;
  QString m_openFailure;
  bool m_opening = false;
  QSerialPort::SerialPortError m_openError = QSerialPort::NoError;
  QString m_openErrorText;
  bool m_lost = false;
  bool m_quietErrors = false; // set while driving a line the device may lack
  QByteArray m_in;
  bool m_hasCounters = false;
  QTimer m_counterPoll;
  struct Counters {
    int cts = 0, dsr = 0, rng = 0, dcd = 0, frame = 0, overrun = 0, parity = 0, brk = 0,
        bufOverrun = 0;
  } m_counters;
};

} // namespace zerl
