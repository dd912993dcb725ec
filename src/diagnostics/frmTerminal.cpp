#include "diagnostics/frmTerminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <cmath>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/Utilities.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/TerminalScreen.h"
#include "diagnostics/frmRichText.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/InputFiles.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

namespace zerl {

namespace {

constexpr int kMinWidthTw = 8280, kMinHeightTw = 6960, kMinScreenWidthTw = 7515;
constexpr int kHelpContext = 15;
constexpr int kDrawPerTick = 1000;
constexpr int kRtsOffAbove = 16000, kRtsOnBelow = 4000;
constexpr int kReviewCut = 8000;
constexpr int kMaxReviewKilo = 2000;
// A socket is read in pieces of at most this much, so one read never floods the queue.
constexpr qint64 kSocketReadChunk = 16384;
// What the queue may hold at most. Only a serial sender that ignores RTS gets here (a socket
// is held by not reading it): the oldest text that was never drawn then goes, and the cut is
// marked on the screen.
constexpr int kDisplayQueueCap = 100000;
constexpr int kRetry = 4, kCancel = 2;
const char *kStartup = "Startup";

int answerOf(MsgResult r) {
  switch (r) {
  case MsgResult::Retry: return kRetry;
  case MsgResult::Cancel: return kCancel;
  case MsgResult::Ok: return 1;
  default: return kCancel;
  }
}

QString boolText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The loader's line settings, by flash mode (0 Flash, 1 Quick Flash).
const char *kHandshakeRate[2] = {"115200,n,8,1", "19200,n,8,1"};
const char *kSelector[2] = {"<", ">"};
const char *kLoaderRate[2] = {"19200,n,8,1", "115200,n,8,1"};

void setLamp(QLineEdit *lamp, quint32 bgr) {
  QPalette p = lamp->palette();
  p.setColor(QPalette::Base, colorFromBgr(bgr));
  lamp->setPalette(p);
  lamp->setProperty("lampColour", bgr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Launcher

void RunCommsTerminal() {
  AppState &s = appState();
  // The user-button dialog steps aside while the terminal runs; the status monitor unloads.
  QPointer<QWidget> buttons;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("frmSetButtons") && w->isVisible()) {
      buttons = w;
      w->hide();
    }
    if (s.StatusMonitorOpen && w->objectName() == QLatin1String("frmStatusMonitor")) w->close();
  }
  CloseDevice(CurrentDevice());
  do {
    if (QuitRequested()) break;
    s.TerminalRestart = false;
    s.ChildFormOpen = true;
    QPointer<frmTerminal> t = new frmTerminal();
    t->Form_Load();
    QWidget *main = s.MainForm ? s.MainForm->widget() : nullptr;
    if (main && main->isVisible() && s.ChildFormOpen) main->hide();
    pumpUntil([&] { return !appState().ChildFormOpen || t.isNull(); }, -1);
    if (t) {
      t->Form_Unload();
      t->hide();
      delete t.data();
    }
  } while (s.TerminalRestart && !QuitRequested());
  if (buttons && !QuitRequested()) buttons->show();
}

// ---------------------------------------------------------------------------------------------
// Window

frmTerminal::frmTerminal(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetHelpContext(this, kHelpContext);
  setObjectName(QStringLiteral("frmTerminal"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(twipsToPx(kMinWidthTw), twipsToPx(kMinHeightTw));

  auto button = [this](const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::TabFocus);
    return b;
  };
  auto check = [this](const char *name, const char *caption) {
    auto *c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setObjectName(QLatin1String(name));
    c->setFocusPolicy(Qt::TabFocus);
    return c;
  };

  m_P1 = new TerminalScreen(this);
  const char *modeCaptions[3] = {"&Flash", "&Quick Flash", "Ter&minal"};
  for (int i = 0; i < 3; ++i) {
    m_Option1[i] = new QRadioButton(QString::fromUtf8(modeCaptions[i]), this);
    m_Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
    m_Option1[i]->setEnabled(false);
    m_Option1[i]->setFocusPolicy(Qt::TabFocus);
    connect(m_Option1[i], &QRadioButton::toggled, this, [this, i](bool on) { onOption(i, on); });
  }
  m_chkAlf = check("chkAlf", "&Auto LF in");
  m_chkAlfOut = check("chkAlfOut", "Auto &LF out");
  m_ChkEcho = check("ChkEcho", "&Local Echo");
  m_chkSniffer = check("chkSniffer", "S&niffer");
  m_chkSniffer->hide();
  m_chkSniffer->setEnabled(false);
  m_cmdSend = button("cmdSend", "&Send File");
  m_cmdAbort = button("cmdAbort", "&Abort Send");
  m_cmdAbort->hide();
  m_cmdCapture = button("cmdCapture", "Ca&pture");
  m_cmdCapture->setToolTip(QStringLiteral("Capture input to file"));
  m_cmdEndCapture = button("cmdEndCapture", "End");
  m_cmdEndCapture->hide();
  m_cmdSettings = button("cmdSettings", "Se&ttings");
  m_cmdSettings->setToolTip(QStringLiteral("Communications Settings"));
  m_cmdHelp = button("cmdHelp", "&Help");
  m_cmdExit = button("cmdExit", "E&xit");
  m_cmdZerlFlash = button("cmdZerlFlash", "Zerl flash &Command");
  m_cmdZerlFlash->hide();
  m_cmdPause = button("cmdPause", "Pause Display");
  m_cmdPause->hide();
  m_lblError = new QLabel(this);
  m_lblError->setObjectName(QStringLiteral("lblError"));
  QFont bold = m_lblError->font();
  bold.setBold(true);
  m_lblError->setFont(bold);
  m_lblError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_lblError->hide();
  m_Image1 = new QLabel(QStringLiteral("Zerl"), this);
  m_Image1->setObjectName(QStringLiteral("Image1"));
  m_Image1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont deco = m_Image1->font();
  deco.setBold(true);
  deco.setItalic(true);
  deco.setPointSize(deco.pointSize() + 6);
  m_Image1->setFont(deco);
  m_Image1->setStyleSheet(QStringLiteral("color: #003c8f"));
  for (QLineEdit **lamp : {&m_Text1, &m_Text2}) {
    *lamp = new QLineEdit(this);
    (*lamp)->setReadOnly(true);
    (*lamp)->setFocusPolicy(Qt::NoFocus);
    (*lamp)->setAlignment(Qt::AlignCenter);
  }
  m_Text1->setObjectName(QStringLiteral("Text1"));
  m_Text1->setText(QStringLiteral("RTS"));
  m_Text2->setObjectName(QStringLiteral("Text2"));
  m_Text2->setText(QStringLiteral("CTS"));
  setLamp(m_Text1, 0x808080);
  setLamp(m_Text2, 0x808080);
  m_StatusBar1 = new QStatusBar(this);
  m_StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  m_StatusBar1->setSizeGripEnabled(false);
  m_panel1 = new QLabel(m_StatusBar1);
  m_panel1->setObjectName(QStringLiteral("Panel1"));
  m_panel2 = new QLabel(m_StatusBar1);
  m_panel2->setObjectName(QStringLiteral("Panel2"));
  m_StatusBar1->addWidget(m_panel1, 1);
  m_StatusBar1->addWidget(m_panel2, 1);

  connect(m_P1, &TerminalScreen::keyPressed, this, &frmTerminal::onKey);
  connect(m_P1, &TerminalScreen::doubleClicked, this, &frmTerminal::P1_DblClick);
  connect(m_chkAlf, &QCheckBox::toggled, this, [this](bool on) {
    saveSetting("AutoLF", boolText(on));
    m_P1->setFocus();
  });
  connect(m_chkAlfOut, &QCheckBox::toggled, this, [this](bool on) {
    saveSetting("AutoLFout", boolText(on));
    m_P1->setFocus();
  });
  connect(m_ChkEcho, &QCheckBox::toggled, this, [this](bool on) {
    saveSetting("LocalEcho", boolText(on));
    m_P1->setFocus();
  });
  connect(m_chkSniffer, &QCheckBox::toggled, this, &frmTerminal::onSnifferToggled);
  connect(m_cmdSend, &QPushButton::clicked, this, &frmTerminal::SendFile);
  connect(m_cmdAbort, &QPushButton::clicked, this, [this] { AbortSend = true; });
  connect(m_cmdCapture, &QPushButton::clicked, this, &frmTerminal::cmdCapture_Click);
  connect(m_cmdEndCapture, &QPushButton::clicked, this, &frmTerminal::cmdEndCapture_Click);
  connect(m_cmdSettings, &QPushButton::clicked, this, &frmTerminal::cmdSettings_Click);
  connect(m_cmdHelp, &QPushButton::clicked, this, [] {
    if (diagnosticsState().openHelp) diagnosticsState().openHelp(kHelpContext);
  });
  connect(m_cmdExit, &QPushButton::clicked, this, [this] {
    AbortSend = true;
    m_closing = true;
    appState().ChildFormOpen = false;
  });
  connect(m_cmdZerlFlash, &QPushButton::clicked, this, &frmTerminal::cmdZerlFlash_Click);
  connect(m_cmdPause, &QPushButton::clicked, this, &frmTerminal::cmdPause_Click);

  connect(&m_comm, &MSComm::OnComm, this, &frmTerminal::MSCommTerm_OnComm);
  connect(&m_sock, &Winsock::DataArrival, this, &frmTerminal::WinsockTerm_DataArrival);
  connect(&m_sock, &Winsock::SendComplete, this, [this] { SendDone = true; });
  m_timer1.setTimerType(Qt::PreciseTimer);
  connect(&m_timer1, &QTimer::timeout, this, [this] { DelayTick = !DelayTick; });
  m_timer2.setInterval(10);
  connect(&m_timer2, &QTimer::timeout, this, &frmTerminal::Timer2_Timer);

  m_displayQueue = std::make_unique<clsStringBuilder>();
  m_reviewBuffer = std::make_unique<clsStringBuilder>();
  resize(minimumSize());
  onQuitRequested(this, [this] { endOnQuit(); });
}

void frmTerminal::endOnQuit() {
  AbortSend = true;
  m_closing = true;
  m_timer1.stop();
  m_timer2.stop();
  if (Capturing) {
    flushCapture();
    if (m_capture.isOpen() && m_captureLast != '\n')
      m_capture.write(m_captureLast == '\r' ? QByteArray("\n") : QByteArray("\r\n"));
    Capturing = false;
    m_capture.close();
  }
  TerminalPortClose();
  appState().ChildFormOpen = false;
}

frmTerminal::~frmTerminal() {
  m_timer1.stop();
  m_timer2.stop();
  flushCapture();
  m_capture.close();
}

const DeviceConfig &frmTerminal::device() const {
  const int i = qBound(0, int(CurrentDevice()), kDeviceCount - 1);
  return Devices()[size_t(i)];
}
bool frmTerminal::network() const { return device().UseTcp; }

QString frmTerminal::setting(const char *key, const QString &def) const {
  return GetSetting(appState().SettingsAppName, QLatin1String(kStartup), QLatin1String(key), def);
}
void frmTerminal::saveSetting(const char *key, const QString &value) {
  SaveSetting(appState().SettingsAppName, QLatin1String(kStartup), QLatin1String(key), value);
}

void frmTerminal::Form_Load() {
  TerminalLoaded = false;
  m_sniffer.SnifferTimeStampOn = false;
  setWindowTitle(QStringLiteral("Zerl Utility v") + GetVersionString() + appState().InstanceSuffix);
  if (IMainForm *mf = appState().MainForm) move(mf->widget()->pos());
  const int w = ReadInt32(setting("Terminal Width", QString::number(kMinWidthTw)));
  const int h = ReadInt32(setting("Terminal Height", QString::number(kMinHeightTw)));
  resize(twipsToPx(w), twipsToPx(h));
  Column = 0;
  Capturing = false;
  DisplayPaused = false;
  LoaderE0Count = 0;
  QuickFlashRetries = 5;
  m_timer2.start();

  show();
  PumpEvents();
  if (!m_activatedOnce) Form_Activate();

  int r;
  do {
    r = TerminalPortOpen();
  } while (r == kRetry && !m_closing);
  if (r != 1) {
    appState().ChildFormOpen = false;
    return;
  }
  if (appState().StartedForFlash && TerminalMode == 2) TerminalMode = 1;
  selectMode(TerminalMode);
  TerminalLoaded = true;
  CheckFlashAllowed();
}

void frmTerminal::changeEvent(QEvent *e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void frmTerminal::Form_Activate() {
  m_activatedOnce = true;
  // Once loaded in a flash start, the mode is not stored, so the one in force stays in force.
  if (!(TerminalLoaded && appState().StartedForFlash))
    TerminalMode = qint16(qBound(0, int(ReadInt16(setting("TMode", QStringLiteral("0")))), 2));
  m_chkAlf->setChecked(ReadTruth(setting("AutoLF", QStringLiteral("0"))));
  m_chkAlfOut->setChecked(ReadTruth(setting("AutoLFout", QStringLiteral("0"))));
  m_ChkEcho->setChecked(ReadTruth(setting("LocalEcho", QStringLiteral("0"))));
  if (!ReadTruth(setting("ShowSniffer", QStringLiteral("0")))) {
    m_chkSniffer->hide();
    m_cmdPause->hide();
    ReviewLimit = 32000;
    return;
  }
  if (network()) return;
  m_chkSniffer->setChecked(ReadTruth(setting("SniffZerl", QStringLiteral("0"))));
  m_chkSniffer->show();
  m_cmdPause->setVisible(TerminalMode == 2 && m_chkSniffer->isChecked());
  m_sniffer.SnifferTimeStampOn = ReadTruth(setting("SnifferTimeStamp", QStringLiteral("0")));
  appState().SnifferTimeStampOn = m_sniffer.SnifferTimeStampOn;
  // Thousands of characters. A stored text beyond the options' range would let the review
  // text grow to gigabytes (or overflow the limit): the range's top is the most it holds, and
  // a negative size cuts every append, as 0 does.
  const double kilo = ReadLeadingNumber(setting("reviewBufferSize", QStringLiteral("128")));
  ReviewLimit = ToInt32(qBound(0.0, kilo, double(kMaxReviewKilo))) * 1000;
}

void frmTerminal::onSnifferToggled(bool on) {
  saveSetting("SniffZerl", boolText(on));
  if (on) {
    m_chkAlf->setChecked(true);
    m_cmdPause->show();
  } else {
    m_cmdPause->hide();
  }
  ShowPauseState();
  m_P1->setFocus();
}

// ---------------------------------------------------------------------------------------------
// The port

int frmTerminal::TerminalPortOpen() {
  const DeviceConfig &d = device();
  if (d.UseTcp) {
    m_sniffer.SniffCrAsHex = false;
    m_sniffer.SniffFrameHex = false;
    const int st = m_sock.State();
    if (st != sckClosed && st != sckOpen && st != sckConnected) {
      m_sock.Close();
      pumpFor(50);
    }
    if (m_sock.State() != sckClosed) return 1;
    m_sock.setProtocol(0);
    m_sock.setRemoteHost(d.IpAddress);
    m_sock.setRemotePort(d.TcpPort);
    m_sock.Connect();
    const int timeout = commsState().TcpConnectTimeoutMs > 0 ? commsState().TcpConnectTimeoutMs
                                                             : kDefaultTcpConnectTimeoutMs;
    pumpUntil([this] { return m_sock.State() == sckConnected || m_sock.State() == sckError ||
                              m_closing; },
              timeout);
    if (m_sock.State() == sckConnected) return 1;
    const QString text = m_sock.RemoteHost() + QStringLiteral(" Port ") +
                         QString::number(m_sock.RemotePort()) + QStringLiteral(" is unavailable");
    return answerOf(MsgBox(text, MsgButtons::RetryCancel, MsgIcon::Critical));
  }
  deviceState().CurrentComPort = d.ComPort;
  if (!m_comm.PortOpen()) {
    const bool ok = m_comm.setCommPort(d.ComPort) &&
                    m_comm.setSettings(PortSettingsString(CurrentDevice())) &&
                    (m_comm.setRTSEnable(!commsState().Rs485TwoWire), m_comm.setPortOpen(true));
    if (!ok) {
      const QString text = m_comm.ErrorNumber() == comPortInvalid
                               ? SerialPortUnavailableText(d.ComPort, m_comm)
                               : m_comm.ErrorDescription();
      return answerOf(MsgBox(text, MsgButtons::RetryCancel, MsgIcon::Critical));
    }
    pumpFor(50);
  }
  m_sniffer.setDisplayFlags(d.Description, m_comm.Settings());
  return 1;
}

void frmTerminal::TerminalPortClose() {
  if (m_sock.State() != sckClosed) m_sock.Close();
  if (m_comm.PortOpen()) {
    (void)m_comm.Input();
    m_comm.setPortOpen(false);
  }
}

void frmTerminal::CheckFlashAllowed() {
  const bool serial = !network();
  for (QRadioButton *b : m_Option1) b->setEnabled(serial);
  m_chkSniffer->setEnabled(serial);
  if (serial) return;
  if (TerminalMode != 2) {
    TerminalMode = 2;
    selectMode(2);
    MsgBox(QStringLiteral("Flash Update is only for COM Ports.\rSwitching to terminal mode."),
           MsgButtons::Ok, MsgIcon::Critical);
  }
}

int frmTerminal::PortErrorPrompt(int number, const QString &description) {
  if (number == comPortInvalid) {
    QString text = QStringLiteral("The selected Port") + QString::number(m_comm.CommPort()) +
                   QStringLiteral(" is unavailable");
    if (!m_comm.OpenFailureDetail().isEmpty())
      text += QLatin1Char('\r') + m_comm.OpenFailureDetail();
    const MsgResult r = MsgBox(text, MsgButtons::RetryCancel, MsgIcon::Critical);
    if (r == MsgResult::Retry) {
      cmdSettings_Click();
      return 1;
    }
    return answerOf(r);
  }
  return answerOf(MsgBox(description, MsgButtons::RetryCancel, MsgIcon::Critical));
}

void frmTerminal::selectMode(int mode) {
  mode = qBound(0, mode, 2);
  if (m_Option1[size_t(mode)]->isChecked()) onOption(mode, true);
  else m_Option1[size_t(mode)]->setChecked(true);
}

void frmTerminal::onOption(int index, bool checked) {
  if (!checked) return;
  TerminalMode = qint16(index);
  if (!appState().StartedForFlash) saveSetting("TMode", QString::number(TerminalMode));
  modeChange();
}

void frmTerminal::modeChange() {
  const bool serial = !network();
  for (;;) {
    QString settings;
    int errNo = 0;
    QString errText;
    bool failed = false;
    if (TerminalMode == 2) {
      settings = PortSettingsString(CurrentDevice());
      m_cmdAbort->hide();
      m_cmdSend->show();
      showCaptureButton();
      m_cmdSettings->setEnabled(true);
      m_chkAlf->setEnabled(true);
      m_chkAlfOut->setEnabled(true);
      m_ChkEcho->setEnabled(true);
      m_chkSniffer->setEnabled(true);
      m_cmdZerlFlash->hide();
      m_cmdPause->setVisible(m_chkSniffer->isVisible() && m_chkSniffer->isChecked());
    } else {
      m_cmdAbort->hide();
      m_chkAlf->setEnabled(false);
      m_chkAlfOut->setEnabled(false);
      m_ChkEcho->setEnabled(false);
      m_chkSniffer->setEnabled(false);
      m_cmdSend->show();
      m_cmdPause->hide();
      m_cmdZerlFlash->show();
      if (serial) failed = !handshake(settings, errNo, errText);
    }
    if (!serial) {
      TerminalPortOpen();
      break;
    }
    if (!failed) {
      if (m_comm.PortOpen()) m_comm.setPortOpen(false);
      failed = !(m_comm.setCommPort(device().ComPort) && m_comm.setSettings(settings));
      if (!failed) {
        m_comm.setRTSEnable(true);
        failed = !m_comm.setPortOpen(true);
      }
      if (failed) {
        errNo = m_comm.ErrorNumber();
        errText = m_comm.ErrorDescription();
      }
    }
    if (!failed) break;
    if (PortErrorPrompt(errNo, errText) != kRetry || m_closing) return;
  }
  ShowPortStatus();
  m_P1->setFocus();
  m_P1->clearScreen();
  Column = 0;
  if (TerminalMode != 2) LoaderEscape();
}

bool frmTerminal::handshake(QString &loaderSettings, int &errNo, QString &errText) {
  const int m = TerminalMode == 0 ? 0 : 1;
  if (m_comm.PortOpen()) m_comm.setPortOpen(false);
  m_comm.setSettings(QLatin1String(kHandshakeRate[m]));
  m_comm.setCommPort(device().ComPort);
  if (!m_comm.setPortOpen(true) || !m_comm.Output(QByteArray(kSelector[m]))) {
    errNo = m_comm.ErrorNumber();
    errText = m_comm.ErrorDescription();
    return false;
  }
  delay(80);
  loaderSettings = QLatin1String(kLoaderRate[m]);
  return true;
}

void frmTerminal::delay(int ms) {
  m_timer1.stop();
  DelayTick = false;
  m_timer1.setInterval(ms);
  m_timer1.start();
  waitUntil([this] { return DelayTick; });
  DelayTick = false;
  m_timer1.stop();
}

void frmTerminal::LoaderEscape() {
  if (network() || !m_comm.PortOpen()) return;
  m_comm.Output(QByteArray(1, '\x1b'));
  DelayTick = false;
  m_timer1.setInterval(50);
  m_timer1.start();
  waitUntil([this] { return DelayTick; });
  m_comm.Output(QByteArray(1, '\x1b'));
  waitUntil([this] { return !DelayTick; });
  m_comm.Output(QByteArray(1, '\r'));
}

void frmTerminal::waitUntil(const std::function<bool()> &done) {
  QPointer<frmTerminal> self(this);
  pumpUntil([&] { return self.isNull() || m_closing || done(); }, -1);
  // Cut short by the end of the program: what waits on it stops as an abort.
  if (self && QuitRequested()) {
    AbortSend = true;
    m_closing = true;
  }
}

void frmTerminal::cmdSettings_Click() {
  int r;
  do {
    TerminalPortClose();
    if (diagnosticsState().showSetupDialog) diagnosticsState().showSetupDialog(this);
    r = TerminalPortOpen();
  } while (r == kRetry && !m_closing);
  CheckFlashAllowed();
  ShowPortStatus();
  m_P1->setFocus();
}

void frmTerminal::ShowPortStatus() {
  const DeviceConfig &d = device();
  m_panel1->setText(d.Description);
  if (d.UseTcp) m_panel2->setText(d.IpAddress + QLatin1Char(':') + QString::number(d.TcpPort));
  else
    m_panel2->setText(QStringLiteral(" Com") + QString::number(m_comm.CommPort()) + QLatin1Char(':') +
                      m_comm.Settings());
  ShowHandshakeLamps();
}

void frmTerminal::ShowHandshakeLamps() {
  if (network()) {
    setLamp(m_Text1, 0x808080);
    setLamp(m_Text2, 0x808080);
    return;
  }
  setLamp(m_Text1, m_comm.RTSEnable() ? 0x00C000 : 192);
  setLamp(m_Text2, m_comm.PortOpen() && m_comm.CTSHolding() ? 0x00C000 : 192);
}

// ---------------------------------------------------------------------------------------------
// Typed keys and screen events

void frmTerminal::onKey(QKeyEvent *e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (e->key() == Qt::Key_P && mods == (Qt::ShiftModifier | Qt::ControlModifier)) {
    showReview();
    return;
  }
  int code = -1;
  if (e->key() == Qt::Key_V && mods == Qt::ControlModifier) code = 22;
  else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) code = 13;
  else if (e->key() == Qt::Key_Escape) code = 27;
  else if (e->key() == Qt::Key_Tab) code = 9;
  else if (e->key() == Qt::Key_Backspace) code = 8;
  else if (!e->text().isEmpty()) code = e->text().at(0).unicode();
  if (code >= 0) P1_KeyPress(code);
}

void frmTerminal::P1_KeyPress(int code) {
  QString text;
  if (code == 22) text = QGuiApplication::clipboard()->text();
  else if (code >= 32 || code == 13 || code == 10 || code == 27) text = QString(QChar(code));
  if (code == 13 && !text.isEmpty() && m_chkAlfOut->isEnabled() && m_chkAlfOut->isChecked())
    text += QLatin1Char('\n');
  if (m_ChkEcho->isEnabled() && m_ChkEcho->isChecked()) QueueForDisplay(text);
  if (text.isEmpty()) return;
  bool ok;
  if (network()) {
    ok = m_sock.SendData(text.toLatin1());
  } else {
    ok = m_comm.Output(text.toLatin1());
    QuickFlashRetries = 5;
  }
  if (!ok) {
    appState().TerminalRestart = true;
    appState().ChildFormOpen = false;
    m_closing = true;
  }
}

void frmTerminal::P1_DblClick() {
  m_P1->clearScreen();
  Column = 0;
  m_reviewBuffer->Clear();
}

void frmTerminal::showReview() {
  DiagnosticsState &ds = diagnosticsState();
  if (!ds.review) {
    ds.review = new frmRichText();
    ds.review->Form_Load(this);
  }
  ds.review->show();
  ds.review->setReviewText(m_reviewBuffer->ToString());
}

void frmTerminal::mousePressEvent(QMouseEvent *e) {
  QWidget::mousePressEvent(e);
  m_P1->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Receive and display path

void frmTerminal::MSCommTerm_OnComm() {
  CommsState &cs = commsState();
  switch (m_comm.CommEvent()) {
  case comEventBreak:
  case comEventFrame:
  case comEventOverrun:
  case comEventRxOver:
  case comEventTxFull:
    ++cs.StatGeneralErrors;
    break;
  case comEventRxParity:
    ++cs.StatParityErrors;
    break;
  case comEventDCB:
    MsgBox(QStringLiteral("Com Port Device Error!"));
    m_closing = true;
    appState().ChildFormOpen = false;
    break;
  case comEvReceive:
    // With RTS off the sender should be holding; one that goes on anyway is drained into the
    // queue once its text passes the queue's cap, and the queue drops its oldest text.
    if (m_comm.RTSEnable() || m_comm.InBufferCount() > kDisplayQueueCap) ProcessReceived();
    break;
  default:
    break;
  }
}

void frmTerminal::WinsockTerm_DataArrival() {
  // As RTS holds a serial sender, a socket is held by leaving what arrives unread while the
  // display is behind: the system's receive window then fills and stops the peer. The tick
  // reads again once the queue is short.
  if (m_displayQueue->Length() > kRtsOffAbove) {
    m_socketHeld = true;
    return;
  }
  readSocket();
}

void frmTerminal::readSocket() {
  const QByteArray data = m_sock.GetData(kSocketReadChunk);
  if (!data.isEmpty()) QueueForDisplay(QString::fromLatin1(data));
  m_socketHeld = m_displayQueue->Length() > kRtsOffAbove;
}

void frmTerminal::ProcessReceived() {
  if (!m_comm.PortOpen()) return;
  for (;;) {
    const int waiting = m_comm.InBufferCount();
    if (waiting <= 0) break;
    if (TerminalMode == 2 && !m_chkSniffer->isChecked()) {
      m_comm.setInputLen(0);
      QueueForDisplay(QString::fromLatin1(m_comm.Input()));
    } else if (TerminalMode == 2) {
      m_comm.setInputLen(1);
      const QByteArray one = m_comm.Input();
      m_comm.setInputLen(0);
      if (one.isEmpty()) break;
      QueueForDisplay(m_sniffer.decode(QChar::fromLatin1(one[0])));
    } else {
      m_comm.setInputLen(0);
      QByteArray block = m_comm.Input();
      if (block.isEmpty()) block = " ";
      if (loaderWatch(block)) break;
      QueueForDisplay(QString::fromLatin1(block));
    }
  }
  if (m_displayQueue->Length() > kRtsOffAbove) m_comm.setRTSEnable(false);
}

bool frmTerminal::loaderWatch(const QByteArray &block) {
  if (TerminalMode == 0 && block.contains('\x91')) {
    m_comm.setPortOpen(false);
    // The switch runs once this receive event has returned: it reopens the port.
    QMetaObject::invokeMethod(this, [this] { selectMode(1); }, Qt::QueuedConnection);
    return true;
  }
  if (TerminalMode == 1 && block.contains('\xE0')) {
    for (char c : block) {
      if (c != '\xE0') continue;
      if (++LoaderE0Count > 3) {
        m_comm.setPortOpen(false);
        LoaderE0Count = 0;
        int next = 1;
        if (QuickFlashRetries > 0) {
          --QuickFlashRetries;
        } else {
          QuickFlashRetries = 5;
          next = 0;
        }
        QMetaObject::invokeMethod(this, [this, next] { selectMode(next); }, Qt::QueuedConnection);
        return true;
      }
    }
  }
  if (block.contains('.')) LineAcked = true;
  return false;
}

void frmTerminal::QueueForDisplay(const QString &text) {
  if (text.isEmpty()) return;
  m_displayQueue->Append(text);
  if (m_displayQueue->Length() > kDisplayQueueCap) {
    // Keep what a held queue holds, the newest text, and mark where the rest was cut.
    m_displayQueue->Remove(1, m_displayQueue->Length() - kRtsOffAbove);
    m_displayQueue->Overwrite(1, u"**********");
  }
  m_reviewBuffer->Append(text);
  const qint32 review = m_reviewBuffer->Length();
  if (review >= ReviewLimit) {
    // The usual cut, and as much more as this append brought beyond the limit, so the buffer
    // keeps its limit whatever size of text arrives at once.
    const qint32 cut = qMin(review, qMax(kReviewCut, review - qMax(ReviewLimit, 0) + 1));
    m_reviewBuffer->Remove(1, cut);
    m_reviewBuffer->Overwrite(1, u"**********");
  }
}

void frmTerminal::Timer2_Timer() {
  const qint32 n = qMin(m_displayQueue->Length(), kDrawPerTick);
  if (n > 0) {
    if (!DisplayPaused) {
      const QStringView part = m_displayQueue->ToStringPtr().left(n);
      for (QChar ch : part) PutDisplayChar(ch);
      flushCapture();
    }
    m_displayQueue->Remove(1, n);
  }
  if (network()) {
    if (m_socketHeld && m_displayQueue->Length() < kRtsOnBelow) readSocket();
    return;
  }
  if (!m_comm.RTSEnable() && m_displayQueue->Length() < kRtsOnBelow) {
    m_comm.setRTSEnable(true);
    if (m_comm.PortOpen() && m_comm.InBufferCount() > 0) ProcessReceived();
  }
  if (m_comm.PortOpen() && m_comm.InBufferCount() < 0 && m_comm.ErrorNumber() == comPortLost) {
    appState().TerminalRestart = true;
    appState().ChildFormOpen = false;
    m_closing = true;
  }
  ShowHandshakeLamps();
}

void frmTerminal::PutDisplayChar(QChar ch) {
  if (Capturing) m_captureOut.append(char(ch.unicode() & 0xFF));
  const ushort c = ch.unicode();
  if (c != 10 && c != 13 && c != 9) {
    m_P1->drawChar(ch);
    if (++Column >= m_P1->lineChars()) lineFeed();
  } else if (c == 13) {
    m_P1->carriageReturn();
    // The next characters overwrite the line from its start, so they wrap at its end.
    Column = 0;
    if (m_chkAlf->isEnabled() && m_chkAlf->isChecked()) {
      if (Capturing) m_captureOut.append('\n');
      lineFeed();
    }
  } else if (c == 10) {
    lineFeed();
  }
  m_P1->scrollIfAtBottom();
}

void frmTerminal::lineFeed() {
  m_P1->carriageReturn();
  m_P1->lineFeed();
  Column = 0;
}

void frmTerminal::ShowPauseState() {
  m_cmdPause->setText(DisplayPaused ? QStringLiteral("Display Paused") : QStringLiteral("Pause Display"));
  QPalette p = m_cmdPause->palette();
  p.setColor(QPalette::ButtonText, DisplayPaused ? QColor(255, 0, 0) : QColor(0, 0, 0));
  m_cmdPause->setPalette(p);
  QFont f = m_cmdPause->font();
  f.setBold(DisplayPaused);
  m_cmdPause->setFont(f);
}

void frmTerminal::cmdPause_Click() {
  DisplayPaused = !DisplayPaused;
  ShowPauseState();
}

// ---------------------------------------------------------------------------------------------
// Capture

void frmTerminal::showCaptureButton() {
  m_cmdCapture->setVisible(!Capturing);
  m_cmdEndCapture->setVisible(Capturing);
}

void frmTerminal::cmdCapture_Click() {
  FileDialogRequest req;
  req.title = QStringLiteral("Save To");
  req.initialDir = setting("Terminal Path", GetMyDocumentsPath());
  req.filter = QStringLiteral("Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All files (*.*)|*.*");
  // Captures append to the file chosen, so choosing an existing one is not a replacement.
  req.overwritePrompt = false;
  const FileDialogResult res = dialogs().saveFile(req);
  if (!res.accepted || res.path.isEmpty()) return;
  m_capture.close();
  m_capture.setFileName(res.path);
  QString reason;
  switch (OpenOutputFile(m_capture, res.path, true, false, &reason)) {
  case OutputFileOpen::Ok: break;
  case OutputFileOpen::NotRegular:
    MsgBox(reason);
    return;
  case OutputFileOpen::Failed: return;
  }
  m_captureLast = '\n';
  saveSetting("Terminal Path", QFileInfo(res.path).absolutePath());
  Capturing = true;
  showCaptureButton();
  m_P1->setFocus();
}

void frmTerminal::cmdEndCapture_Click() {
  flushCapture();
  Capturing = false;
  showCaptureButton();
  m_capture.close();
}

void frmTerminal::flushCapture() {
  if (m_captureOut.isEmpty()) return;
  if (!m_capture.isOpen()) {
    m_captureOut.clear();
    return;
  }
  const QByteArray out = m_captureOut;
  m_captureOut.clear();
  m_captureLast = out.back();
  // Each tick's characters reach the file at once, so a crash loses at most one tick.
  if (m_capture.write(out) != out.size() || !m_capture.flush()) endCaptureAfterFailure();
}

void frmTerminal::endCaptureAfterFailure() {
  const QString name = m_capture.fileName();
  Capturing = false;
  m_capture.close();
  showCaptureButton();
  MsgBox(QStringLiteral("The capture file could not be written:\r") + QDir::toNativeSeparators(name) +
             QStringLiteral("\rCapturing has ended."),
         MsgButtons::Ok, MsgIcon::Critical);
}

// ---------------------------------------------------------------------------------------------
// Send File

bool frmTerminal::sendBytes(const QByteArray &bytes) {
  if (network()) {
    SendDone = false;
    return m_sock.SendData(bytes);
  }
  return m_comm.Output(bytes);
}

void frmTerminal::SendFile() {
  if (m_sending) return;
  const bool flash = TerminalMode != 2;
  const bool lineDelay = ReadTruth(setting("LineDelay", QStringLiteral("False")));
  const qint16 lineDelayMs = ReadInt16(setting("LineDelayTime", QStringLiteral("0")));
  const char *folderKey = flash ? "Flash Path" : "Data Path";

  FileDialogRequest req;
  req.title = QStringLiteral("Open File");
  req.filter = QStringLiteral("Flash Files (*.txt)|*.txt|All files (*.*)|*.*");
  req.fileName = m_lastSendFile.mid(m_lastSendFile.lastIndexOf(QLatin1Char('/')) + 1);
  req.initialDir = setting(folderKey, GetMyDocumentsPath());
  const FileDialogResult res = dialogs().openFile(req);
  auto restoreButtons = [this] {
    m_cmdSend->show();
    m_cmdAbort->hide();
    m_cmdCapture->setEnabled(true);
    m_cmdSettings->setEnabled(true);
    m_cmdZerlFlash->setEnabled(true);
  };
  if (!res.accepted) {
    if (flash) LoaderEscape();
    return;
  }
  m_lastSendFile = res.path;
  // Read line by line as it is sent, but only from a regular file of a sane size: a FIFO would
  // block the window here.
  QFile file;
  const InputFileCheck check = OpenInputFile(file, res.path);
  if (check != InputFileCheck::Ok) {
    QString refused = InputFileProblem(res.path, check);
    if (refused.isEmpty()) {
      // It could not be opened: the system's reason.
      QFile probe(res.path);
      probe.open(QIODevice::ReadOnly);
      refused = probe.errorString();
    }
    MsgBox(refused);
    if (flash) LoaderEscape();
    return;
  }
  saveSetting(folderKey, QFileInfo(res.path).absolutePath());

  m_sending = true;
  QPointer<frmTerminal> self(this);
  AbortSend = false;
  m_cmdSend->hide();
  m_cmdAbort->show();
  m_cmdCapture->setEnabled(false);
  m_cmdSettings->setEnabled(false);
  m_cmdZerlFlash->setEnabled(false);
  m_P1->setFocus();

  QString failure;
  bool timedOut = false;
  // Lines end at CR, LF or CR LF.
  QByteArray pending = file.read(65536);
  qsizetype pos = 0;
  auto nextLine = [&](QByteArray &line) -> bool {
    for (;;) {
      const qsizetype cr = pending.indexOf('\r', pos), lf = pending.indexOf('\n', pos);
      qsizetype end = cr < 0 ? lf : (lf < 0 ? cr : qMin(cr, lf));
      // A CR at the end of what was read may still be followed by its LF.
      if (end >= 0 && !(pending[end] == '\r' && end + 1 == pending.size() && !file.atEnd())) {
        line = pending.mid(pos, end - pos);
        pos = end + 1;
        if (pending[end] == '\r' && pos < pending.size() && pending[pos] == '\n') ++pos;
        return true;
      }
      if (file.atEnd()) {
        if (pos >= pending.size()) return false;
        line = pending.mid(pos);
        pos = pending.size();
        return true;
      }
      pending = pending.mid(pos) + file.read(65536);
      pos = 0;
    }
  };
  QByteArray line;
  while (!AbortSend && nextLine(line)) {
    if (flash) {
      if (line.isEmpty() || line.size() > 200) {
        failure = QStringLiteral("Invalid file format");
        break;
      }
      m_timer1.stop();
      m_timer1.setInterval(1500);
      DelayTick = false;
      LineAcked = false;
      m_timer1.start();
      if (!m_comm.Output(line + '\r')) {
        failure = m_comm.ErrorDescription();
        break;
      }
      waitUntil([this] { return LineAcked || AbortSend || DelayTick; });
      if (!self) return;
      if (!LineAcked && DelayTick) AbortSend = true;
      continue;
    }
    QByteArray text = line + '\r';
    if (m_chkAlfOut->isChecked()) text += '\n';
    if (!sendBytes(text)) {
      failure = network() ? m_sock.ErrorDescription() : m_comm.ErrorDescription();
      break;
    }
    if (m_ChkEcho->isChecked()) QueueForDisplay(QString::fromLatin1(text));
    if (lineDelay && lineDelayMs != 0) {
      m_timer1.setInterval(lineDelayMs);
      DelayTick = false;
      m_timer1.start();
      waitUntil([this] { return DelayTick || AbortSend; });
      if (!self) return;
      DelayTick = false;
      m_timer1.stop();
    }
    PumpEvents();
    if (!self) return;
    if (network()) waitUntil([this] { return SendDone || AbortSend; });
    else {
      while (!AbortSend && !m_closing && !QuitRequested() && m_comm.OutBufferCount() > 100) pumpFor(5);
    }
    if (!self) return;
    waitUntil([this] { return m_displayQueue->Length() <= 200 || AbortSend; });
    if (!self) return;
  }
  if (flash) timedOut = AbortSend && DelayTick && failure.isEmpty() && !m_closing;
  file.close();
  m_sending = false;
  if (!failure.isEmpty()) {
    MsgBox(failure);
    if (flash) LoaderEscape();
  } else if (flash) {
    if (timedOut) MsgBox(QStringLiteral("Communications timed out"), MsgButtons::Ok, MsgIcon::Exclamation);
    if (AbortSend && !m_closing) LoaderEscape();
  }
  restoreButtons();
}

// ---------------------------------------------------------------------------------------------
// Flash command

void frmTerminal::cmdZerlFlash_Click() {
  const int com = deviceState().CurrentComPort;
  if (m_comm.PortOpen()) m_comm.setPortOpen(false);
  linkHost().MSComm1(com).setPortOpen(false);
  const QString reply = ZerlQuery(QStringLiteral("Z099") + QChar::fromLatin1(ETX), CurrentDevice(), false);
  linkHost().MSComm1(com).setPortOpen(false);
  QPointer<frmTerminal> self(this);
  if (reply.isEmpty() || reply.at(0) != QChar::fromLatin1(ACK)) {
    m_cmdZerlFlash->hide();
    m_lblError->setText(reply);
    m_lblError->show();
    pumpFor(1000);
    if (!self) return;
    m_lblError->hide();
    m_cmdZerlFlash->show();
  } else {
    pumpFor(500);
    if (!self) return;
  }
  if (!m_closing) modeChange();
}

// ---------------------------------------------------------------------------------------------
// Size, closing

void frmTerminal::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  applyLayout();
}

void frmTerminal::applyLayout() {
  if (isMinimized()) return;
  const int left = 8, top = 58;
  const int lh = m_P1->lineHeight();
  // The screen is a whole number of lines high.
  const int avail = height() - (top + twipsToPx(1020));
  const int rows = qMax(1, int(std::lround(double(avail) / lh)));
  const int screenH = rows * lh;
  const int screenW = qMax(width() - int(2.75 * left), twipsToPx(kMinScreenWidthTw));
  const bool lower = m_lastScreenHeight >= 0 && screenH < m_lastScreenHeight;
  m_P1->setGeometry(left, top, screenW, screenH);
  m_lastScreenHeight = screenH;

  int x = left;
  for (QRadioButton *b : m_Option1) {
    b->adjustSize();
    b->move(x, 6);
    x += b->width() + 10;
  }
  x = left;
  for (QCheckBox *c : {m_chkAlf, m_chkAlfOut, m_ChkEcho, m_chkSniffer}) {
    c->adjustSize();
    c->move(x, 30);
    x += c->width() + 12;
  }
  m_Image1->setGeometry(width() - 200, 28, 190, 26);
  for (QPushButton *b : {m_cmdZerlFlash, m_cmdPause}) {
    b->adjustSize();
    b->move(width() - b->width() - 10, 4);
  }
  m_lblError->setGeometry(m_cmdZerlFlash->x() - 40 - 260, 4, 260, m_cmdZerlFlash->height());

  const int by = top + screenH + 6;
  x = left;
  for (std::pair<QPushButton *, QPushButton *> pair :
       {std::pair{m_cmdSend, m_cmdAbort}, std::pair{m_cmdCapture, m_cmdEndCapture},
        std::pair{m_cmdSettings, (QPushButton *)nullptr}, std::pair{m_cmdHelp, (QPushButton *)nullptr},
        std::pair{m_cmdExit, (QPushButton *)nullptr}}) {
    pair.first->setGeometry(x, by, 84, 26);
    if (pair.second) pair.second->setGeometry(x, by, 84, 26);
    x += 90;
  }
  m_Text1->setGeometry(left + screenW - twipsToPx(1230), by + 2, 30, 22);
  m_Text2->setGeometry(m_Text1->x() + twipsToPx(480), by + 2, 30, 22);
  m_StatusBar1->setGeometry(0, height() - 22, width(), 22);

  if (lower) m_P1->clearScreen();
  if (lower) Column = 0;
  if (TerminalLoaded) {
    saveSetting("Terminal Width", QString::number(pxToTwips(width())));
    saveSetting("Terminal Height", QString::number(pxToTwips(height())));
  }
}

void frmTerminal::closeEvent(QCloseEvent *e) {
  AbortSend = true;
  m_closing = true;
  appState().ChildFormOpen = false;
  e->accept();
}

void frmTerminal::Form_Unload() {
  if (QuitRequested()) endOnQuit();
  m_closing = true;
  AbortSend = true;
  m_timer1.stop();
  m_timer2.stop();
  if (m_comm.PortOpen()) m_comm.setPortOpen(false);
  commsState().ReplyText.clear();
  commsState().RxComplete = true;
  if (Capturing) cmdEndCapture_Click();
  m_displayQueue->Clear();
  m_reviewBuffer->Clear();
  if (IMainForm *mf = appState().MainForm) mf->widget()->move(pos());
  m_sock.Close();
  appState().ChildFormOpen = false;
}

} // namespace zerl
