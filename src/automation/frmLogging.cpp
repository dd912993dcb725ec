#include "automation/frmLogging.h"

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/Utilities.h"
#include "config/DeviceTable.h"
#include "setup/frmSetComms.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>

namespace zerl {

namespace {
const QString kDatalog = QStringLiteral("Datalog");
const char *kTag = "Tag"; // the form's Tag: "DA" keeps a control disabled after a run

template <typename W> W *place(W *w, QWidget *parent, const char *name, int l, int t, int wd, int h) {
  w->setParent(parent);
  w->setObjectName(QLatin1String(name));
  w->setGeometry(twipsRectToPx(l, t, wd, h));
  return w;
}

QString get(const char *key, const QString &def) {
  return GetSetting(appState().SettingsAppName, kDatalog, QLatin1String(key), def);
}
void put(const char *key, const QString &value) {
  SaveSetting(appState().SettingsAppName, kDatalog, QLatin1String(key), value);
}
QString bit(const QCheckBox *c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }
bool truth(const char *key, const char *def) { return ReadTruth(get(key, QLatin1String(def))); }
} // namespace

QString ClampedSecondsText(const QString &text, double min, double max) {
  const double v = ReadLeadingNumber(text);
  if (v < min) return NumberText(min);
  if (v > max) return NumberText(max);
  return text;
}

QString RepeatCountText(const QString &text) {
  if (text.trimmed().isEmpty()) return QString();
  const qint32 n = ReadInt32(text);
  if (n <= 0) return QString();
  if (ReadLeadingNumber(text) > 1000000) return QStringLiteral("1000000");
  return text;
}

QString StatusTagText(const QString &text) {
  QString out;
  for (QChar c : text)
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
      out += c;
  return out.left(1);
}

QString StatusValueText(const QString &text) { return NumberText(ReadLeadingNumber(text)); }

frmLogging::frmLogging(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetHelpContext(this, kHelpContext);
  setObjectName(QStringLiteral("frmLogging"));
  setAttribute(Qt::WA_DeleteOnClose, false); // the main window deletes it after its wait
  setWindowTitle(QStringLiteral("Zerl Utility v") + GetVersionString() + appState().InstanceSuffix);
  setMinimumSize(twipsToPx(kMinWidthTw), twipsToPx(kMinHeightTw));
  resize(twipsToPx(8070), twipsToPx(7800));
  if (parent) move(parent->pos());
  showSetupDialog = &frmSetComms::ShowOver;

  m_cmdStart = place(new QPushButton(QStringLiteral("&Begin")), this, "cmdStart", 0, 0, 1000, 600);
  m_cmdStart->setToolTip(QStringLiteral("Start logging data"));
  m_cmdStop = place(new QPushButton(QStringLiteral("&End")), this, "cmdStop", 0, 0, 1000, 600);
  m_cmdStop->setToolTip(QStringLiteral("Stop logging data"));
  m_cmdStop->hide();
  m_cmdFileSelect = place(new QPushButton(QStringLiteral("Select &Log File")), this, "cmdFileSelect", 1000, 0, 1500, 600);
  m_cmdComSettings = place(new QPushButton(QStringLiteral("Se&ttings")), this, "cmdComSettings", 2500, 0, 1000, 600);
  m_cmdComSettings->setToolTip(QStringLiteral("Configure Devices and Options"));
  m_cmdHelp = place(new QPushButton(QStringLiteral("&Help")), this, "cmdHelp", 3500, 0, 1000, 600);
  m_cmdExit = place(new QPushButton(QStringLiteral("E&xit")), this, "cmdExit", 4500, 0, 1000, 600);
  m_image1 = place(new QLabel, this, "Image1", 0, 615, 8070, 60);
  m_image1->setStyleSheet(QStringLiteral("background-color: #00309c;"));

  // Control frame.
  m_fraControl = place(new QGroupBox(QStringLiteral("Control")), this, "fraControl", 120, 720, 3780, 1800);
  m_chkStart = place(new QCheckBox(QStringLiteral(" Issue Start Command")), m_fraControl, "chkStart", 150, 300, 3000, 300);
  m_chkReset = place(new QCheckBox(QStringLiteral(" Reset after")), m_fraControl, "chkReset", 150, 700, 1400, 300);
  m_txtResetInterval = place(new QLineEdit, m_fraControl, "txtResetInterval", 1600, 680, 700, 330);
  place(new QLabel(QStringLiteral("Sec.")), m_fraControl, "lblResetSec", 2380, 720, 600, 260);
  m_txtRepeatNum = place(new QLineEdit, m_fraControl, "txtRepeatNum", 150, 1100, 800, 330);
  m_txtRepeatNum->setAlignment(Qt::AlignRight);
  place(new QLabel(QStringLiteral("times, every")), m_fraControl, "lblTimes", 1020, 1140, 1100, 260);
  m_txtStartInterval = place(new QLineEdit, m_fraControl, "txtStartInterval", 2150, 1100, 700, 330);
  place(new QLabel(QStringLiteral("Sec.")), m_fraControl, "lblStartSec", 2930, 1140, 600, 260);
  m_lblDisabled = place(new QLabel(QStringLiteral("Disabled by Options")), m_fraControl, "LblDisabled", 150, 1470, 3000, 260);
  QFont bold = m_lblDisabled->font();
  bold.setBold(true);
  m_lblDisabled->setFont(bold);
  m_lblDisabled->hide();

  // Log frame.
  m_fraLog = place(new QGroupBox(QStringLiteral("Log")), this, "fraLog", 4020, 720, 3930, 1800);
  m_chkDate = place(new QCheckBox(QStringLiteral("Date")), m_fraLog, "chkDate", 100, 300, 750, 300);
  m_chkTime = place(new QCheckBox(QStringLiteral("Time")), m_fraLog, "chkTime", 850, 300, 750, 300);
  m_chkAddress = place(new QCheckBox(QStringLiteral("Address")), m_fraLog, "chkAddress", 1600, 300, 1200, 300);
  m_chkResult = place(new QCheckBox(QStringLiteral("Results")), m_fraLog, "chkResult", 2800, 300, 1100, 300);
  m_chkStatus = place(new QCheckBox(QStringLiteral("Status every")), m_fraLog, "chkStatus", 100, 680, 1500, 300);
  m_txtLogStatusRate = place(new QLineEdit, m_fraLog, "txtLogStatusRate", 1600, 660, 500, 330);
  place(new QLabel(QStringLiteral("Sec.  If tag")), m_fraLog, "lblIfTag", 2150, 700, 1000, 260);
  m_txtStatusOptionTag = place(new QLineEdit, m_fraLog, "txtStatusOptionTag", 3200, 660, 350, 330);
  m_txtStatusOptionTag->setMaxLength(1);
  m_txtStatusOptionTag->setToolTip(QStringLiteral(
      "Enter Zerl status tag for conditional status logging. Leave blank for unconditional status logging."));
  m_comboStatusCondition = place(new QComboBox, m_fraLog, "ComboStatusCondition", 1600, 1040, 800, 330);
  m_txtStatusIfValue = place(new QLineEdit, m_fraLog, "txtStatusIfValue", 2450, 1040, 1100, 330);
  m_txtStatusIfValue->setToolTip(QStringLiteral("Enter value for conditional test."));
  m_chkLogToFile = place(new QCheckBox(QStringLiteral("To File")), m_fraLog, "chkLogToFile", 100, 1440, 1000, 300);
  m_chkSingleFile = place(new QCheckBox(QStringLiteral("Multiple devices to one file")), m_fraLog, "chkSingleFile", 1150, 1440, 2700, 300);
  m_chkSingleFile->setToolTip(QStringLiteral("Normally each device is logged to a separate file"));
  m_chkDailyFile = place(new QCheckBox(QStringLiteral("Daily Files")), m_fraLog, "chkDailyFile", 100, 1080, 1400, 300);

  // Log file frame.
  m_fraFile = place(new QGroupBox(QStringLiteral("Log File:")), this, "fraFile", 120, 2580, 3780, 760);
  m_lblFileName = place(new QLabel, m_fraFile, "lblFileName", 150, 300, 3480, 330);
  m_lblFileName->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_lblFileName->installEventFilter(this);
  m_lblPop = place(new QLabel(QStringLiteral("End logging before exiting!")), this, "lblPop", 120, 3420, 3780, 330);
  QFont popFont = m_lblPop->font();
  popFont.setBold(true);
  m_lblPop->setFont(popFont);
  m_lblPop->setStyleSheet(QStringLiteral("color: #ff0000;"));
  m_lblPop->setAlignment(Qt::AlignCenter);
  m_lblPop->hide();

  // Logging devices: four groups of two rows of four.
  m_fraDevices = place(new QGroupBox(QStringLiteral("Logging devices:")), this, "fraDevices", 4020, 2580, 3930, 1320);
  m_fraDevices->setToolTip(QStringLiteral("Use the Setting Button to configure"));
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  for (int g = 0; g < 4; ++g) {
    const int gl = 60 + (g % 2) * 1940, gt = 260 + (g / 2) * 520;
    for (int row = 0; row < 2; ++row) {
      const int first = g * 8 + row * 4; // device index of the row's first box
      const int top = gt + row * 250;
      auto *l1 = place(new QLabel(QString::number(first + 1)), m_fraDevices, "lblDevFirst", gl, top, 300, 240);
      l1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      l1->setFont(small);
      for (int k = 0; k < 4; ++k) {
        const int i = first + k;
        auto *c = new QCheckBox;
        place(c, m_fraDevices, "chkDevice", gl + 330 + k * 300, top, 260, 240);
        c->setObjectName(QStringLiteral("chkDevice_%1").arg(i));
        c->setEnabled(false);
        c->setProperty(kTag, QStringLiteral("DA"));
        m_chkDevice[size_t(i)] = c;
      }
      auto *l2 = place(new QLabel(QString::number(first + 4)), m_fraDevices, "lblDevLast", gl + 1550, top, 300, 240);
      l2->setFont(small);
    }
  }

  m_p1 = place(new QPlainTextEdit, this, "P1", 120, 4000, 8070 - 615, 7800 - 4300);
  m_p1->setReadOnly(true);
  m_p1->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_p1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_p1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont courier(QStringLiteral("Courier New"), 9);
  courier.setStyleHint(QFont::Monospace);
  m_p1->setFont(courier);
  m_p1->viewport()->installEventFilter(this);

  m_statusBar = new QStatusBar(this);
  m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
  m_statusBar->setSizeGripEnabled(false);
  const char *panelTexts[4] = {"Zerl Data Logger", "Log Count", " ", ""};
  for (int i = 0; i < 4; ++i) {
    auto *p = new QLabel(QString::fromLatin1(panelTexts[i]));
    p->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_statusBar->addWidget(p, i == 3 ? 1 : 0);
    m_panels[size_t(i)] = p;
  }

  m_tmrPop.setSingleShot(true);
  m_tmrPop.setInterval(1000);

  // Load.
  m_comboStatusCondition->addItems({QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("="),
                                    QStringLiteral(">="), QStringLiteral(">"), QStringLiteral("<>")});
  loadSettings();

  // The run reports through the window.
  m_run.setRunningForm = [this](bool on) { setRunningForm(on); };
  m_run.showDisplay = [this](const QString &buffer) {
    QString text = buffer;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_p1->setPlainText(text);
    // The caret at the start of the last line keeps the newest reply in view.
    QTextCursor c = m_p1->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock);
    m_p1->setTextCursor(c);
    m_p1->ensureCursorVisible();
  };
  m_run.setStatusPanel = [this](int n, const QString &text) {
    if (n >= 1 && n <= 4) m_panels[size_t(n - 1)]->setText(text);
  };

