/*
 * Drives a window that mirrors an instrument's front panel over the comms link. Buttons, keys and
 * mouse presses leave one command string and a few flags behind; the comms timer tick sends them
 * and then polls the instrument. A tick sends at most one key command, asks M101 with ENQ for a
 * change mark, and fetches the screen with M100 and ENQ when that mark is set or a countdown runs
 * out. Answers are read from commsState().ReplyText right after the exchange that produced them.
 * Form_Load starts the polling, and closing is a flag that the tick acts on once its exchanges are
 * done.
 */
#include "diagnostics/frm62xEmu.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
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

// Coordinates are twips counted from the parent's top left corner, so the children of a frame are
// placed relative to that frame and not to the window.
void placeTw(QWidget *w, int left, int top, int width, int height) {
  w->setGeometry(twipsRectToPx(left, top, width, height));
}

// Indexed by navigation button: up, down, left, right, the same order as navCaptions in the
// constructor. Index 2, left, gives M104, which btnNav_MouseUp follows with a release command.
const char *kNavCommands[4] = {"M102", "M103", "M104", "M105"};

} // namespace

frm62xEmu::frm62xEmu(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frm62xEmu"));
  setWindowTitle(QStringLiteral("TRM610 User Interface (TRS226)"));
  setFocusPolicy(Qt::StrongFocus);
  resize(twipsToPx(9975), twipsToPx(5280));

  m_Frame1 = new QFrame(this);
  m_Frame1->setObjectName(QStringLiteral("Frame1"));
  placeTw(m_Frame1, 240, 240, 5830, 2020);
  // Made before picLCD, so as an earlier sibling it stays beneath the LCD label.
  m_Image4 = new QLabel(m_Frame1);
  m_Image4->setObjectName(QStringLiteral("Image4"));
  m_Image4->setGeometry(m_Frame1->rect());
  m_picLCD = new QLabel(m_Frame1);
  m_picLCD->setObjectName(QStringLiteral("picLCD"));
  placeTw(m_picLCD, 360, 365, 5110, 1290);
  // Both labels must have their geometry by now. They share Frame1 as parent, so the LCD rectangle
  // is already in the background picture's own coordinates.
  m_Image4->setPixmap(PanelBackgroundPixmap(m_Image4->size(), m_picLCD->geometry()));

  m_fraKeypad = new QFrame(this);
  m_fraKeypad->setObjectName(QStringLiteral("fraKeypad"));
  placeTw(m_fraKeypad, 6300, 300, 3400, 2700);
  const QString navCaptions[4] = {QStringLiteral("\u25B2"), QStringLiteral("\u25BC"), QStringLiteral("\u25C0"),
                                  QStringLiteral("\u25B6")};
  const int navPos[4][2] = {{1250, 100}, {1250, 1400}, {250, 750}, {2250, 750}};
  for (int i = 0; i < 4; ++i) {
    m_btnNav[size_t(i)] = skinButton(m_fraKeypad, QStringLiteral("btnNav_%1").arg(i).toLatin1().constData(),
                                     navCaptions[i], navPos[i][0], navPos[i][1], 850, 550);
    // These buttons go through eventFilter instead of clicked, because press and release need
    // separate handling and the press needs its modifier keys.
    m_btnNav[size_t(i)]->installEventFilter(this);
  }
  connect(skinButton(m_fraKeypad, "btnEnter", QStringLiteral("Enter"), 1250, 750, 850, 550), &QPushButton::clicked,
          this, [this] { queue(QStringLiteral("M101")); });
  // Esc is sent as a pair, M108 on press and M109 on release, so that holding the button can be
  // told from a tap.
  QPushButton *esc = skinButton(m_fraKeypad, "btnEscape", QStringLiteral("Esc"), 250, 2050, 1300, 500);
  connect(esc, &QPushButton::pressed, this, [this] { queue(QStringLiteral("M108")); });
  connect(esc, &QPushButton::released, this, [this] { queue(QStringLiteral("M109")); });
  connect(skinButton(this, "btnSetup", QStringLiteral("Setup"), 6550, 3400, 1350, 500), &QPushButton::clicked, this,
          [this] {
            if (diagnosticsState().showSetupDialog) diagnosticsState().showSetupDialog(this);
          });
  // Exit just records the wish. The tick unloads the panel at its end, so the link is not released
  // in the middle of an exchange.
  connect(skinButton(this, "btnExit", QStringLiteral("Exit"), 8100, 3400, 1350, 500), &QPushButton::clicked, this,
          [this] { m_CloseRequested = true; });

  m_Frame2 = new QFrame(this);
  m_Frame2->setObjectName(QStringLiteral("Frame2"));
  placeTw(m_Frame2, 240, 2500, 5830, 2500);
  connect(skinButton(m_Frame2, "btnStart", QStringLiteral("Start"), 3700, 200, 950, 500), &QPushButton::clicked, this,
          [this] { queue(QStringLiteral("M106")); });
  connect(skinButton(m_Frame2, "btnReset", QStringLiteral("Reset"), 4750, 200, 950, 500), &QPushButton::clicked, this,
          [this] { queue(QStringLiteral("M107")); });
  const char *ledNames[4] = {"imgLedNfail", "imgLedPass", "imgLedPfail", "imgLedFault"};
  const char *ledCaptions[4] = {"N-Fail", "Pass", "P-Fail", "Fault"};
  const QColor ledColours[4] = {QColor(230, 30, 30), QColor(30, 200, 50), QColor(230, 30, 30), QColor(245, 170, 20)};
  for (int j = 0; j < 4; ++j) {
    // Each lamp is two labels, and the lit one is later toggled over the dark one. They start side
    // by side: for j = 1 the dark image is at 350 + 850 = 1200 twips and the lit one at 1620.
    for (int lit = 0; lit < 2; ++lit) {
      auto *img = new QLabel(m_Frame2);
      img->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(ledNames[j])).arg(lit));
      img->setPixmap(PanelLedPixmap(ledColours[j], lit, twipsToPx(360)));
      placeTw(img, 350 + j * 850 + (lit ? 420 : 0), 250, 360, 360);
      // The three test lamps show their dark image from the start. The fault lamp, j = 3, stays
      // hidden in both forms until PaintLcd sees the fault bit.
      img->setVisible(!lit && j < 3);
      m_leds[size_t(j)][size_t(lit)] = img;
    }
    auto *cap = new QLabel(QLatin1String(ledCaptions[j]), m_Frame2);
    cap->setStyleSheet(QStringLiteral("color: #e8e8e8;"));
    placeTw(cap, 200 + j * 850, 650, 700, 300);
  }
  m_imgFaultSymbol = new QLabel(m_Frame2);
  m_imgFaultSymbol->setObjectName(QStringLiteral("imgFaultSymbol"));
  placeTw(m_imgFaultSymbol, 2950, 1000, 420, 420);
  {
    // A warning triangle, drawn here.
    QPixmap p(m_imgFaultSymbol->size());
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal w = p.width(), h = p.height();
    const QPointF tri[3] = {{w / 2, 1.5}, {w - 1.5, h - 1.5}, {1.5, h - 1.5}};
    g.setPen(QPen(Qt::black, 1.5));
    g.setBrush(QColor(245, 170, 20));
    g.drawPolygon(tri, 3);
    g.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(w / 2, h * 0.38), QPointF(w / 2, h * 0.66));
    g.drawPoint(QPointF(w / 2, h * 0.82));
    // The painter has to finish with the pixmap before the label takes its copy.
    g.end();
    m_imgFaultSymbol->setPixmap(p);
  }
  m_imgFaultSymbol->hide();
  auto picture = [](QWidget *parent, const char *name, const QString &text, int l, int t, int w, int h) {
    auto *p = new QLabel(parent);
    p->setObjectName(QLatin1String(name));
    placeTw(p, l, t, w, h);
    // Needs the geometry set on the line above, since the icon is drawn to the label's size.
    p->setPixmap(PanelIconPixmap(text, p->size()));
    return p;
  };
  picture(m_Frame2, "Image2", QStringLiteral("Zerl"), 350, 1300, 900, 500);
  for (const auto &[name, text, left] : {std::tuple{"Label1", "_", 1350}, std::tuple{"Label2", "+", 1600}}) {
    auto *l = new QLabel(QLatin1String(text), m_Frame2);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: #e8e8e8; font-weight: bold;"));
    placeTw(l, left, 1350, 200, 300);
  }
  m_Image1 = picture(m_Frame2, "Image1", QStringLiteral("Drop .tav"), 3700, 1000, 2000, 1000);
  m_Image1->setAcceptDrops(true);
  m_Image1->setToolTip(QStringLiteral("Drop a data file here to send it to the instrument"));
  // Children receive mouse and drop events before the form does. Filtering them lets the frameless
  // window be dragged by these parts and lets Image1 take dropped files.
  for (QWidget *w : {static_cast<QWidget *>(m_fraKeypad), static_cast<QWidget *>(m_picLCD),
                     static_cast<QWidget *>(m_Image4), static_cast<QWidget *>(m_Image1)})
    w->installEventFilter(this);

  m_background = PanelBackgroundPixmap(size(), QRect());
  m_tmrComms.setInterval(25);
  connect(&m_tmrComms, &QTimer::timeout, this, &frm62xEmu::tmrComms_Timer);
  m_tmrMouseRepeat.setInterval(50);
  // The number of repeat ticks to wait before a held arrow starts repeating; btnNav_MouseDown
  // reads it back. With 6 at 50 ms, six ticks count down to 0 and the seventh, about 350 ms after
  // the press, is the first to repeat.
  m_tmrMouseRepeat.setProperty("Tag", QStringLiteral("6"));
  connect(&m_tmrMouseRepeat, &QTimer::timeout, this, &frm62xEmu::tmrMouseRepeat_Timer);

  // Both are public std::function members, so a caller can replace these defaults before a
  // recovery needs them.
  detectFlashLoader = [] { return DetectFlashLoader(); };
  runCommsTerminal = [] { RunCommsTerminal(); };
}

