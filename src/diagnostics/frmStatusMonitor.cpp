#include "diagnostics/frmStatusMonitor.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/CommsState.h"
#include "comms/ZerlRoutines.h"
#include "config/clsIni.h"
#include "editor/EditorFiles.h"
#include "editor/TemplateLauncher.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

namespace zerl {

namespace {

// Layout in twips.
constexpr int kFrameLeft = 120, kFrameTop = 60, kFrameWidth = 7800, kFrameHeight = 5160;
constexpr int kRowTop = 300, kRowPitch = 480, kColumnPitch = 3840;
constexpr int kLabelWidth = 1800, kBoxLeft = 1860, kBoxWidth = 1860, kRowHeight = 330;
constexpr int kLampTop = 5340, kLedsHeight = 1260, kStepsHeight = 2460;
constexpr int kWindowWidth = 8040;
constexpr int kLampDiameter = 480, kStepDiameter = 300;

const QColor kRed(220, 30, 30), kGreen(30, 190, 50), kAmber(240, 170, 20);

void placeTw(QWidget *w, int left, int top, int width, int height) {
  w->setGeometry(twipsRectToPx(left, top, width, height));
}

QPixmap stepPixmap(StepLamp state, int d) {
  QPixmap p(d, d);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(Qt::black, 1));
  if (state == StepLamp::Fail) g.setBrush(kRed);
  else if (state == StepLamp::Pass) g.setBrush(kGreen);
  else g.setBrush(Qt::NoBrush);
  g.drawEllipse(QRectF(0.5, 0.5, d - 1.0, d - 1.0));
  return p;
}

const char *stepName(StepLamp s) {
  switch (s) {
  case StepLamp::Pass: return "green";
  case StepLamp::Fail: return "red";
  case StepLamp::Dark: break;
  }
  return "dark";
}

} // namespace

QPixmap StatusLampPixmap(const QColor &colour, bool lit, int d) {
  QPixmap p(d, d);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF r(1, 1, d - 2.0, d - 2.0);
  QRadialGradient grad(r.center() - QPointF(d / 6.0, d / 6.0), d / 1.6);
  if (lit) {
    grad.setColorAt(0, colour.lighter(170));
    grad.setColorAt(1, colour);
  } else {
    grad.setColorAt(0, colour.darker(250));
    grad.setColorAt(1, colour.darker(400));
  }
  g.setPen(QPen(QColor(40, 40, 40), 1.5));
  g.setBrush(grad);
  g.drawEllipse(r);
  return p;
}