  connect(m_cmdStart, &QPushButton::clicked, this, &frmLogging::RunLogging);
  connect(m_cmdStop, &QPushButton::clicked, this, &frmLogging::cmdStop_Click);
  connect(m_cmdFileSelect, &QPushButton::clicked, this, &frmLogging::ChooseLoggerLogFile);
  connect(m_cmdComSettings, &QPushButton::clicked, this, &frmLogging::cmdComSettings_Click);
  connect(m_cmdHelp, &QPushButton::clicked, this, [this] {
    if (openHelp) openHelp(kHelpContext);
  });
  connect(m_cmdExit, &QPushButton::clicked, this, &QWidget::close);
  connect(m_chkStart, &QCheckBox::clicked, this, &frmLogging::CheckResetInterval);
  connect(m_chkReset, &QCheckBox::clicked, this, &frmLogging::CheckResetInterval);
  for (QCheckBox *c : {m_chkSingleFile, m_chkDailyFile})
    connect(c, &QCheckBox::clicked, this, [this] {
      SaveLoggerSettings();
      ShowLogFileName();
    });
  for (QLineEdit *b : {m_txtLogStatusRate, m_txtStartInterval, m_txtResetInterval, m_txtRepeatNum,
                       m_txtStatusIfValue, m_txtStatusOptionTag})
    b->installEventFilter(this);
}