frm62xEmu::~frm62xEmu() { unloadNow(); }

QPushButton *frm62xEmu::skinButton(QWidget *parent, const char *name, const QString &caption, int l, int t, int w,
                                   int h) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  // Keeps keyboard focus on the form, whose keyPressEvent translates the keys; a focused button
  // would take Space and others for itself.
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(PanelButtonStyle());
  placeTw(b, l, t, w, h);
  return b;
}

// Resets the session state and starts polling. The timer is started last, so the first tick finds
// the flags, the blank LCD and the lamp positions ready.
void frm62xEmu::Form_Load() {
  AppState &s = appState();
  if (s.MainForm && s.MainForm->widget()) move(s.MainForm->widget()->pos());
  m_Dragging = false;
  m_KeyPending = false;
  m_TimeoutCount = 0;
  // One means the first tick already fetches the whole screen: the countdown drops from 1 to 0,
  // which triggers M100.
  m_PollCountdown = 1;
  commsState().ActiveRetries = 0;
  commsState().CommsTimeoutMs = 100;
  for (QPushButton *b : findChildren<QPushButton *>()) b->setVisible(true);
  m_fraKeypad->show();
  // Puts each lit image exactly over its dark partner. The lit one was created later and so lies
  // on top; showing or hiding it is enough to switch the lamp.
  for (auto &led : m_leds) led[1]->move(led[0]->pos());
  m_lcdImage = PaintLcd62x(QString(), QString());
  m_picLCD->setPixmap(QPixmap::fromImage(m_lcdImage));
  m_Z102Pending = true;
  m_CloseRequested = false;
  m_tmrComms.start();
}

