/*
 * Mirrors the front panel of the 64x, TRM310 and TRM330 instruments in one window whose layout
 * depends on AppState's ModelCode. Handlers set flags, and the comms tick works through them in a
 * fixed order: Z102 once, then a pending key, then a close request, then the M100 status query.
 * The H, A and P values in that status decide which text lines, lamps and bitmap are refreshed, so
 * unchanged parts cost no traffic. m_screen holds the display content and m_blink the blink
 * phases; a separate blink timer asks for repaints, which the comms tick carries out. Form_Load
 * has to run after construction to choose the layout and start the polling.
 */
#include "diagnostics/frm64xEmu.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/Utilities.h"
#include "common/frmProgress.h"
#include "comms/FileTransfer.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/frmPanelParts.h"
#include "diagnostics/frmTerminal.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"

namespace zerl {

namespace {

void placeTw(QWidget *w, int left, int top, int width, int height) {
  w->setGeometry(twipsRectToPx(left, top, width, height));
}

// Indexed by navigation button: up, down, left, right and Esc. Esc is one of them here, so it
// repeats when held, just like the arrows.
const char *kNavCommands[5] = {"M102", "M103", "M104", "M105", "M113"};

} // namespace

frm64xEmu::frm64xEmu(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frm64xEmu"));
  setFocusPolicy(Qt::StrongFocus);
  resize(twipsToPx(11985), twipsToPx(5280));

  m_ImageBg = new QLabel(this);
  m_ImageBg->setObjectName(QStringLiteral("ImageBg"));
  placeTw(m_ImageBg, 0, 0, 11985, 5280);
  // ImageBg starts at the window's origin, so the LCD rectangle in window coordinates is also
  // right inside the picture. It has to match the one given to picLCD below.
  m_ImageBg->setPixmap(PanelBackgroundPixmap(m_ImageBg->size(), twipsRectToPx(3026, 480, 6900, 2100)));

  m_picLCD = new QLabel(this);
  m_picLCD->setObjectName(QStringLiteral("picLCD"));
  placeTw(m_picLCD, 3026, 480, 6900, 2100);

  auto label = [this](const char *name, const char *text, int l, int t, int w, int h) {
    auto *x = new QLabel(QLatin1String(text), this);
    x->setObjectName(QLatin1String(name));
    x->setStyleSheet(QStringLiteral("color: #e8e8e8; font-weight: bold;"));
    placeTw(x, l, t, w, h);
    return x;
  };
  label("lbl310", "TRM310", 3026, 150, 1300, 300)->hide(); // shown for the TRM310 only
  label("lblTRM330", "TRM330", 4500, 150, 1300, 300);
  label("lblCalibrator", "Calibrator", 6000, 150, 1800, 300);

  m_fraKeypadL = new QFrame(this);
  m_fraKeypadL->setObjectName(QStringLiteral("fraKeypadL"));
  placeTw(m_fraKeypadL, 300, 1500, 2500, 3500);
  const char *navNames[5] = {"btnNav_0", "btnNav_1", "btnNav_2", "btnNav_3", "btnNav_4"};
  const QString navCaptions[5] = {QStringLiteral("\u25B2"), QStringLiteral("\u25BC"), QStringLiteral("\u25C0"),
                                  QStringLiteral("\u25B6"), QStringLiteral("Esc")};
  const int navPos[5][2] = {{900, 100}, {900, 1200}, {150, 650}, {1650, 650}, {150, 1900}};
  for (int i = 0; i < 5; ++i) {
    // The fifth button, Esc, is 1000 twips wide and the four arrows 700.
    m_btnNav[size_t(i)] = skinButton(m_fraKeypadL, navNames[i], navCaptions[i], navPos[i][0], navPos[i][1],
                                     i == 4 ? 1000 : 700, 500);
    m_btnNav[size_t(i)]->installEventFilter(this);
  }
  connect(skinButton(m_fraKeypadL, "btnEnter", QStringLiteral("Enter"), 900, 650, 700, 500), &QPushButton::clicked,
          this, [this] { queue(QStringLiteral("M101")); });
  // Several codes belong to two buttons: M106 to Fn and Start, M108 to Read and F1, M111 to Store
  // and Help, M110 to Power and F2. layoutByModel hides one of each pair, so a given model shows a
  // single button per code.
  connect(skinButton(m_fraKeypadL, "btnFn", QStringLiteral("Fn"), 1350, 1900, 1000, 500), &QPushButton::clicked,
          this, [this] { queue(QStringLiteral("M106")); });
  connect(skinButton(m_fraKeypadL, "btnRead", QStringLiteral("Read"), 150, 2600, 1000, 500), &QPushButton::clicked,
          this, [this] { queue(QStringLiteral("M108")); });
  connect(skinButton(m_fraKeypadL, "btnStore", QStringLiteral("Store"), 1350, 2600, 1000, 500),
          &QPushButton::clicked, this, [this] { queue(QStringLiteral("M111")); });

  m_fraKeypadR = new QFrame(this);
  m_fraKeypadR->setObjectName(QStringLiteral("fraKeypadR"));
  placeTw(m_fraKeypadR, 10200, 480, 1600, 4400);
  connect(skinButton(m_fraKeypadR, "btnF1", QStringLiteral("F1"), 150, 100, 1300, 500), &QPushButton::clicked, this,
          [this] { queue(QStringLiteral("M108")); });
  connect(skinButton(m_fraKeypadR, "btnHelp", QStringLiteral("Help"), 150, 700, 1300, 500), &QPushButton::clicked,
          this, [this] { queue(QStringLiteral("M111")); });
  connect(skinButton(m_fraKeypadR, "btnF2", QStringLiteral("F2"), 150, 1300, 1300, 500), &QPushButton::clicked, this,
          [this] { queue(QStringLiteral("M110")); });
  connect(skinButton(m_fraKeypadR, "btnUtils", QStringLiteral("Utils"), 150, 1900, 1300, 500, "Utilities Shortcut"),
          &QPushButton::clicked, this, [this] { queue(QStringLiteral("M114")); });
  connect(skinButton(m_fraKeypadR, "btnSetup", QStringLiteral("Setup"), 150, 3000, 1300, 500, "Settings"),
          &QPushButton::clicked, this, [this] {
            // The dialog is a hook that may be unset; then the button does nothing.
            if (diagnosticsState().showSetupDialog) diagnosticsState().showSetupDialog(this);
          });
  connect(skinButton(m_fraKeypadR, "btnExit", QStringLiteral("Exit"), 150, 3600, 1300, 500, "Exit"),
          &QPushButton::clicked, this, [this] { m_CloseRequested = true; });

  m_Frame2 = new QFrame(this);
  m_Frame2->setObjectName(QStringLiteral("Frame2"));
  placeTw(m_Frame2, 3026, 2700, 6900, 2300);
  connect(skinButton(m_Frame2, "btnStart", QStringLiteral("Start"), 4300, 200, 1150, 500), &QPushButton::clicked,
          this, [this] { queue(QStringLiteral("M106")); });
  connect(skinButton(m_Frame2, "btnReset", QStringLiteral("Reset"), 5600, 200, 1150, 500), &QPushButton::clicked,
          this, [this] { queue(QStringLiteral("M107")); });
  QPushButton *standby = skinButton(m_Frame2, "btnStandby", QStringLiteral("Standby"), 4300, 850, 1150, 500);
  // Standby sends M112 when pressed and M109 when let go, so the instrument can see how long it is
  // held.
  connect(standby, &QPushButton::pressed, this, [this] { queue(QStringLiteral("M112")); });
  connect(standby, &QPushButton::released, this, [this] { queue(QStringLiteral("M109")); });
  connect(skinButton(m_Frame2, "btn330Power", QStringLiteral("Power"), 5600, 850, 1150, 500), &QPushButton::clicked,
          this, [this] {
            // Asked before queueing, because the switch-off cannot be undone from here. With model
            // code 33, the tick also closes the panel once this M110 has been sent.
            if (MsgBox(QStringLiteral("If you turn the power off you will not be able to turn it back on again "
                                      "remotely. Are you sure that you want to turn the instrument off?"),
                       MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes)
              queue(QStringLiteral("M110"));
          });
  const char *ledNames[3][2] = {{"imgLedNfail_0", "imgLedNfail_1"},
                                {"imgLedPass_0", "imgLedPass_1"},
                                {"imgLedPfail_0", "imgLedPfail_1"}};
  const char *ledCaptions[3] = {"N-Fail", "Pass", "P-Fail"};
  const QColor ledColours[3] = {QColor(230, 30, 30), QColor(30, 200, 50), QColor(230, 30, 30)};
  for (int j = 0; j < 3; ++j) {
    for (int lit = 0; lit < 2; ++lit) {
      auto *img = new QLabel(m_Frame2);
      img->setObjectName(QLatin1String(ledNames[j][lit]));
      img->setPixmap(PanelLedPixmap(ledColours[j], lit, twipsToPx(360)));
      // Until the opening moves them, the lit images stand beside the dark ones.
      placeTw(img, 300 + j * 1300 + (lit ? 480 : 0), 250, 360, 360);
      // The dark image stays visible for good on models with lamps; paintLcd toggles just the lit
      // image above it.
      img->setVisible(!lit);
      m_leds[size_t(j)][size_t(lit)] = img;
    }
    auto *cap = new QLabel(QLatin1String(ledCaptions[j]), m_Frame2);
    cap->setObjectName(QStringLiteral("lblLed_%1").arg(j));
    cap->setStyleSheet(QStringLiteral("color: #e8e8e8;"));
    placeTw(cap, 150 + j * 1300, 650, 900, 300);
  }
  auto picture = [](QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h) {
    auto *p = new QLabel(parent);
    p->setObjectName(QLatin1String(name));
    placeTw(p, l, t, w, h);
    // The label must already have its size, as the icon is drawn to fit it.
    p->setPixmap(PanelIconPixmap(text, p->size()));
    return p;
  };
  m_Image1 = picture(m_Frame2, "Image1", QStringLiteral("Drop .tav"), 200, 1150, 1300, 900);
  m_Image1->setAcceptDrops(true);
  m_Image1->setToolTip(QStringLiteral("Drop a data file here to send it to the instrument"));
  m_Image1->installEventFilter(this);
  m_Image2 = picture(m_Frame2, "Image2", QStringLiteral("Zerl"), 1700, 1300, 900, 500);
  label("Label1", "_", 0, 0, 200, 300)->setParent(m_Frame2);
  label("Label2", "+", 0, 0, 200, 300)->setParent(m_Frame2);
  // setParent puts a widget at the corner of its new parent, so the real position is set after the
  // move into Frame2.
  findChild<QLabel *>(QStringLiteral("Label1"))->move(twipsToPx(2700), twipsToPx(1350));
  findChild<QLabel *>(QStringLiteral("Label2"))->move(twipsToPx(2950), twipsToPx(1350));
  picture(m_Frame2, "Img330Pneu1", QStringLiteral("Pneu 1"), 3300, 1200, 800, 400);
  picture(m_Frame2, "Img330Pneu2", QStringLiteral("Pneu 2"), 4200, 1200, 800, 400);
  picture(m_Frame2, "Img330Test", QStringLiteral("Test"), 5100, 1200, 800, 400);
  picture(m_Frame2, "Img330T", QStringLiteral("T"), 3300, 1700, 500, 400);
  picture(m_Frame2, "Img330P", QStringLiteral("P"), 3900, 1700, 500, 400);
  picture(m_Frame2, "Img330Pt100", QStringLiteral("Pt100"), 4500, 1700, 800, 400);
  picture(this, "ImgUSBA", QStringLiteral("USB A"), 1100, 5000 - 0, 900, 260);
  picture(this, "ImgUSBB", QStringLiteral("USB B"), 2050, 5000 - 0, 900, 260);
  // Mouse presses on these children would not reach the form by themselves; the filter lets them
  // drag the frameless window. Image1 got its filter above.
  for (QWidget *w : {static_cast<QWidget *>(m_fraKeypadL), static_cast<QWidget *>(m_fraKeypadR),
                     static_cast<QWidget *>(m_picLCD), static_cast<QWidget *>(m_ImageBg)})
    w->installEventFilter(this);
  // The background covers the whole window and must stay below its siblings, or it would hide the
  // frames and buttons.
  m_ImageBg->lower();
  m_picLCD->raise();

  m_tmrComms.setInterval(15);
  connect(&m_tmrComms, &QTimer::timeout, this, &frm64xEmu::tmrComms_Timer);
  m_tmrBlink.setInterval(100);
  connect(&m_tmrBlink, &QTimer::timeout, this, &frm64xEmu::tmrBlink_Timer);
  // The blink timer runs from here on, while the comms timer waits for Form_Load. Until then a
  // blink can do no more than set the repaint flag.
  m_tmrBlink.start();
  m_tmrMouseRepeat.setInterval(50);
  // Repeat delay in ticks of 50 ms, read back at each press: six ticks count it down, and the
  // seventh, at about 350 ms, sends the command again.
  m_tmrMouseRepeat.setProperty("Tag", QStringLiteral("6"));
  connect(&m_tmrMouseRepeat, &QTimer::timeout, this, &frm64xEmu::tmrMouseRepeat_Timer);

  detectFlashLoader = [] { return DetectFlashLoader(); };
  runCommsTerminal = [] { RunCommsTerminal(); };
}

frm64xEmu::~frm64xEmu() { unloadNow(); }

QPushButton *frm64xEmu::skinButton(QWidget *parent, const char *name, const QString &caption, int l, int t, int w,
                                   int h, const char *tip) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  // The form must keep the keyboard focus, otherwise keyPressEvent would miss keys after a click.
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(PanelButtonStyle());
  if (tip) b->setToolTip(QLatin1String(tip));
  placeTw(b, l, t, w, h);
  return b;
}

void frm64xEmu::Form_Load() {
  AppState &s = appState();
  if (s.MainForm && s.MainForm->widget()) move(s.MainForm->widget()->pos());
  m_Dragging = false;
  m_KeyPending = false;
  m_TimeoutCount = 0;
  commsState().ActiveRetries = 0;
  commsState().CommsTimeoutMs = 100;
  m_screen.reset();
  // Shows each button first, since layoutByModel only hides the ones a model lacks. The reverse
  // order would bring those back.
  for (QPushButton *b : findChildren<QPushButton *>()) b->setVisible(true);
  m_fraKeypadL->show();
  m_fraKeypadR->show();
  layoutByModel();
  // Painted after layoutByModel, which may have changed ModelCode from 31 to 33.
  m_lcdImage = m_screen.paint(s.ModelCode, false);
  m_picLCD->setPixmap(QPixmap::fromImage(m_lcdImage));
  m_CloseRequested = false;
  // Makes the first tick send Z102 before any key or query.
  m_Z102Pending = true;
  m_tmrComms.start();
}

// Starts from the full set of controls and takes away what the model lacks. Code 64 has its own
// branch; any other code gets the smaller layout without lamps.
void frm64xEmu::layoutByModel() {
  AppState &s = appState();
  // Finds widgets by object name, so the names must match those given in the constructor. A name
  // that is not found is skipped.
  auto hideAll = [this](std::initializer_list<const char *> names) {
    for (const char *n : names)
      if (QWidget *w = findChild<QWidget *>(QLatin1String(n))) w->hide();
  };
  if (s.ModelCode == QLatin1String("64")) {
    setWindowTitle(QStringLiteral("TRM64x Remote UI"));
    // The lit images were created after the dark ones and lie above them, so once moved they cover
    // them whenever shown.
    for (auto &led : m_leds) led[1]->move(led[0]->pos());
    hideAll({"btnRead", "btnFn", "btnStore", "lblTRM330", "lblCalibrator", "Img330Pneu1", "Img330Pneu2",
             "Img330Test", "Img330T", "Img330P", "Img330Pt100", "ImgUSBA", "btn330Power"});
    placeTw(findChild<QWidget *>(QStringLiteral("ImgUSBB")), 400, 1080, 900, 260);
    m_ledsShown = true;
    return;
  }
  if (s.ModelCode == QLatin1String("31")) {
    // From here on the TRM310 counts as model 33 throughout the program state, so later tests
    // against 33 cover both instruments. The window title and lbl310 keep the difference visible.
    s.ModelCode = QStringLiteral("33");
    setWindowTitle(QStringLiteral("TRM310 Remote UI"));
    findChild<QWidget *>(QStringLiteral("lbl310"))->show();
    hideAll({"Img330T", "Img330P", "Img330Test", "Img330Pt100"});
  } else {
    setWindowTitle(QStringLiteral("TRM330 Remote UI"));
    hideAll({"lbl310"});
  }
  for (auto &led : m_leds) {
    led[0]->hide();
    led[1]->hide();
  }
  // The byte array behind this pointer is a temporary that lives until the end of the full
  // statement, long enough for hideAll to use the name.
  for (int j = 0; j < 3; ++j) hideAll({QStringLiteral("lblLed_%1").arg(j).toLatin1().constData()});
  hideAll({"btnReset", "btnStart", "btnStandby", "btnHelp", "btnF1", "btnF2", "btnUtils", "Label1", "Label2",
           "Image2"});
  // Tells paintLcd to leave the lamps alone; without this it would show lit images again on a
  // layout that has none.
  m_ledsShown = false;
  // The first two cuts are in pixels and the last in twips. All are taken from the current size,
  // so this branch is meant to run once for each window.
  m_Frame2->resize(m_Frame2->width(), m_Frame2->height() - 26);
  m_ImageBg->resize(m_ImageBg->width(), m_ImageBg->height() - 20);
  resize(width(), height() - twipsToPx(360));
}

// Holds one command at a time; the newest one wins if the tick has not yet sent the last.
void frm64xEmu::queue(const QString &command) {
  m_KeyCommand = command;
  m_KeyPending = true;
}

void frm64xEmu::keyDown(int vkey, PanelShift shift) {
  // The key map depends on the model, so the code is read at each key press and not stored. A
  // close key outranks a command.
  const PanelKey k = Panel64xKey(vkey, shift, appState().ModelCode);
  if (k.close) m_CloseRequested = true;
  else if (!k.command.isEmpty()) queue(k.command);
}

// Queues the button's command and starts the repeat timer. Shift+Ctrl with the up arrow sends M115
// instead, without repeating.
void frm64xEmu::btnNav_MouseDown(int index, PanelShift shift) {
  if (index == 0 && shift == PanelShift::ShiftCtrl) {
    queue(QStringLiteral("M115"));
    return;
  }
  m_tmrMouseRepeat.start();
  m_RepeatDelay = ReadInt16(m_tmrMouseRepeat.property("Tag").toString());
  if (index >= 0 && index <= 4) m_KeyCommand = QLatin1String(kNavCommands[index]);
  m_KeyPending = true;
}

void frm64xEmu::tmrMouseRepeat_Timer() {
  // m_KeyCommand is left in place after sending, so raising the flag is enough to send it again.
  if (m_RepeatDelay <= 0) m_KeyPending = true;
  else --m_RepeatDelay;
}

// Usually this just stops the repeat timer, as the press already queued the command. Without a
// running timer the command is queued here.
void frm64xEmu::btnNav_MouseUp(int index) {
  if (m_tmrMouseRepeat.isActive()) {
    m_tmrMouseRepeat.stop();
  } else {
    if (index >= 0 && index <= 4) m_KeyCommand = QLatin1String(kNavCommands[index]);
    m_KeyPending = true;
  }
  // M104 is followed by M109 on release. The separate flag keeps the two in order: if M104 is
  // still pending, it goes in one tick and M109 in the next.
  if (m_KeyCommand == QLatin1String("M104")) m_ReleasePending = true;
}

void frm64xEmu::tmrBlink_Timer() {
  // Painting is left to the comms tick, so blink changes and new screen data end up in the same
  // repaint.
  if (m_blink.tick(m_LedState)) m_RepaintPending = true;
}

void frm64xEmu::RemoteExchange(const QString &command) {
  PanelRemoteExchange(poll(), command, [this] { RecoverFromFlashLoader(); });
}

void frm64xEmu::RecoverFromFlashLoader() {
  // During recovery the main window is moved to where the panel stands, if there is one.
  PanelRecoverFromFlashLoader(poll(), detectFlashLoader, runCommsTerminal, [this] {
    if (appState().MainForm && appState().MainForm->widget()) appState().MainForm->widget()->move(pos());
  });
}

// One polling pass. An exchange can let other events run, so the panel may be deleted or get new
// input meanwhile; that is why self is tested after each one and flags are cleared beforehand.
void frm64xEmu::tmrComms_Timer() {
  // Leaves when a pass is already under way, the panel is unloaded, another exchange is waiting or
  // the program is quitting. The timer keeps running, so a skipped pass is made up by a later one.
  if (m_inTick || m_unloaded || ExchangeWaiting() || QuitRequested()) return;
  m_inTick = true;
  const QPointer<frm64xEmu> self(this);
  // Resets m_inTick on every return below, provided the panel still exists.
  struct Leave {
    QPointer<frm64xEmu> w;
    ~Leave() {
      if (w) w->m_inTick = false;
    }
  } leave{self};
  AppState &s = appState();
  s.CommsBusy = true;
  m_portFailed = false;
  const QChar etx = QChar(ETX), enq = QChar(ENQ);
  if (m_Z102Pending) {
    m_Z102Pending = false;
    RemoteExchange(QStringLiteral("Z102") + etx);
    if (!self) return;
  }
  if (m_KeyPending || m_ReleasePending) {
    // A copy, since a key pressed during the exchange may overwrite m_KeyCommand while the test on
    // the sent command still lies ahead.
    const QString command = m_KeyPending ? m_KeyCommand : QStringLiteral("M109");
    if (m_KeyPending) m_KeyPending = false;
    else m_ReleasePending = false;
    setFocus();
    RemoteExchange(command + etx);
    if (!self) return;
    // After a power-off there is nothing left to poll, so the panel closes in this same tick, just
    // below.
    if (s.ModelCode == QLatin1String("33") && command == QLatin1String("M110")) m_CloseRequested = true;
  }
  // Checked before the status query, so a closing panel starts no further polling.
  if (m_CloseRequested) {
    unloadNow();
    return;
  }
  RemoteExchange(QStringLiteral("M100") + enq);
  if (!self) return;
  const QString status = commsState().ReplyText;
  // No status means the display can no longer be trusted; the step further down blanks it.
  if (status.isEmpty()) m_ScreenValid = false;
  auto number = [&](char tag) { return ReadInt32(GetTaggedValue(status, QLatin1Char(tag), 1)); };
  const int H = number('H'), A = number('A'), P = number('P');
  // The lamp value is compared so that an unchanged one causes no repaint at this short interval.
  if (A != m_LedState) {
    m_LedState = A;
    m_LedChanged = true;
  }
  if (H != 0) {
    for (int k = 1; k <= 8; ++k) {
      if (!(H & (1 << (k - 1)))) continue;
      RemoteExchange(QStringLiteral("M10") + QString::number(k) + enq);
      if (!self) return;
      m_screen.applyLineReply(k, commsState().ReplyText);
    }
    m_RepaintPending = true;
    // This is the one place in the tick that makes the screen valid, so after a lost status the
    // panel stays blank until the instrument reports changed lines again.
    m_ScreenValid = true;
  }
  // A nonzero P announces new graphics. An empty answer to M200 leaves the previous bitmap in
  // place.
  if (P != 0) {
    RemoteExchange(QStringLiteral("M200") + enq);
    if (!self) return;
    if (!commsState().ReplyText.isEmpty()) m_screen.decodeBitmap(commsState().ReplyText);
    m_RepaintPending = true;
  }
  // Placed after the fetches, so lines received in this pass count before the decision to blank.
  if (!m_ScreenValid) {
    m_screen.blank();
    m_LedState = 0;
    m_LedChanged = true;
    m_RepaintPending = true;
  }
  if (m_RepaintPending || m_LedChanged) {
    // Lamps and text are painted together, so both flags are answered by one paintLcd call.
    m_RepaintPending = m_LedChanged = false;
    paintLcd();
  }
  // Catches a close asked for while the exchanges above were running, without waiting for another
  // tick.
  if (m_CloseRequested) unloadNow();
}

void frm64xEmu::paintLcd() {
  // Counts repaints, including those without lamps.
  ++m_repaints;
  m_lcdImage = m_screen.paint(appState().ModelCode, m_blink.CharBlinkPhase);
  m_picLCD->setPixmap(QPixmap::fromImage(m_lcdImage));
  if (!m_ledsShown) return;
  // m_blink decides which lamps are lit in the current phase. Bit j belongs to lamp j: a result of
  // 5 lights N-Fail (bit 0) and P-Fail (bit 2).
  const int lit = m_blink.litLeds(m_LedState);
  for (int j = 0; j < 3; ++j) m_leds[size_t(j)][1]->setVisible(lit & (1 << j));
}

// Gives the shared panel routines direct access to this panel's flags, timer and drop state.
// Values are matched by position, so a change in PanelPoll's field order must be repeated here,
// and the pointers are good only while the panel lives.
PanelPoll frm64xEmu::poll() {
  return {this, &m_tmrComms, &m_inTick, &m_unloaded, &m_Z102Pending,
          &m_portFailed, &m_CloseRequested, &m_TimeoutCount, &m_dropPath, &m_dropSend};
}

void frm64xEmu::DropFile(const QString &path) {
  // Input is blocked and the timer stopped first, so that neither a key nor a new tick gets
  // between the drop and the transfer.
  setEnabled(false);
  m_tmrComms.stop();
  m_dropPath = path;
  sendDroppedFile();
}

void frm64xEmu::sendDroppedFile() {
  // While the file is sent, the LCD shows plain blue at the label's own size and the progress
  // window is set over the panel.
  SendPanelDropWhenIdle(poll(), [this] {
    m_lcdImage = QImage(m_picLCD->size(), QImage::Format_RGB32);
    m_lcdImage.fill(QColor(0, 0, 255));
    m_picLCD->setPixmap(QPixmap::fromImage(m_lcdImage));
    ProgressWindow().move(x() + twipsToPx(3900), y() + twipsToPx(860));
  });
}

void frm64xEmu::unloadNow() {
  // The tick and the destructor both come here, so a second call must do nothing.
  if (m_unloaded) return;
  // Set before the link is released, so a close event that follows is accepted and a late tick
  // returns at once.
  m_unloaded = true;
  m_tmrComms.stop();
  m_tmrMouseRepeat.stop();
  m_tmrBlink.stop();
  ReleasePanelLink(this);
}

void frm64xEmu::closeEvent(QCloseEvent *e) {
  // The panel closes only through its tick; a close from outside asks for it.
  if (!m_unloaded) {
    m_CloseRequested = true;
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void frm64xEmu::keyPressEvent(QKeyEvent *e) {
  keyDown(VirtualKeyOf(e->key()), PanelShiftOf(e->modifiers()));
  e->accept();
}

// Releases send nothing on this panel; accepting the event keeps it from going further.
void frm64xEmu::keyReleaseEvent(QKeyEvent *e) { e->accept(); }

bool frm64xEmu::eventFilter(QObject *o, QEvent *e) {
  for (int i = 0; i < 5; ++i) {
    if (o != m_btnNav[size_t(i)]) continue;
    if (e->type() == QEvent::MouseButtonPress)
      btnNav_MouseDown(i, PanelShiftOf(static_cast<QMouseEvent *>(e)->modifiers()));
    else if (e->type() == QEvent::MouseButtonRelease)
      btnNav_MouseUp(i);
    // The button still gets the event, so its pressed look and its own signals keep working.
    return false;
  }
  if (o == m_Image1) {
    QString path;
    if (PanelDropTargetEvent(e, &path)) {
      // An event that belongs to the drop target is consumed even when it carries no usable path,
      // as a drag passing over does; only a real path starts the transfer.
      if (!path.isEmpty()) DropFile(path);
      return true;
    }
  }
  // Image1 is listed as well, so events on it that have nothing to do with a drop can still drag
  // the window.
  return PanelDragFilter(this, o, e, m_Dragging, m_Drag,
                         {m_fraKeypadL, m_fraKeypadR, m_picLCD, m_ImageBg, m_Image1});
}

} // namespace zerl
