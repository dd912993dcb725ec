#include "automation/frmScript.h"

#include "automation/LogFileTable.h"
#include "automation/ScriptFiles.h"
#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/Utilities.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "setup/frmSetComms.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/Regional.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

namespace zerl {

namespace {

const QString kSection = QStringLiteral("Scripting");
const QString kFilter =
    QStringLiteral("Script files (*.txt)|*.txt|Autorun scripts (*.tavs)|*.tavs|All files (*.*)|*.*");

template <typename W> W *place(W *w, QWidget *parent, const QString &name, int l, int t, int wd, int h) {
  w->setParent(parent);
  w->setObjectName(name);
  w->setGeometry(twipsRectToPx(l, t, wd, h));
  return w;
}

QFont scriptFont() {
  QFont f(QStringLiteral("Courier New"), 9);
  f.setStyleHint(QFont::TypeWriter);
  if (!QFontInfo(f).fixedPitch()) {
    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(9);
  }
  return f;
}

QString boxValue(const QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

frmScript::frmScript(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetHelpContext(this, kHelpContext);
  setObjectName(QStringLiteral("frmScript"));
  setAttribute(Qt::WA_DeleteOnClose, false); // the main window deletes it after its wait
  setMinimumSize(twipsToPx(7180), twipsToPx(4600));
  resize(twipsToPx(9600), twipsToPx(8400));

  m_image1 = place(new QLabel, this, QStringLiteral("Image1"), 0, 0, 9600, 660);
  m_image1->setAutoFillBackground(true);
  m_image1->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                         "stop:0 #5b7fb5, stop:1 #27446e);"));
  auto button = [this](const char *name, const char *caption, const char *tip, int left, int width) {
    auto *b = place(new QPushButton(QString::fromLatin1(caption)), this, QString::fromLatin1(name), left, 30,
                    width, 600);
    if (tip) b->setToolTip(QString::fromLatin1(tip));
    return b;
  };
  m_cmdStart = button("cmdStart", "&Begin", "Run the script", 60, 900);
  m_cmdStop = button("cmdStop", "&End", "Stop the script", 60, 900);
  m_cmdStop->hide();
  m_cmdStop->setEnabled(false);
  m_cmdOpen = button("cmdOpen", "&Open", "Load an existing script file", 960, 900);
  m_cmdSave = button("cmdSave", "&Save", "Save the current script to disk", 1860, 900);
  m_cmdFileSelect = button("cmdFileSelect", "Select &Log File", nullptr, 2760, 1400);
  m_cmdComSettings = button("cmdComSettings", "Se&ttings", "Configure Devices and Options", 4160, 900);
  m_cmdHelp = button("cmdHelp", "&Help", nullptr, 5060, 900);
  m_cmdExit = button("cmdExit", "E&xit", nullptr, 5960, 900);

  m_frameScript = place(new QGroupBox(QStringLiteral("Script")), this, QStringLiteral("Frame1"), 180, 720, 9240, 3000);
  m_txtScript = place(new QPlainTextEdit, m_frameScript, QStringLiteral("txtScript"), 240, 360, 8760, 2400);
  m_txtScript->setFont(scriptFont());
  m_txtScript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_txtScript->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_txtScript->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QPalette pal = m_txtScript->palette();
  // The running line stays visible while the focus is elsewhere.
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  m_txtScript->setPalette(pal);

  m_fraDivide = place(new QFrame, this, QStringLiteral("fraDivide"), 180, 3704, 9240, 90);
  m_fraDivide->setFrameStyle(QFrame::HLine | QFrame::Raised);
  m_fraDivide->setCursor(Qt::SizeVerCursor);
  m_fraDivide->installEventFilter(this);

  m_frame2 = place(new QGroupBox(QStringLiteral("Log")), this, QStringLiteral("Frame2"), 180, 3778, 9240, 2000);
  m_frame2->installEventFilter(this);
  m_txtLog = place(new QPlainTextEdit, m_frame2, QStringLiteral("txtLog"), 240, 360, 8760, 1400);
  m_txtLog->setFont(scriptFont());
  m_txtLog->setReadOnly(true);
  m_txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_txtLog->viewport()->installEventFilter(this);