// There is a single slot, not a list: a new command replaces one that the tick has not sent yet.
void frm62xEmu::queue(const QString &command) {
  m_KeyCommand = command;
  m_KeyPending = true;
}

// A close key takes precedence over a command, and a key that maps to neither is ignored.
void frm62xEmu::keyDown(int vkey, PanelShift shift) {
  const PanelKey k = Panel62xKey(vkey, shift);
  if (k.close) m_CloseRequested = true;
  else if (!k.command.isEmpty()) queue(k.command);
}

void frm62xEmu::keyUp(int vkey) {
  const QString c = Panel62xKeyUp(vkey);
  if (!c.isEmpty()) queue(c);
}

// Sends the arrow's command at once and arms the repeat timer. Shift+Ctrl on the up arrow queues
// M100 instead and returns before the timer starts, so that combination does not repeat.
void frm62xEmu::btnNav_MouseDown(int index, PanelShift shift) {
  if (index == 0 && shift == PanelShift::ShiftCtrl) {
    queue(QStringLiteral("M100"));
    return;
  }
  m_tmrMouseRepeat.start();
  m_RepeatDelay = ReadInt16(m_tmrMouseRepeat.property("Tag").toString());
  if (index >= 0 && index <= 3) m_KeyCommand = QLatin1String(kNavCommands[index]);
  m_KeyPending = true;
}

// Repeating re-raises the pending flag, as m_KeyCommand still holds the arrow's command. Since a
// tick sends one command at most, a slow link lowers the repeat rate and no backlog builds up.
void frm62xEmu::tmrMouseRepeat_Timer() {
  if (m_RepeatDelay <= 0) m_KeyPending = true;
  else --m_RepeatDelay;
}

void frm62xEmu::btnNav_MouseUp(int index) {
  if (m_tmrMouseRepeat.isActive()) {
    m_tmrMouseRepeat.stop();
  } else {
    if (index >= 0 && index <= 3) m_KeyCommand = QLatin1String(kNavCommands[index]);
    m_KeyPending = true;
  }
  // The left arrow needs a release command. The flag is separate from the key slot, so if M104 is
  // still waiting, one tick sends it and the next sends M109.
  if (m_KeyCommand == QLatin1String("M104")) m_ReleasePending = true;
}