QPixmap FaultSymbolPixmap(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QPainterPath tri;
  tri.moveTo(size / 2.0, 2);
  tri.lineTo(size - 2.0, size - 3.0);
  tri.lineTo(2, size - 3.0);
  tri.closeSubpath();
  g.setPen(QPen(Qt::black, 2));
  g.setBrush(kAmber);
  g.drawPath(tri);
  g.setPen(QPen(Qt::black, qMax(2, size / 10), Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(size / 2.0, size * 0.35), QPointF(size / 2.0, size * 0.65));
  g.drawPoint(QPointF(size / 2.0, size * 0.78));
  return p;
}

frmStatusMonitor::frmStatusMonitor(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window) {
  SetHelpContext(this, 2);
  setObjectName(QStringLiteral("frmStatusMonitor"));
  setWindowTitle(QStringLiteral("Zerl Status Monitor"));
  setAttribute(Qt::WA_DeleteOnClose);

  m_frame1 = new QGroupBox(this);
  m_frame1->setObjectName(QStringLiteral("frame1"));
  QFont cf(QStringLiteral("Courier New"));
  cf.setBold(true);
  m_frame1->setFont(cf);
  placeTw(m_frame1, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
  QFont rowFont(QStringLiteral("Arial"), 10);
  rowFont.setBold(false);
  for (int i = 0; i < 20; ++i) {
    const int left = 120 + (i % 2) * kColumnPitch, top = kRowTop + (i / 2) * kRowPitch;
    auto *l = new QLabel(m_frame1);
    l->setObjectName(QStringLiteral("Label1_%1").arg(i));
    l->setFont(rowFont);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colorFromBgr(0xC00000));
    l->setPalette(p);
    placeTw(l, left, top, kLabelWidth, kRowHeight);
    l->hide();
    auto *t = new QLineEdit(m_frame1);
    t->setObjectName(QStringLiteral("Text1_%1").arg(i));
    t->setFont(rowFont);
    t->setReadOnly(true);
    t->setFocusPolicy(Qt::NoFocus);
    placeTw(t, left + kBoxLeft, top, kBoxWidth, kRowHeight);
    t->hide();
    m_Label1[size_t(i)] = l;
    m_Text1[size_t(i)] = t;
  }

  m_frameLeds = new QGroupBox(this);
  m_frameLeds->setObjectName(QStringLiteral("frameLeds"));
  placeTw(m_frameLeds, kFrameLeft, kLampTop, kFrameWidth, kLedsHeight);
  const int d = twipsToPx(kLampDiameter);
  struct LampDef {
    QLabel **off, **on;
    const char *offName, *onName, *caption;
    QColor colour;
  } lamps[4] = {
      {&m_ImgNfailOff, &m_ImgNfailOn, "ImgNfailOff", "ImgNfailOn", "N-Fail", kRed},
      {&m_ImgPassOff, &m_ImgPassOn, "ImgPassOff", "ImgPassOn", "Pass", kGreen},
      {&m_ImgPfailOff, &m_ImgPfailOn, "ImgPfailOff", "ImgPfailOn", "P-Fail", kRed},
      {&m_ImgFaultOff, &m_ImgFaultOn, "ImgFaultOff", "ImgFaultOn", "Fault", kAmber},
  };
  for (int j = 0; j < 4; ++j) {
    const int left = 600 + j * 1500;
    for (int lit = 0; lit < 2; ++lit) {
      auto *img = new QLabel(m_frameLeds);
      img->setObjectName(QLatin1String(lit ? lamps[j].onName : lamps[j].offName));
      img->setPixmap(StatusLampPixmap(lamps[j].colour, lit, d));
      // The lit image lies over the dark one.
      placeTw(img, left, 300, kLampDiameter, kLampDiameter);
      img->setVisible(!lit && j < 3);
      *(lit ? lamps[j].on : lamps[j].off) = img;
    }
    auto *cap = new QLabel(QLatin1String(lamps[j].caption), m_frameLeds);
    cap->setAlignment(Qt::AlignHCenter);
    placeTw(cap, left - 300, 840, kLampDiameter + 600, 300);
    cap->setVisible(j < 3);
    m_ledCaptions[size_t(j)] = cap;
  }
  m_imgFaultSymbol = new QLabel(m_frameLeds);
  m_imgFaultSymbol->setObjectName(QStringLiteral("imgFaultSymbol"));
  m_imgFaultSymbol->setPixmap(FaultSymbolPixmap(d));
  placeTw(m_imgFaultSymbol, 600 + 4 * 1500 - 300, 300, kLampDiameter, kLampDiameter);
  m_imgFaultSymbol->hide();
  m_frameLeds->hide();

  m_frameStepLamps = new QGroupBox(QStringLiteral("Step Results"), this);
  m_frameStepLamps->setObjectName(QStringLiteral("frameStepLamps"));
  placeTw(m_frameStepLamps, kFrameLeft, kLampTop, kFrameWidth, kStepsHeight);
  const int sd = twipsToPx(kStepDiameter);
  for (int i = 0; i < 40; ++i) {
    const int left = 300 + (i % 8) * 900, top = 300 + (i / 8) * 420;
    auto *s = new QLabel(m_frameStepLamps);
    s->setObjectName(QStringLiteral("Shape1_%1").arg(i));
    s->setPixmap(stepPixmap(StepLamp::Dark, sd));
    s->setProperty("lamp", QStringLiteral("dark"));
    placeTw(s, left, top, kStepDiameter, kStepDiameter);
    auto *n = new QLabel(QString::number(i + 1), m_frameStepLamps);
    n->setObjectName(QStringLiteral("Label2_%1").arg(i));
    placeTw(n, left + 360, top, 450, kStepDiameter);
    m_Shape1[size_t(i)] = s;
    m_Label2[size_t(i)] = n;
  }
  m_frameStepLamps->hide();

  m_cmdDummy = new QPushButton(this);
  m_cmdDummy->setObjectName(QStringLiteral("cmdDummy"));
  m_cmdDummy->setGeometry(-40, -40, 8, 8);

  m_TimerBlink.setInterval(200);
  connect(&m_TimerBlink, &QTimer::timeout, this, &frmStatusMonitor::TimerBlink_Timer);
  resize(twipsToPx(kWindowWidth), twipsToPx(kLampTop + kStepsHeight + 120));
  if (mainWindow)
    move(mainWindow->x() + mainWindow->width() / 8, mainWindow->y() + mainWindow->height() / 8);
}

frmStatusMonitor::~frmStatusMonitor() {
  // A window dropped without its close must not leave the main window deferring to it.
  appState().StatusMonitorOpen = false;
  appState().CommsBusy = false;
}

qint32 frmStatusMonitor::query(const char *command) {
  commsState().CommandText = QLatin1String(command) + QChar(ENQ);
  // The call's own result: a refused call leaves the running exchange's result in place.
  return ZerlTransact(kCurrentDeviceArg);
}

bool frmStatusMonitor::Form_Load() {
  AppState &s = appState();
  const bool threeLamps = ReadTruth(
      GetSetting(s.SettingsAppName, QStringLiteral("Startup"), QStringLiteral("SMon3Lamps"), QStringLiteral("0")));
  const QString language = LanguageTagFor(
      GetSetting(s.SettingsAppName, QStringLiteral("Startup"), QStringLiteral("EditLanguage"), QStringLiteral("0")));

  const QPointer<frmStatusMonitor> self(this);
  s.CommsBusy = true;
  if (const qint32 result = query("I000"); result != CommsOk) {
    ShowCommsErrorFor(result, false, false);
    return false;
  }
  if (!self) return false;
  const QString identity = QuoteIdentityName(QStringLiteral("I000") + commsState().ReplyText);
  m_InstrumentName = StripQuotes(GetTaggedValue(identity, QLatin1Char('a'), 5));
  m_MonitorCaption = QStringLiteral("  ") + m_InstrumentName;
  m_frame1->setTitle(m_MonitorCaption);

  // An argument list: the identity text cannot become further arguments, so its quotes need
  // no escaping.
  if (!RunPatternist(PatternistArguments(identity, language, false))) {
    MsgBox(QStringLiteral("Could not launch the patternist"), MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  if (!self) return false;
  s.TemplateFile = GetPatternistFileName();
  if (s.TemplateFile.isEmpty()) return false;
  clsIni ini;
  if (!ini.iniLoad(s.TemplateFile, true)) {
    MsgBox(QStringLiteral("The template file is invalid"), MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  m_model.load(ini, threeLamps);
  m_MonitorCaption += StatusMonitorModel::serialNoText(ini, identity);
  m_frame1->setTitle(m_MonitorCaption);

  const bool fault = m_model.lampMode == StatusLampMode::Lamps62x;
  m_ImgFaultOff->hide();
  m_imgFaultSymbol->hide();
  m_ledCaptions[3]->setVisible(fault);
  if (m_model.lampMode == StatusLampMode::Steps) {
    if (const qint32 result = query("M010"); result != CommsOk) {
      ShowCommsErrorFor(result, false, false);
      return false;
    }
    if (!self) return false;
    showStepLamps(StatusMonitorModel::stepLampCount(commsState().ReplyText));
  }
  layoutWindow();
  m_loaded = true;
  return true;
}

void frmStatusMonitor::showStepLamps(int count) {
  m_stepLampCount = count;
  for (int i = 0; i < 40; ++i) {
    m_Shape1[size_t(i)]->setVisible(i < count);
    m_Label2[size_t(i)]->setVisible(i < count);
  }
}

void frmStatusMonitor::layoutWindow() {
  const int lines = (m_model.rowCount + 1) / 2;
  const int lose = lines < 10 ? 4800 - kRowPitch * lines : 0;
  placeTw(m_frame1, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight - lose);
  const int lampTop = kLampTop - lose;
  int height = lampTop;
  switch (m_model.lampMode) {
  case StatusLampMode::Steps: {
    const int steps = kStepsHeight - (40 - m_stepLampCount) * 420 / 8;
    placeTw(m_frameStepLamps, kFrameLeft, lampTop, kFrameWidth, steps);
    m_frameStepLamps->show();
    height += steps + 120;
    break;
  }
  case StatusLampMode::Lamps64x:
  case StatusLampMode::Lamps62x:
    placeTw(m_frameLeds, kFrameLeft, lampTop, kFrameWidth, kLedsHeight);
    height += kLedsHeight + 120;
    break;
  case StatusLampMode::None: break;
  }
  resize(twipsToPx(kWindowWidth), twipsToPx(height));
  m_SavedHeight = height;
  m_SavedWidth = kWindowWidth;
}

void frmStatusMonitor::unloadSoon() {
  if (m_unloading) return;
  m_unloading = true;
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void frmStatusMonitor::Form_Activate() {
  if (m_unloading) return;
  // Without a template from this opening there is nothing to poll for.
  if (appState().TemplateFile.isEmpty() || !m_loaded) {
    unloadSoon();
    return;
  }
  m_PollPhase = false;
  m_TimerBlink.start();
  appState().StatusMonitorOpen = true;
  m_cmdDummy->setFocus();
}

void frmStatusMonitor::Form_Deactivate() {
  m_TimerBlink.stop();
  appState().CommsBusy = false;
  if (!m_MonitorCaption.isEmpty()) m_MonitorCaption[0] = QLatin1Char(' ');
  m_frame1->setTitle(m_MonitorCaption);
}

void frmStatusMonitor::TimerBlink_Timer() {
  const bool was = m_PollPhase;
  m_PollPhase = !m_PollPhase;
  if (!was) {
    if (!m_polling) PollStatus();
  } else if (m_model.lampMode == StatusLampMode::Lamps64x && (m_LampByte & 8)) {
    m_ImgNfailOn->hide();
    m_ImgPassOn->hide();
    m_ImgPfailOn->hide();
  }
}

void frmStatusMonitor::failPoll() {
  m_TimerBlink.stop();
  appState().TemplateFile.clear();
  m_unloading = true;
  close();
}

void frmStatusMonitor::PollStatus() {
  if (m_polling || m_unloading || QuitRequested()) return;
  // Due while another exchange waits for its reply (a user button sent with the monitor
  // open): the line is not free, so this poll is left to the next tick.
  if (ExchangeWaiting()) return;
  m_polling = true;
  const QPointer<frmStatusMonitor> self(this);
  struct Done {
    QPointer<frmStatusMonitor> w;
    ~Done() {
      if (w) w->m_polling = false;
    }
  } done{self};
  appState().CommsBusy = true;

  auto fails = [&](const char *command) {
    const qint32 result = query(command);
    if (!self) return true;
    if (result == CommsCancelled) return true; // the program is ending
    if (result != CommsOk) {
      ShowCommsErrorFor(result, false, false);
      if (self) failPoll();
      return true;
    }
    return false;
  };
  if (fails("I000")) return;
  if (!commsState().ReplyText.contains(m_InstrumentName)) {
    MsgBox(QStringLiteral("Version mismatch"), MsgButtons::Ok, MsgIcon::Critical);
    if (self) failPoll();
    return;
  }
  if (fails("M000")) return;
  const QString values = commsState().ReplyText;
  QString lamps;
  if (m_model.lampMode == StatusLampMode::Steps) {
    if (fails("M010")) return;
    lamps = commsState().ReplyText;
  } else if (m_model.lampMode != StatusLampMode::None) {
    if (fails("M100")) return;
    lamps = commsState().ReplyText;
  }

  if (!m_MonitorCaption.isEmpty())
    m_MonitorCaption[0] = m_MonitorCaption[0] == QLatin1Char(' ') ? QLatin1Char('*') : QLatin1Char(' ');
  m_frame1->setTitle(m_MonitorCaption);

  m_model.setValues(values);
  for (int row = 0; row < StatusMonitorModel::kMaxRows; ++row) {
    if (!m_model.rowItem(row)) continue;
    m_Label1[size_t(row)]->setText(m_model.labelText(row));
    m_Text1[size_t(row)]->setText(m_model.boxText(row));
    m_Label1[size_t(row)]->show();
    m_Text1[size_t(row)]->show();
  }

  switch (m_model.lampMode) {
  case StatusLampMode::Steps: {
    const QVector<StepLamp> states = StatusMonitorModel::stepLamps(lamps);
    const int sd = twipsToPx(kStepDiameter);
    for (int i = 0; i < qMin(int(states.size()), 40); ++i) {
      QLabel *s = m_Shape1[size_t(i)];
      const QString name = QLatin1String(stepName(states[i]));
      if (s->property("lamp").toString() != name) {
        s->setPixmap(stepPixmap(states[i], sd));
        s->setProperty("lamp", name);
      }
    }
    break;
  }
  case StatusLampMode::Lamps62x:
    m_LampByte = ReadInt32(StripQuotes(GetTaggedValue(lamps, QLatin1Char('e'), 1)));
    if (m_LampByte & 1) {
      m_imgFaultSymbol->show();
      m_ImgFaultOff->show();
      m_ImgFaultOn->setVisible(m_LampByte & 2);
    }
    m_ImgNfailOn->setVisible(m_LampByte & 4);
    m_ImgPassOn->setVisible(m_LampByte & 8);
    m_ImgPfailOn->setVisible(m_LampByte & 16);
    m_frameLeds->show();
    break;
  case StatusLampMode::Lamps64x:
    m_LampByte = ReadInt32(StripQuotes(GetTaggedValue(lamps, QLatin1Char('A'), 1)));
    m_ImgNfailOn->setVisible(m_LampByte & 1);
    m_ImgPassOn->setVisible(m_LampByte & 2);
    m_ImgPfailOn->setVisible(m_LampByte & 4);
    m_frameLeds->show();
    break;
  case StatusLampMode::None: break;
  }
}

void frmStatusMonitor::changeEvent(QEvent *e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) Form_Activate();
    else Form_Deactivate();
  } else if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
    // The monitor has the size its rows and lamps need; it is never maximised.
    QMetaObject::invokeMethod(this, [this] {
      showNormal();
      resize(twipsToPx(m_SavedWidth), twipsToPx(m_SavedHeight));
    }, Qt::QueuedConnection);
  }
}

void frmStatusMonitor::closeEvent(QCloseEvent *e) {
  m_TimerBlink.stop();
  appState().CommsBusy = false;
  appState().StatusMonitorOpen = false;
  QWidget::closeEvent(e);
}


} // namespace zerl