  m_frameOptions = place(new QGroupBox, this, QStringLiteral("Frame3"), 180, 5860, 9240, 1400);
  m_lblDelay = place(new QLabel(QStringLiteral("Delay:")), m_frameOptions, QStringLiteral("Label1"), 240, 330, 600, 300);
  m_txtPauseTime = place(new QLineEdit(QStringLiteral("500")), m_frameOptions, QStringLiteral("txtPauseTime"), 840,
                         300, 700, 330);
  m_txtPauseTime->setToolTip(QStringLiteral("Delay after each script line (ms)"));
  m_upDown1 = place(new QWidget, m_frameOptions, QStringLiteral("UpDown1"), 1540, 300, 240, 330);
  m_upDownUp = new QToolButton(m_upDown1);
  m_upDownUp->setArrowType(Qt::UpArrow);
  m_upDownDown = new QToolButton(m_upDown1);
  m_upDownDown->setArrowType(Qt::DownArrow);
  const QRect ud = m_upDown1->rect();
  m_upDownUp->setGeometry(0, 0, ud.width(), ud.height() / 2);
  m_upDownDown->setGeometry(0, ud.height() / 2, ud.width(), ud.height() - ud.height() / 2);
  m_chkHRT = place(new QCheckBox(QStringLiteral("High Resolution Timer")), m_frameOptions, QStringLiteral("chkHRT"),
                   2100, 300, 2600, 330);
  m_chkDailyFile = place(new QCheckBox(QStringLiteral("Daily Files")), m_frameOptions, QStringLiteral("chkDailyFile"),
                         4800, 300, 1700, 330);
  m_chkLogToFile = place(new QCheckBox(QStringLiteral("Log to file:")), m_frameOptions, QStringLiteral("chkLogToFile"),
                         240, 700, 1500, 330);
  m_lblFileName = place(new QLabel, m_frameOptions, QStringLiteral("lblFileName"), 1800, 690, 7200, 350);
  m_lblFileName->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_lblFileName->installEventFilter(this);
  m_chkSingleFile = place(new QCheckBox(QStringLiteral("Log multiple devices to one file")), m_frameOptions,
                          QStringLiteral("chkSingleFile"), 240, 1040, 4200, 330);
  m_chkSingleFile->setToolTip(QStringLiteral("Normally each device is logged to a separate file"));

  m_statusBar1 = new QStatusBar(this);
  m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
  m_statusBar1->setSizeGripEnabled(false);
  const int stretch[4] = {1, 0, 2, 2};
  for (int i = 0; i < 4; ++i) {
    auto *p = new QLabel(m_statusBar1);
    p->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i == 1) p->setMinimumWidth(twipsToPx(1100));
    m_statusBar1->addWidget(p, stretch[i]);
    m_panels[size_t(i)] = p;
  }