// The caller appends ETX or ENQ to the command. The exchange may outlive the panel, so the tick
// tests its QPointer after each call.
void frm62xEmu::RemoteExchange(const QString &command) {
  PanelRemoteExchange(poll(), command, [this] { RecoverFromFlashLoader(); });
}

void frm62xEmu::blankScreen() {
  m_LcdLine1.clear();
  m_LcdLine2.clear();
  // Clears the test lamps but keeps the fault bit: 11 (binary 01011) becomes 1.
  m_LedState &= 1;
}

void frm62xEmu::RecoverFromFlashLoader() {
  PanelRecoverFromFlashLoader(poll(), detectFlashLoader, runCommsTerminal, [this] {
    blankScreen();
    PaintLcd();
  });
}

void frm62xEmu::tmrComms_Timer() {
  // A timer event can arrive while an exchange is still waiting for its answer. Starting a second
  // one then would mix two conversations on the same link.
  if (m_inTick || m_unloaded || ExchangeWaiting() || QuitRequested()) return;
  m_inTick = true;
  const QPointer<frm62xEmu> self(this);
  // Clears m_inTick on each way out, early returns and exceptions included. The QPointer is null
  // if the panel was deleted during the tick, and then nothing is written.
  struct Leave {
    QPointer<frm62xEmu> w;
    ~Leave() {
      if (w) w->m_inTick = false;
    }
  } leave{self};
  try {
    appState().CommsBusy = true;
    m_Z102Pending = false;
    m_portFailed = false;
    // A key goes before a pending release, so M109 cannot overtake the press it belongs to. The
    // flag is cleared before the exchange, so a key pressed while it runs stays pending for the
    // next tick.
    if (m_KeyPending || m_ReleasePending) {
      const QString command = m_KeyPending ? m_KeyCommand : QStringLiteral("M109");
      if (m_KeyPending) m_KeyPending = false;
      else m_ReleasePending = false;
      setFocus();
      // ETX ends a command and ENQ a query, so the same code can mean two things: M101 with ETX is
      // Enter, M101 with ENQ asks for changes.
      RemoteExchange(command + QChar(ETX));
      if (!self) return;
    }
    RemoteExchange(QStringLiteral("M101") + QChar(ENQ));
    if (!self) return;
    const QString change = commsState().ReplyText;
    if (change.isEmpty()) m_ScreenValid = false;
    // An 'a' value of 1 forces a full fetch now. Otherwise one still comes on the 25th tick after
    // the last, at least 25 x 25 = 625 ms later.
    if (ReadInt32(GetTaggedValue(change, QLatin1Char('a'), 1)) == 1) m_PollCountdown = 0;
    else --m_PollCountdown;
    if (m_PollCountdown <= 0) {
      m_PollCountdown = 25;
      RemoteExchange(QStringLiteral("M100") + QChar(ENQ));
      if (!self) return;
      const Lcd62xReply r = ReadLcd62xReply(commsState().ReplyText);
      m_ScreenValid = r.valid;
      if (r.valid) {
        m_LcdLine1 = r.line1;
        m_LcdLine2 = r.line2;
        m_LedState = r.leds;
        m_RepaintPending = true;
      }
    }
    // Runs after the M100 step, so a valid screen fetched in this same tick prevents the blanking.
    // The other tests skip it when nothing is left to clear.
    if (!m_ScreenValid && (!m_LcdLine1.isEmpty() || !m_LcdLine2.isEmpty() || m_LedState != 0)) {
      blankScreen();
      m_RepaintPending = true;
    }
    if (m_RepaintPending) {
      m_RepaintPending = false;
      PaintLcd();
    }
    if (m_CloseRequested) unloadNow();
  } catch (...) {
    // No exception may leave a slot called by the Qt event loop, so all of them end here. If the
    // panel is already gone there is nothing to reset.
    if (self) errorStep();
  }
}

void frm62xEmu::errorStep() {
  blankScreen();
  PaintLcd();
  // Zero makes the next tick fetch the full screen, whatever the change mark says.
  m_PollCountdown = 0;
  // The panel closes as asked; the program itself goes on.
  if (m_CloseRequested) unloadNow();
}