frmLogging::~frmLogging() = default;

void frmLogging::loadSettings() {
  m_txtStatusOptionTag->setText(get("Conditional Status Tag", QString()));
  const qint16 cond = ReadInt16(get("Conditional Status Condition", QStringLiteral("2")));
  m_comboStatusCondition->setCurrentIndex(cond >= 0 && cond < 6 ? cond : -1);
  m_txtStatusIfValue->setText(get("Conditional Status Value", QStringLiteral("0")));
  m_logPath = get("Log Path", GetMyDocumentsPath());
  m_logFile = SplitLogFileTitle(get("Log File", QString()));
  if (!m_logFile.base.isEmpty()) ShowLogFileName();

  if (ReadTruth(get("DisableStart", QStringLiteral("0")))) {
    m_fraControl->setEnabled(false);
    m_fraControl->setProperty(kTag, QStringLiteral("DA"));
    m_lblDisabled->show();
    for (QWidget *w : m_fraControl->findChildren<QWidget *>()) {
      if (w == m_lblDisabled) continue;
      w->setProperty(kTag, QStringLiteral("DA"));
      w->setEnabled(false);
    }
    m_chkStart->setChecked(false);
    m_chkReset->setChecked(false);
    m_run.StartDisabled = true;
  } else {
    m_chkStart->setChecked(truth("Start", "1"));
    m_chkReset->setChecked(truth("Reset", "0"));
  }
  m_txtStartInterval->setText(get("Interval", QStringLiteral("10")));
  m_txtResetInterval->setText(get("ResetTime", QStringLiteral("15")));
  m_txtRepeatNum->setText(get("nTimes", QString()));
  m_chkDate->setChecked(truth("Log Date", "1"));
  m_chkTime->setChecked(truth("Log Time", "1"));
  m_chkAddress->setChecked(truth("Log Address", "0"));
  m_chkStatus->setChecked(truth("Log Status", "0"));
  m_txtLogStatusRate->setText(get("Status Rate", QStringLiteral("0.5")));
  m_chkResult->setChecked(truth("Log Result", "1"));
  m_chkLogToFile->setChecked(truth("Log To File", "0"));
  m_chkSingleFile->setChecked(truth("SingleFile", "0"));
  m_chkDailyFile->setChecked(truth("DailyFile", "0"));
  ShowLoggingDevices();
  CheckResetInterval();
  m_activatedOnce = false;
}