  // ---- Signals ----
  connect(m_cmdStart, &QPushButton::clicked, this, &frmScript::RunScript);
  connect(m_cmdStop, &QPushButton::clicked, this, &frmScript::cmdStop_Click);
  connect(m_cmdOpen, &QPushButton::clicked, this, &frmScript::OpenScriptFile);
  connect(m_cmdSave, &QPushButton::clicked, this, &frmScript::SaveScriptAs);
  connect(m_cmdFileSelect, &QPushButton::clicked, this, &frmScript::ChooseScriptLogFile);
  connect(m_cmdComSettings, &QPushButton::clicked, this, &frmScript::cmdComSettings_Click);
  connect(m_cmdHelp, &QPushButton::clicked, this, [this] {
    if (openHelp) openHelp(kHelpContext);
  });
  connect(m_cmdExit, &QPushButton::clicked, this, &QWidget::close);
  connect(m_txtScript, &QPlainTextEdit::textChanged, this, [this] {
    if (!LoadingScript) markModified(true);
  });
  connect(m_txtPauseTime, &QLineEdit::textChanged, this, [this] { pauseTextChanged(); });
  connect(m_upDownUp, &QToolButton::clicked, this, [this] { stepDelay(100); });
  connect(m_upDownDown, &QToolButton::clicked, this, [this] { stepDelay(-100); });
  connect(m_chkSingleFile, &QCheckBox::toggled, this, [this] {
    m_engine.SingleFile = m_chkSingleFile->isChecked();
    saveSetting("SingleFile", boxValue(m_chkSingleFile));
    ShowLogFileTemplate();
  });
  connect(m_chkDailyFile, &QCheckBox::toggled, this, [this] {
    m_engine.DailyFile = m_chkDailyFile->isChecked();
    saveSetting("DailyFile", boxValue(m_chkDailyFile));
    ShowLogFileTemplate();
  });
  connect(m_chkHRT, &QCheckBox::toggled, this, [this] {
    m_engine.HighResTime = m_chkHRT->isChecked();
    saveSetting("ScriptHRT", boxValue(m_chkHRT));
  });
  connect(m_chkLogToFile, &QCheckBox::toggled, this, [this] { m_engine.LogToFile = m_chkLogToFile->isChecked(); });

  connect(&m_engine, &ScriptEngine::statusPanel, this, [this](int panel, const QString &text) {
    if (panel >= 1 && panel <= 4) m_panels[size_t(panel - 1)]->setText(text);
  });
  connect(&m_engine, &ScriptEngine::screenLogChanged, this, &frmScript::showScreenLog);
  connect(&m_engine, &ScriptEngine::selectRequested, this, &frmScript::selectScript);
  connect(&m_engine, &ScriptEngine::runningChanged, this, &frmScript::setRunning);
  connect(&m_engine, &ScriptEngine::pauseTextChanged, this, [this](const QString &t) { m_txtPauseTime->setText(t); });
  connect(&m_engine, &ScriptEngine::optionsChanged, this, [this] {
    m_chkHRT->setChecked(m_engine.HighResTime);
    m_chkLogToFile->setChecked(m_engine.LogToFile);
  });
  connect(&m_engine, &ScriptEngine::logFontRequested, this, [this](const QString &name, double size) {
    QFont f = m_txtLog->font();
    f.setBold(false);
    f.setItalic(false);
    f.setFamily(name);
    if (size > 0) f.setPointSizeF(size);
    m_txtLog->setFont(f);
  });
  connect(&m_engine, &ScriptEngine::minimiseRequested, this, [this] {
    PaneRatio = 0.005f;
    Form_Resize();
  });
  connect(&m_engine, &ScriptEngine::deviceStatusRequested, this, [this](int d) { ShowDeviceStatus(qint16(d)); });
  connect(&m_engine, &ScriptEngine::focusScriptRequested, this, [this] { m_txtScript->setFocus(); });

  // ---- Load ----
  AppState &s = appState();
  QWidget *main = parent ? parent : (s.MainForm ? s.MainForm->widget() : nullptr);
  if (main) move(main->pos());
  setWindowTitle(QStringLiteral("Zerl Utility v") + GetVersionString() + s.InstanceSuffix);
  const QString dec = regionalDecimalSymbol();
  m_engine.LocaleDecimal = dec.isEmpty() ? QLatin1Char('.') : dec[0];

  // The program's folders are Linux paths: a stored log folder is used as it is, and the
  // documents folder stands in for a folder never chosen.
  m_engine.LogPath = setting("Log Path", GetMyDocumentsPath());
  m_engine.LogFileBase = setting("Log File", QString());
  m_chkSingleFile->setChecked(ReadTruth(setting("SingleFile", QStringLiteral("0"))));
  m_chkLogToFile->setChecked(ReadTruth(setting("Log To File", QStringLiteral("0"))));
  m_txtPauseTime->setText(setting("Script Delay", QStringLiteral("500")));
  pauseTextChanged();
  m_chkHRT->setChecked(ReadTruth(setting("ScriptHRT", QStringLiteral("0"))));
  m_chkDailyFile->setChecked(ReadTruth(setting("DailyFile", QStringLiteral("0"))));
  m_engine.SingleFile = m_chkSingleFile->isChecked();
  m_engine.LogToFile = m_chkLogToFile->isChecked();
  m_engine.HighResTime = m_chkHRT->isChecked();
  m_engine.DailyFile = m_chkDailyFile->isChecked();
  splitLogFileExtension();
  ShowLogFileTemplate();