void frm62xEmu::PaintLcd() {
  m_lcdImage = PaintLcd62x(m_LcdLine1, m_LcdLine2);
  m_picLCD->setPixmap(QPixmap::fromImage(m_lcdImage));
  // Bit 1 shows the fault symbol and dark fault lamp, and bit 2 lights that lamp only together
  // with bit 1. Bits 4, 8 and 16 light N-Fail, Pass and P-Fail. A value of 11 = 8 + 2 + 1 lights
  // Pass and the fault lamp.
  const int b = m_LedState;
  m_imgFaultSymbol->setVisible(b & 1);
  m_leds[3][0]->setVisible(b & 1);
  m_leds[3][1]->setVisible((b & 3) == 3);
  m_leds[0][1]->setVisible(b & 4);
  m_leds[1][1]->setVisible(b & 8);
  m_leds[2][1]->setVisible(b & 16);
}

// Hands the shared panel routines the addresses of this panel's own state, so they read and change
// it directly. The order must match the fields of PanelPoll, and the result must not outlive the
// panel.
PanelPoll frm62xEmu::poll() {
  return {this, &m_tmrComms, &m_inTick, &m_unloaded, &m_Z102Pending,
          &m_portFailed, &m_CloseRequested, &m_TimeoutCount, &m_dropPath, &m_dropSend};
}

void frm62xEmu::DropFile(const QString &path) {
  // Input and polling stop before the path is stored, so no new tick competes with the file
  // transfer.
  setEnabled(false);
  m_tmrComms.stop();
  m_dropPath = path;
  sendDroppedFile();
}

void frm62xEmu::sendDroppedFile() {
  // The callback blanks the LCD and places the progress window relative to the panel's present
  // position.
  SendPanelDropWhenIdle(poll(), [this] {
    m_lcdImage = PaintLcd62x(QString(), QString());
    m_picLCD->setPixmap(QPixmap::fromImage(m_lcdImage));
    ProgressWindow().move(x() + twipsToPx(960), y() + twipsToPx(680));
  });
}

void frm62xEmu::unloadNow() {
  // Reached from the tick, the error path and the destructor; the flag makes sure the link is
  // released once.
  if (m_unloaded) return;
  m_unloaded = true;
  m_tmrComms.stop();
  m_tmrMouseRepeat.stop();
  ReleasePanelLink(this);
}

void frm62xEmu::closeEvent(QCloseEvent *e) {
  if (!m_unloaded) {
    m_CloseRequested = true;
    // A close from outside becomes a request. After unloadNow has set m_unloaded, the next close
    // is let through.
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void frm62xEmu::keyPressEvent(QKeyEvent *e) {
  keyDown(VirtualKeyOf(e->key()), PanelShiftOf(e->modifiers()));
  e->accept();
}

void frm62xEmu::keyReleaseEvent(QKeyEvent *e) {
  // Qt also reports releases while a held key auto-repeats; just the real one may send a release
  // command.
  if (!e->isAutoRepeat()) keyUp(VirtualKeyOf(e->key()));
  e->accept();
}

void frm62xEmu::paintEvent(QPaintEvent *) {
  QPainter g(this);
  g.drawPixmap(0, 0, m_background);
}

void frm62xEmu::mousePressEvent(QMouseEvent *e) {
  m_Drag = e->position().toPoint();
  m_Dragging = true;
}

void frm62xEmu::mouseMoveEvent(QMouseEvent *e) {
  // Moves the window by how far the cursor has left the grab point: grabbed at (40, 10) and now at
  // (45, 12), it shifts by (5, 2) and the grab point is under the cursor again.
  if (m_Dragging) move(pos() + e->position().toPoint() - m_Drag);
}

void frm62xEmu::mouseReleaseEvent(QMouseEvent *) { m_Dragging = false; }

bool frm62xEmu::eventFilter(QObject *o, QEvent *e) {
  for (int i = 0; i < 4; ++i) {
    if (o != m_btnNav[size_t(i)]) continue;
    if (e->type() == QEvent::MouseButtonPress)
      btnNav_MouseDown(i, PanelShiftOf(static_cast<QMouseEvent *>(e)->modifiers()));
    else if (e->type() == QEvent::MouseButtonRelease)
      btnNav_MouseUp(i);
    // False lets the button process the event too, so it still looks pressed.
    return false;
  }
  if (o == m_Image1) {
    QString path;
    if (PanelDropTargetEvent(e, &path)) {
      if (!path.isEmpty()) DropFile(path);
      return true;
    }
  }
  // Everything else goes to the shared drag filter, which works on the same m_Dragging and m_Drag
  // as the form's own mouse handlers.
  return PanelDragFilter(this, o, e, m_Dragging, m_Drag, {m_fraKeypad, m_picLCD, m_Image4, m_Image1});
}

} // namespace zerl