void frmLogging::SaveLoggerSettings() {
  put("Start", bit(m_chkStart));
  put("Reset", bit(m_chkReset));
  put("Interval", m_txtStartInterval->text());
  put("ResetTime", m_txtResetInterval->text());
  put("nTimes", m_txtRepeatNum->text());
  put("Log Date", bit(m_chkDate));
  put("Log Time", bit(m_chkTime));
  put("Log Address", bit(m_chkAddress));
  put("Log Status", bit(m_chkStatus));
  put("Status Rate", m_txtLogStatusRate->text());
  put("Log Result", bit(m_chkResult));
  put("Log To File", bit(m_chkLogToFile));
  put("SingleFile", bit(m_chkSingleFile));
  put("DailyFile", bit(m_chkDailyFile));
  put("Conditional Status Tag", m_txtStatusOptionTag->text());
  put("Conditional Status Condition", QString::number(m_comboStatusCondition->currentIndex()));
  put("Conditional Status Value", m_txtStatusIfValue->text());
}

void frmLogging::ShowLogFileName() {
  m_lblFileName->setText(LogFilePattern(m_logFile, m_chkDailyFile->isChecked(), !m_chkSingleFile->isChecked()));
}

void frmLogging::ShowLoggingDevices() {
  for (int i = 0; i < kDeviceCount; ++i) m_chkDevice[size_t(i)]->setChecked(Devices()[size_t(i)].LogFlag != 0);
}