  m_engine.RawSent = false;
  m_engine.UnloadAfterRun = false;
  ShowDeviceStatus(CurrentDevice());
  m_engine.ClearScreenLog();
  m_engine.ScreenLogOn = true;
  LoadScriptFile();
  m_engine.resetVariableTable();
  m_engine.resetOnceTable();
  ActivatedOnce = false;
  markModified(false);
  m_constructing = false;
  Form_Resize();
}

frmScript::~frmScript() = default;

QString frmScript::setting(const char *key, const QString &def) const {
  return GetSetting(appState().SettingsAppName, kSection, QString::fromLatin1(key), def);
}

void frmScript::saveSetting(const char *key, const QString &value) const {
  SaveSetting(appState().SettingsAppName, kSection, QString::fromLatin1(key), value);
}

QPushButton *frmScript::button(const char *name) const {
  return findChild<QPushButton *>(QString::fromLatin1(name));
}

QString frmScript::panelText(int panel) const {
  return panel >= 1 && panel <= 4 ? m_panels[size_t(panel - 1)]->text() : QString();
}

QString frmScript::scriptText() const {
  QString t = m_txtScript->toPlainText();
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return t;
}

void frmScript::setScriptText(const QString &crlfText) {
  QString t = crlfText;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  m_txtScript->setPlainText(t);
}

void frmScript::markModified(bool modified) {
  m_engine.ScriptModified = modified;
  const QColor c = colorFromBgr(modified ? kSaveModifiedColor : kSaveNormalColor);
  m_cmdSave->setStyleSheet(QStringLiteral("QPushButton#cmdSave { background-color: %1; }").arg(c.name()));
}

// ---- Run ----

void frmScript::syncEngine() {
  m_engine.ScriptText = scriptText();
  m_engine.PauseText = m_txtPauseTime->text();
  m_engine.LogToFile = m_chkLogToFile->isChecked();
  m_engine.SingleFile = m_chkSingleFile->isChecked();
  m_engine.DailyFile = m_chkDailyFile->isChecked();
  m_engine.HighResTime = m_chkHRT->isChecked();
  m_engine.Caption = windowTitle();
}

void frmScript::RunScript() {
  if (m_engine.running() || m_unloaded) return;
  if (m_deferredRun.deferWhileExchangeWaits([this] { RunScript(); })) return;
  syncEngine();
  m_engine.RunScript();
  if (m_engine.UnloadAfterRun) close();
}

void frmScript::cmdStop_Click() { m_engine.requestStop(); }

void frmScript::setRunning(bool running) {
  m_txtScript->setReadOnly(running);
  for (QPushButton *b : findChildren<QPushButton *>()) b->setEnabled(!running);
  m_lblFileName->setEnabled(!running);
  m_chkLogToFile->setEnabled(!running);
  m_chkSingleFile->setEnabled(!running);
  m_chkHRT->setEnabled(!running);
  m_cmdStart->setVisible(!running);
  m_cmdStop->setEnabled(running);
  m_cmdStop->setVisible(running);
  if (!running) PumpEvents();
}

void frmScript::selectScript(int start, int length) {
  QTextCursor c = m_txtScript->textCursor();
  if (start < 0) {
    c.clearSelection();
    m_txtScript->setTextCursor(c);
    return;
  }
  // The engine counts CR LF line ends; the box holds one character per line end.
  const QString crlf = m_engine.ScriptText;
  auto plainPos = [&crlf](int pos) {
    pos = qBound(0, pos, int(crlf.size()));
    return pos - int(QStringView(crlf).left(pos).count(QStringLiteral("\r\n")));
  };
  const int a = plainPos(start), b = plainPos(start + length);
  const int last = m_txtScript->document()->characterCount() - 1;
  c.setPosition(qBound(0, a, last));
  c.setPosition(qBound(0, b, last), QTextCursor::KeepAnchor);
  m_txtScript->setTextCursor(c);
  m_txtScript->ensureCursorVisible();
}