void frmLogging::CheckResetInterval() {
  m_resetRed = m_chkStart->isChecked() && m_chkReset->isChecked() &&
               ReadLeadingNumber(m_txtResetInterval->text()) >= ReadLeadingNumber(m_txtStartInterval->text());
  m_txtResetInterval->setStyleSheet(m_resetRed ? QStringLiteral("background-color: #ff0000;") : QString());
}

void frmLogging::boxLostFocus(QLineEdit *box) {
  if (box == m_txtLogStatusRate) {
    box->setText(ClampedSecondsText(box->text(), 0.1, 60));
  } else if (box == m_txtStartInterval || box == m_txtResetInterval) {
    box->setText(ClampedSecondsText(box->text(), 0.5, 3600));
    CheckResetInterval();
  } else if (box == m_txtRepeatNum) {
    box->setText(RepeatCountText(box->text()));
  } else if (box == m_txtStatusIfValue) {
    box->setText(StatusValueText(box->text()));
  } else if (box == m_txtStatusOptionTag) {
    box->setText(StatusTagText(box->text()));
  }
}

void frmLogging::ChooseLoggerLogFile() {
  const QString path = AskForLogFile(m_logPath, get("Log File", QString()));
  if (path.isEmpty()) {
    m_logFile = {};
    m_lblFileName->setText(QString());
    return;
  }
  const QFileInfo info(path);
  m_logPath = info.absolutePath();
  const QString title = info.fileName();
  put("Log Path", m_logPath);
  put("Log File", title);
  m_logFile = SplitLogFileTitle(title);
  ShowLogFileName();
  m_chkLogToFile->setChecked(true);
}

void frmLogging::cmdComSettings_Click() {
  if (showSetupDialog) showSetupDialog(this);
  ShowLoggingDevices();
  m_p1->setFocus();
}

DataLoggerOptions frmLogging::optionsFromControls() const {
  DataLoggerOptions o;
  o.Start = m_chkStart->isChecked();
  o.Reset = m_chkReset->isChecked();
  o.StartInterval = m_txtStartInterval->text();
  o.ResetInterval = m_txtResetInterval->text();
  o.RepeatNum = m_txtRepeatNum->text();
  o.LogDate = m_chkDate->isChecked();
  o.LogTime = m_chkTime->isChecked();
  o.LogAddress = m_chkAddress->isChecked();
  o.LogResult = m_chkResult->isChecked();
  o.LogStatus = m_chkStatus->isChecked();
  o.StatusRate = m_txtLogStatusRate->text();
  o.StatusTag = m_txtStatusOptionTag->text();
  o.StatusCondition = m_comboStatusCondition->currentIndex();
  o.StatusIfValue = m_txtStatusIfValue->text();
  o.ToFile = m_chkLogToFile->isChecked();
  o.SingleFile = m_chkSingleFile->isChecked();
  o.DailyFile = m_chkDailyFile->isChecked();
  o.LogPath = m_logPath;
  o.LogFile = m_logFile;
  return o;
}

void frmLogging::RunLogging() {
  if (m_run.running() || m_unloaded) return;
  if (m_deferredRun.deferWhileExchangeWaits([this] { RunLogging(); })) return;
  m_run.options = optionsFromControls();
  m_run.RunLogging();
}

void frmLogging::setRunningForm(bool running) {
  if (running) {
    m_cmdStart->hide();
    m_cmdStop->show();
    m_cmdComSettings->setEnabled(false);
    m_cmdFileSelect->setEnabled(false);
    for (QWidget *w : findChildren<QWidget *>()) {
      if (qobject_cast<QPushButton *>(w) || qobject_cast<QGroupBox *>(w) || qobject_cast<QLabel *>(w) ||
          qobject_cast<QStatusBar *>(w) || w == m_p1)
        continue;
      if (qobject_cast<QCheckBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
        w->setEnabled(false);
    }
    m_p1->setEnabled(true);
  } else {
    m_cmdStop->hide();
    m_cmdStart->show();
    for (QWidget *w : findChildren<QWidget *>())
      if (w->property(kTag).toString() != QLatin1String("DA")) w->setEnabled(true);
    m_chkStart->setEnabled(get("DisableStart", QStringLiteral("0")) == QLatin1String("0"));
  }
}

void frmLogging::Form_Activate() {
  m_run.StatusCommand = get("StatusEnq", QStringLiteral("M000"));
  m_run.ResultCommand = get("ResultEnq", QStringLiteral("L001"));
  if (m_activatedOnce) return;
  m_activatedOnce = true;
  const AppState &s = appState();
  bool datalog = false, begin = false;
  for (int i = 0; i <= s.CommandArgCount && i < int(s.CommandArgs.size()); ++i) {
    if (s.CommandArgs[size_t(i)] == QLatin1String("datalog")) datalog = true;
    if (s.CommandArgs[size_t(i)] == QLatin1String("begin")) begin = true;
  }
  if (datalog && begin) RunLogging();
}

bool frmLogging::popShown() const { return m_lblPop->isVisible(); }

void frmLogging::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Offscreen and some window managers never activate a window: the first showing counts as
  // the first activation. Posted, so that a run it starts does not run inside the show.
  if (!m_activatedOnce && !m_activatePending) {
    m_activatePending = true;
    QPointer<frmLogging> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->m_activatePending = false;
      if (!self->m_activatedOnce) self->Form_Activate();
    });
  }
}

void frmLogging::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activatePending &&
      !m_run.running())
    Form_Activate();
}

void frmLogging::closeEvent(QCloseEvent *event) {
  if (m_run.running()) {
    event->ignore();
    if (m_tmrPop.isActive()) return; // already warning
    m_lblPop->show();
    m_tmrPop.start();
    QPointer<frmLogging> self(this);
    pumpUntil([&] { return !self || !m_tmrPop.isActive(); }, 2000);
    if (!self) return;
    m_lblPop->hide();
    m_popDone = true;
    return;
  }
  if (!m_unloaded) {
    m_unloaded = true;
    m_deferredRun.cancel();
    SaveLoggerSettings();
    appState().ChildFormOpen = false;
    if (IMainForm *main = appState().MainForm)
      if (QWidget *w = main->widget()) w->move(pos());
  }
  QWidget::closeEvent(event);
}

void frmLogging::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) return;
  const int w = width(), h = height();
  m_image1->setGeometry(0, m_image1->y(), w, m_image1->height());
  // The display is 615 twips narrower and 4300 twips lower than the window, above the status bar.
  const int sh = m_statusBar->sizeHint().height();
  m_statusBar->setGeometry(0, h - sh, w, sh);
  const QRect p = twipsRectToPx(120, 4000, pxToTwips(w) - 615, pxToTwips(h) - 4300);
  m_p1->setGeometry(p.x(), p.y(), p.width(), qBound(20, p.height(), h - sh - p.y() - 2));
}

bool frmLogging::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_lblFileName && event->type() == QEvent::MouseButtonDblClick) {
    if (!m_run.running()) ChooseLoggerLogFile();
    return true;
  }
  if (watched == m_p1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    m_run.ClearDisplay();
    return true;
  }
  if (auto *box = qobject_cast<QLineEdit *>(watched)) {
    if (event->type() == QEvent::FocusOut) boxLostFocus(box);
    if (box == m_txtStatusOptionTag && event->type() == QEvent::MouseButtonRelease) {
      box->selectAll();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace zerl