void frmScript::showScreenLog(const QString &text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_txtLog->setPlainText(t);
  // The caret at the start of the last line, so the newest values are in view.
  QTextCursor c = m_txtLog->textCursor();
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::StartOfBlock);
  m_txtLog->setTextCursor(c);
  m_txtLog->ensureCursorVisible();
}

void frmScript::pauseTextChanged() {
  if (m_normalisingDelay) return;
  const QString norm = ScriptEngine::NormaliseDelayText(m_txtPauseTime->text());
  if (norm != m_txtPauseTime->text()) {
    m_normalisingDelay = true;
    const int pos = m_txtPauseTime->cursorPosition();
    m_txtPauseTime->setText(norm);
    m_txtPauseTime->setCursorPosition(qMin(pos, int(norm.size())));
    m_normalisingDelay = false;
  }
  m_engine.PauseText = norm;
}

void frmScript::stepDelay(int step) {
  const double v = qBound(0.0, ReadLeadingNumber(m_txtPauseTime->text()) + step, 5000.0);
  m_txtPauseTime->setText(NumberText(v));
}

// ---- Files ----

void frmScript::saveScriptFileSettings() {
  saveSetting("ScriptPath", ScriptFolder);
  saveSetting("ScriptFile", ScriptFilePath);
}

void frmScript::LoadScriptFile() {
  AppState &s = appState();
  ScriptFolder = setting("ScriptPath", QString());
  ScriptFilePath = !s.PendingDataFile.isEmpty() ? s.PendingDataFile : setting("ScriptFile", QString());
  if (ScriptFilePath.isEmpty()) return;
  QString problem;
  const std::optional<QString> text = ReadScriptFile(ScriptFilePath, &problem);
  if (!text) {
    if (!problem.isEmpty()) MsgBox(problem, MsgButtons::Ok, MsgIcon::Critical);
    return;
  }
  LoadingScript = true;
  setScriptText(*text);
  LoadingScript = false;
  saveScriptFileSettings();
  markModified(false);
}

void frmScript::OpenScriptFile() {
  FileDialogRequest r;
  r.title = QStringLiteral("Select Script File");
  r.filter = kFilter;
  r.initialDir = setting("ScriptPath", GetMyDocumentsPath());
  r.overwritePrompt = false;
  const FileDialogResult a = dialogs().openFile(r);
  if (!a.accepted || a.path.isEmpty()) return;
  ScriptFolder = QFileInfo(a.path).absolutePath();
  ScriptFilePath = a.path;
  saveScriptFileSettings();
  // A file chosen here wins over one passed on the command line.
  appState().PendingDataFile.clear();
  LoadScriptFile();
  if (PaneRatio < 0.01f) {
    PaneRatio = 0.5f;
    Form_Resize();
  }
}

void frmScript::SaveScriptAs() {
  FileDialogRequest r;
  r.title = QStringLiteral("Save Script File");
  r.filter = kFilter;
  r.initialDir = setting("ScriptPath", GetMyDocumentsPath());
  r.fileName = setting("ScriptFile", QString());
  r.overwritePrompt = true;
  const FileDialogResult a = dialogs().saveFile(r);
  if (!a.accepted || a.path.isEmpty()) return;
  saveSetting("ScriptPath", QFileInfo(a.path).absolutePath());
  saveSetting("ScriptFile", a.path);
  if (!WriteScriptFile(a.path, scriptText())) {
    // Nothing was replaced: the old file stands and the script stays marked as changed.
    MsgBox(QStringLiteral("The script could not be saved to ") + a.path, MsgButtons::Ok, MsgIcon::Critical);
    return;
  }
  ScriptFolder = QFileInfo(a.path).absolutePath();
  ScriptFilePath = a.path;
  markModified(false);
}

// ---- Log file ----

void frmScript::splitLogFileExtension() {
  const LogFileName n = SplitLogFileTitle(m_engine.LogFileBase);
  m_engine.LogFileBase = n.base;
  m_engine.LogFileExt = n.ext;
}

void frmScript::ShowLogFileTemplate() {
  m_lblFileName->setText(LogFilePattern(LogFileName{m_engine.LogFileBase, m_engine.LogFileExt},
                                        m_chkDailyFile->isChecked(), !m_chkSingleFile->isChecked()));
}

void frmScript::ChooseScriptLogFile() {
  const QString path = AskForLogFile(m_engine.LogPath, setting("Log File", QString()));
  if (path.isEmpty()) {
    m_engine.LogFileBase.clear();
    m_engine.LogFileExt.clear();
    m_lblFileName->clear();
    return;
  }
  const QFileInfo fi(path);
  m_engine.LogPath = fi.absolutePath();
  m_engine.LogFileBase = fi.fileName();
  saveSetting("Log Path", m_engine.LogPath);
  saveSetting("Log File", m_engine.LogFileBase);
  splitLogFileExtension();
  ShowLogFileTemplate();
  m_chkLogToFile->setChecked(true);
}

// ---- Device status, settings ----

void frmScript::ShowDeviceStatus(qint16 device) {
  if (device < 0 || device >= kDeviceCount) return;
  const DeviceConfig &d = Devices()[size_t(device)];
  m_panels[2]->setText(d.Description);
  QString port;
  if (d.UseTcp) {
    port = d.IpAddress + QLatin1Char(':') + QString::number(d.TcpPort);
  } else {
    port = QStringLiteral(" Com") + QString::number(d.ComPort) + QLatin1Char(':') + PortSettingsString(device);
    if (commsState().Rs485TwoWire) port += QStringLiteral(" 2W");
  }
  m_panels[3]->setText(port);
  if (!m_constructing) PumpEvents();
}

void frmScript::cmdComSettings_Click() {
  if (openSetup) {
    openSetup(this);
  } else {
    frmSetComms::ShowOver(this);
  }
  ShowDeviceStatus(CurrentDevice());
}

// ---- Window events ----

void frmScript::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (ActivatedOnce) return;
  ActivatedOnce = true;
  // After the window has shown itself: the run pumps events from inside this handler.
  QTimer::singleShot(0, this, &frmScript::FirstActivation);
}

void frmScript::FirstActivation() {
  AppState &s = appState();
  if (!s.PendingDataFile.isEmpty()) {
    s.PendingDataFile.clear();
    m_engine.UnloadAfterRun = true;
    RunScript();
    return;
  }
  bool script = false, begin = false;
  for (int i = 1; i <= s.CommandArgCount && i <= 10; ++i) {
    script = script || s.CommandArgs[size_t(i)] == QLatin1String("script");
    begin = begin || s.CommandArgs[size_t(i)] == QLatin1String("begin");
  }
  if (script && begin) RunScript();
}

void frmScript::closeEvent(QCloseEvent *event) {
  if (m_unloaded) {
    QWidget::closeEvent(event);
    return;
  }
  if (m_engine.running()) {
    // Stop first; the window closes itself once the run has ended.
    event->ignore();
    m_engine.UnloadAfterRun = true;
    m_engine.requestStop();
    return;
  }
  if (m_engine.ScriptModified) {
    const MsgResult r = MsgBox(QStringLiteral("Do you want to save your changes first?"), MsgButtons::YesNoCancel,
                               MsgIcon::Question);
    if (r == MsgResult::Yes) {
      event->ignore();
      SaveScriptAs();
      return;
    }
    if (r == MsgResult::Cancel) {
      event->ignore();
      return;
    }
  }
  m_unloaded = true;
  m_deferredRun.cancel();
  AppState &s = appState();
  if (s.MainForm)
    if (QWidget *w = s.MainForm->widget()) w->move(pos());
  saveSetting("Log To File", boxValue(m_chkLogToFile));
  saveSetting("Script Delay", m_txtPauseTime->text());
  // SCRIPT ZERL changed the link settings for this window's life only.
  CommsState &c = commsState();
  const QString app = s.SettingsAppName, startup = QString::fromLatin1(kStartupSection);
  c.CommsTimeoutMs = ReadInt16(GetSetting(app, startup, QStringLiteral("timeout"), QStringLiteral("1000")));
  c.ConfiguredRetries = ReadInt16(GetSetting(app, startup, QStringLiteral("ZerlRetries"), QStringLiteral("2")));
  c.ActiveRetries = c.ConfiguredRetries;
  for (QString &w : s.CommandArgs) w.clear();
  s.CommandArgCount = 0;
  s.ChildFormOpen = false;
  QWidget::closeEvent(event);
}

void frmScript::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void frmScript::Form_Resize() {
  if (!m_statusBar1 || isMinimized()) return;
  const int w = pxToTwips(width()), h = pxToTwips(height());
  m_image1->setGeometry(twipsRectToPx(0, 0, w, 660));
  const int fw = w - 360;
  const int freeH = h - 2640;
  int sh = int(PaneRatio * float(freeH));
  int lh = freeH - sh;
  if (sh < 250) {
    sh = 250;
    lh = freeH - sh;
  }
  if (lh < 250) {
    lh = 250;
    sh = qMax(250, freeH - lh);
  }
  const int top = 720;
  m_frameScript->setGeometry(twipsRectToPx(180, top, fw, sh));
  const int divTop = top + sh - 16;
  m_fraDivide->setGeometry(twipsRectToPx(180, divTop, fw, 90));
  const int logTop = divTop + 90 - 16;
  m_frame2->setGeometry(twipsRectToPx(180, logTop, fw, lh));
  m_frameOptions->setGeometry(twipsRectToPx(180, logTop + lh + 80, fw, 1400));
  m_lblFileName->setGeometry(twipsRectToPx(1800, 690, qMax(600, fw - 2040), 350));
  auto fit = [](QPlainTextEdit *box, int frameW, int frameH) {
    const QRect g = box->geometry();
    const int hTw = frameH > 600 ? frameH - 600 : pxToTwips(g.height());
    box->setGeometry(twipsRectToPx(240, 360, qMax(0, frameW - 480), qMax(0, hTw)));
  };
  fit(m_txtScript, fw, sh);
  fit(m_txtLog, fw, lh);
  m_statusBar1->setGeometry(0, height() - twipsToPx(330), width(), twipsToPx(330));
  m_fraDivide->raise();
}

bool frmScript::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type t = event->type();
  if (watched == m_fraDivide) {
    auto mouseY = [event] { return pxToTwips(int(static_cast<QMouseEvent *>(event)->position().y())); };
    if (t == QEvent::MouseButtonPress) {
      m_splitterDragging = true;
      m_splitterGrabY = mouseY();
      return true;
    }
    if (t == QEvent::MouseMove && m_splitterDragging) {
      const float fh = float(pxToTwips(m_frameScript->height()));
      if (fh > 0) {
        const float y = float(mouseY());
        PaneRatio = qBound(0.005f, PaneRatio * (fh - (float(m_splitterGrabY) - y)) / fh, 0.995f);
        Form_Resize();
      }
      return true;
    }
    if (t == QEvent::MouseButtonRelease) {
      m_splitterDragging = false;
      return true;
    }
  } else if (t == QEvent::MouseButtonDblClick) {
    if (watched == m_frame2) {
      m_engine.ScreenLogOn = !m_engine.ScreenLogOn;
      m_frame2->setTitle(m_engine.ScreenLogOn ? QStringLiteral("Log") : QStringLiteral("No screen log"));
      return true;
    }
    if (watched == m_txtLog->viewport()) {
      m_engine.ClearScreenLog();
      return true;
    }
    if (watched == m_lblFileName && !m_engine.running()) {
      ChooseScriptLogFile();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace zerl
