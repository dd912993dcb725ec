#include "mainwindow/Form1.h"
#include "mainwindow/UserButtonController.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "mainwindow/Form1Controls.h"
#include "mainwindow/Form1Link.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/MMonitors.h"
#include "mainwindow/RunningCopies.h"
#include "platform/Colors.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"

namespace zerl {

namespace {

QFont echoFont() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSizeF(8.25);
  return f;
}

QLineEdit *echoLine(const char *name, const QString &tip, QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setReadOnly(true);
  e->setToolTip(tip);
  e->setFont(echoFont());
  e->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: white; border: 1px solid #202020; }")
                       .arg(colorFromBgr(0x563000).name()));
  e->setCursor(Qt::ArrowCursor);
  return e;
}

// The design pictures: a banner, the program's name and a small decoration.
class Banner : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(0x12, 0x3a, 0x6b));
    g.setColorAt(1, QColor(0x3f, 0x8f, 0xd8));
    p.fillRect(rect(), g);
  }
};

class Decoration : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.setPen(QPen(QColor(0x12, 0x3a, 0x6b), 3));
    p.setBrush(QColor(0xca, 0xe1, 0xfc));
    p.drawEllipse(r);
    p.setPen(QPen(QColor(0x12, 0x3a, 0x6b), 2));
    const QPointF c = r.center();
    p.drawLine(c, QPointF(c.x() + r.width() * 0.3, c.y() - r.height() * 0.2));
    p.drawLine(c, QPointF(c.x(), c.y() + r.height() * 0.32));
  }
};

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setAttribute(Qt::WA_QuitOnClose, false);
  buildControls();
  buildMenus();
  resize(twipsToPx(kMainMinInnerWidth), twipsToPx(5695));
  m_endProcess = [] { QCoreApplication::exit(0); };
  // What was kept while another window's exchange waited follows a bus operation of this
  // window that started meanwhile (a user button's send), rather than running inside it.
  for (DeferredBusAction *kept : {&m_deferredAction, &m_deferredDevice})
    kept->holdWhile([this] { return BusOperationRunning(); });
  appState().MainForm = this;
  linkHost().setEchoBoxes(this);
}

Form1::~Form1() {
  if (!m_unloaded && m_settingsRead) WithdrawRunningCopy();
  if (appState().MainForm == this) appState().MainForm = nullptr;
  if (linkHost().echoBoxes() == this) linkHost().setEchoBoxes(nullptr);
}

void Form1::setTxtTx(const QString &text, quint32 colorBgr) {
  m_txColor = colorBgr;
  m_txtTx->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid #202020; }")
                             .arg(colorFromBgr(0x563000).name(), colorFromBgr(colorBgr).name()));
  m_txtTx->setText(text);
  m_txtTx->setCursorPosition(0);
}

void Form1::setTxtRx(const QString &text) {
  m_txtRx->setText(text);
  m_txtRx->setCursorPosition(0);
}

MyButton *Form1::button(const char *name) const {
  return findChild<MyButton *>(QLatin1String(name));
}

void Form1::buildControls() {
  m_frame1 = new DropFrame(this);
  m_frame1->setObjectName(QStringLiteral("Frame1"));
  m_frame1->acceptsDrop = [this](const QMimeData *d) { return acceptsDrop(d); };
  m_frame1->dropped = [this](const QMimeData *d) {
    const QString path = d->urls().value(0).toLocalFile();
    // The drop's work runs after the drop event has returned to the windowing system.
    QTimer::singleShot(0, this, [this, path] { handleDrop(path); });
  };
  connect(m_frame1, &DropFrame::clicked, this, &Form1::focusStatusMonitor);
  placeTw(m_frame1, 0, 0, kFrame1Width, 4950);

  m_image1 = new Banner(m_frame1);
  m_image1->setObjectName(QStringLiteral("Image1"));
  placeTw(m_image1, 0, 0, kFrame1Width, 945);
  auto *logo = new QLabel(QStringLiteral("Zerl Utility"), m_frame1);
  logo->setObjectName(QStringLiteral("Image2"));
  logo->setAlignment(Qt::AlignCenter);
  logo->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 22px;"));
  m_image2 = logo;
  placeTw(m_image2, 960, 35, 4725, 870);

  struct Def {
    const char *name;
    const char *caption;
    int left, width;
  };
  const Def top[] = {{"cmdSetup", "&Setup", 0, 840},
                     {"cmdTools", "&Tools", 840, 840},
                     {"cmdEdit", "&Editor", 1685, 840},
                     {"cmdDlog", "         Zerl         &Data Logger", 2525, 1225},
                     {"cmd64xLog", "    Remote     Data &Logger", 3750, 1340},
                     {"cmdHelp", "&Help", 5090, 840},
                     {"cmdExit", "E&xit", 5920, 840}};
  for (const Def &d : top) {
    auto *b = new MyButton(QString::fromLatin1(d.caption), m_frame1);
    b->setObjectName(QLatin1String(d.name));
    placeTw(b, d.left, 950, d.width, 495);
  }

  auto *image3 = new ClickLabel(m_frame1);
  image3->setObjectName(QStringLiteral("Image3"));
  auto *deco = new Decoration(image3);
  deco->setAttribute(Qt::WA_TransparentForMouseEvents);
  placeTw(image3, 480, 1920, 1455, 1455);
  deco->setGeometry(image3->rect());
  m_image3 = image3;
  connect(m_image3, &ClickLabel::clicked, this, &Form1::focusStatusMonitor);

  struct Pic {
    const char *name;
    const char *tip;
    const char *caption;
    QStyle::StandardPixmap icon;
    int left, top, width, height;
  };
  const Pic pics[] = {
      {"cmdReadInstrument", "Save Instrument settings to file", "Read", QStyle::SP_DialogSaveButton,
       2280, 2160, 975, 495},
      {"cmdSetInstrument", "Set Instrument from file", "Set", QStyle::SP_DialogOpenButton, 2280, 2800,
       975, 495},
      {"cmdInstrument", "Get Instrument Information", "Instrument", QStyle::SP_MessageBoxInformation,
       3660, 2000, 2475, 915}};
  for (const Pic &d : pics) {
    auto *b = new MyButton(QString::fromLatin1(d.caption), m_frame1);
    b->setObjectName(QLatin1String(d.name));
    b->setToolTip(QString::fromLatin1(d.tip));
    b->setIcon(style()->standardIcon(d.icon));
    b->setIconSize(QSize(16, 16));
    placeTw(b, d.left, d.top, d.width, d.height);
  }

  m_cbDevice = new QComboBox(m_frame1);
  m_cbDevice->setObjectName(QStringLiteral("cbDevice"));
  m_cbDevice->setEditable(false);
  m_cbDevice->setToolTip(QStringLiteral("Select device to communicate with"));
  m_cbDevice->setStyleSheet(
      QStringLiteral("QComboBox { background-color: %1; }").arg(colorFromBgr(0xFCE1CA).name()));
  placeTw(m_cbDevice, 3660, 3000, 2470, 315);
  connect(m_cbDevice, &QComboBox::currentIndexChanged, this, [this](int row) {
    if (!m_filling && row >= 0) onDeviceSelected(row);
  });

  m_cmdEndRepeat = new MyButton(QString(), m_frame1);
  m_cmdEndRepeat->setObjectName(QStringLiteral("cmdEndRepeat"));
  placeTw(m_cmdEndRepeat, 2160, 2160, 2535, 1575);
  m_cmdEndRepeat->hide();

  const int userLefts[4] = {840, 2040, 3720, 4920};
  for (int i = 0; i < 4; ++i) {
    auto *b = new MyButton(QString(), m_frame1);
    b->setObjectName(QStringLiteral("btnUser%1").arg(i));
    b->setToolTip(QStringLiteral("Right Click to set"));
    placeTw(b, userLefts[i], 3960, 975, 495);
    m_btnUser[i] = b;
  }
  for (int i = 0; i < 2; ++i) {
    auto *b = new MyButton(QString(), m_frame1);
    b->setObjectName(QStringLiteral("cmdSelUpDn%1").arg(i));
    b->setToolTip(QStringLiteral("Change button set"));
    b->setIcon(style()->standardIcon(i == 0 ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    b->setIconSize(QSize(10, 10));
    placeTw(b, 3255, i == 0 ? 3960 : 4200, 255, 255);
    m_cmdSelUpDn[i] = b;
  }

  struct LineDef {
    const char *name;
    int x1, y1, x2, y2;
  };
  const LineDef lines[] = {{"Line1", 1320, 3720, 5400, 3720},   {"Line2", 5400, 3720, 5400, 4080},
                           {"Line5", 1320, 3720, 1320, 4080},   {"Line13", 4800, 3120, 4800, 3720},
                           {"btn1Line", 2520, 3720, 2520, 4080}, {"btn2Line", 4200, 3720, 4200, 4080}};
  for (const LineDef &d : lines) {
    auto *l = new LineControl(d.x1, d.y1, d.x2, d.y2, Qt::black, 1, m_frame1);
    l->setObjectName(QLatin1String(d.name));
    l->lower();
    m_lines.push_back(l);
  }
  m_btn1Line = m_lines[4];
  m_btn2Line = m_lines[5];
  m_UBLine = new LineControl(1320, 4200, 5400, 4200, colorFromBgr(0xFF0000), 3, m_frame1);
  m_UBLine->setObjectName(QStringLiteral("UBLine"));
  m_UBLine->lower();
  m_lines.push_back(m_UBLine);
  m_image1->lower();

  m_txtTx = echoLine("txtTx", QStringLiteral("Transmitted data"), this);
  placeTw(m_txtTx, 120, 5175, 5655, 330);
  m_txtRx = echoLine("txtRx", QStringLiteral("Received data"), this);
  placeTw(m_txtRx, 120, 5535, 3615, 330);
  m_txtRx->installEventFilter(this);
  m_txtCurrentPort = echoLine("txtCurrentPort", QStringLiteral("Communications port settings"), this);
  placeTw(m_txtCurrentPort, 3840, 5535, 2340, 330);

  // F1 anywhere in the window opens the help at the main window's context.
  SetHelpContext(this, 1);

  m_publishTimer = new QTimer(this);
  m_publishTimer->setSingleShot(true);
  m_publishTimer->setInterval(200);
  connect(m_publishTimer, &QTimer::timeout, this, [this] {
    if (!m_unloaded) publishCopy();
  });

  m_tmrCtrlN = new QTimer(this);
  m_tmrCtrlN->setObjectName(QStringLiteral("tmrCtrlN"));
  m_tmrCtrlN->setInterval(100);

  UserButtonController::Controls ub;
  for (int i = 0; i < 4; ++i) ub.btnUser[size_t(i)] = m_btnUser[size_t(i)];
  for (int i = 0; i < 2; ++i) ub.cmdSelUpDn[size_t(i)] = m_cmdSelUpDn[size_t(i)];
  ub.cmdEndRepeat = m_cmdEndRepeat;
  ub.tmrCtrlN = m_tmrCtrlN;
  ub.dialogSlot = &m_setButtons;
  UserButtonController::Hooks hooks;
  hooks.disableControls = [this] { DisableControls(); };
  hooks.enableControls = [this] { EnableControls(); };
  hooks.busOperationRunning = [this] { return BusOperationRunning(); };
  hooks.focusStatusMonitor = [this] { focusStatusMonitor(); };
  hooks.openHelp = [](int context) { ShowHelp(context); };
  m_userButtons = new UserButtonController(this, ub, std::move(hooks));
  // Plugged in here rather than through setUserButtonModule: the menus do not exist yet.
  m_setupUserButtons = [this] { m_userButtons->SetupUserButtons(); };
  m_setButtonsDialog = [this]() -> QWidget * { return m_userButtons->setButtonsDialog(); };

  connect(button("cmdSetup"), &QPushButton::clicked, this, &Form1::cmdSetup_Click);
  connect(button("cmdTools"), &QPushButton::clicked, this, &Form1::cmdTools_Click);
  connect(button("cmdHelp"), &QPushButton::clicked, this, &Form1::cmdHelp_Click);
  connect(button("cmdEdit"), &QPushButton::clicked, this, &Form1::cmdEdit_Click);
  connect(button("cmdDlog"), &QPushButton::clicked, this, &Form1::cmdDlog_Click);
  connect(button("cmd64xLog"), &QPushButton::clicked, this, &Form1::cmd64xLog_Click);
  connect(button("cmdReadInstrument"), &QPushButton::clicked, this, &Form1::cmdReadInstrument_Click);
  connect(button("cmdSetInstrument"), &QPushButton::clicked, this, &Form1::cmdSetInstrument_Click);
  connect(button("cmdInstrument"), &QPushButton::clicked, this, &Form1::cmdInstrument_Click);
  connect(button("cmdExit"), &QPushButton::clicked, this, [this] { close(); });
}

void Form1::buildMenus() {
  m_mnuTools = new QMenu(this);
  m_mnuTools->setObjectName(QStringLiteral("mnuTools"));
  m_mnuHelp = new QMenu(this);
  m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  auto add = [this](QMenu *m, const char *name, const char *caption, auto slot) {
    QAction *a = m->addAction(QString::fromLatin1(caption));
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(m_mnuTools, "Stats", "&Comms Stats", &Form1::mnuStats_Click);
  add(m_mnuTools, "CommsTerminal", "Comms &Terminal", [this] { mnuTerminal_Click(2); });
  add(m_mnuTools, "commsFlash", "&Flash Update", [this] { mnuTerminal_Click(1); });
  add(m_mnuTools, "CalcSum", "Chec&ksum Calculator", &Form1::mnuCalcSum_Click);
  add(m_mnuTools, "commsScript", "&Script Tool", &Form1::mnuScript_Click);
  add(m_mnuTools, "RemoteUI", "Remote User Interface", &Form1::mnuRemoteUI_Click);
  add(m_mnuTools, "CommsStatusMonitor", "Instrument Status &Monitor", &Form1::mnuStatusMonitor_Click);
  add(m_mnuTools, "SetupMulti", "Setup Multiple Instruments", &Form1::mnuSetupMulti_Click);
  add(m_mnuHelp, "HelpAbout", "&About", &Form1::mnuHelpAbout_Click);
  add(m_mnuHelp, "HelpContents", "&Contents", &Form1::mnuHelpContents_Click);
  add(m_mnuHelp, "GetUpdate", "Get Latest &Version", &Form1::mnuGetUpdate_Click);
}

// ---- Layout ----

void Form1::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

void Form1::changeEvent(QEvent *e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && isMaximized()) {
    // The window is never maximized: back to normal at the design width.
    QTimer::singleShot(0, this, [this] {
      if (!isMaximized()) return;
      showNormal();
      resize(twipsToPx(kMainMinInnerWidth), height());
      Form_Resize();
    });
  }
}

void Form1::Form_Resize() {
  if (m_inResize) return;
  m_inResize = true;
  if (!isMinimized()) {
    const MainLayout l = ComputeMainLayout(appState().UserButtonMode, pxToTwips(width()),
                                           pxToTwips(m_txtCurrentPort->width()));
    for (MyButton *b : m_btnUser) b->setVisible(l.userButtonsVisible);
    m_btnUser[1]->move(twipsToPx(l.btnUser1Left), m_btnUser[1]->y());
    m_btn1Line->setX(l.btn1LineX);
    m_btnUser[2]->move(twipsToPx(l.btnUser2Left), m_btnUser[2]->y());
    m_btn2Line->setX(l.btn2LineX);
    for (LineControl *line : m_lines)
      if (line->Y1() > 10) line->setVisible(l.linesVisible);
    for (MyButton *b : m_cmdSelUpDn) b->setVisible(l.setArrowsVisible);
    m_UBLine->setVisible(l.setArrowsVisible);

    const int innerHeight = twipsToPx(l.innerHeight);
    setMinimumWidth(twipsToPx(kMainMinInnerWidth));
    setFixedHeight(innerHeight);
    if (width() < twipsToPx(kMainMinInnerWidth)) resize(twipsToPx(kMainMinInnerWidth), innerHeight);
    const MainLayout f = ComputeMainLayout(appState().UserButtonMode, pxToTwips(width()),
                                           pxToTwips(m_txtCurrentPort->width()));
    m_frame1->setGeometry(twipsToPx(f.frameLeft), 0, twipsToPx(kFrame1Width), twipsToPx(f.frameHeight));
    const int txTop = twipsToPx(f.txTop), rowH = twipsToPx(330);
    m_txtTx->setGeometry(0, txTop, width(), rowH);
    const int portW = m_txtCurrentPort->width();
    m_txtCurrentPort->setGeometry(width() - portW, twipsToPx(f.portTop), portW, rowH);
    m_txtRx->setGeometry(0, twipsToPx(f.rxTop), width() - portW, rowH);
  }
  m_inResize = false;
}

// ---- Device list and port field ----

void Form1::RefreshDeviceDisplay() {
  FillDeviceList();
  ShowPortSettings(CurrentDevice());
}

void Form1::FillDeviceList() {
  // Filling must not let the list's own selection of its first row change the current device.
  m_filling = true;
  m_cbDevice->clear();
  for (int i = 0; i < kDeviceCount; ++i)
    m_cbDevice->addItem(QStringLiteral("%1: %2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(Devices()[i].Description));
  qint16 &cur = CurrentDevice();
  if (cur < 0 || cur >= kDeviceCount) cur = 0;
  m_cbDevice->setCurrentIndex(cur);
  m_filling = false;
  // Selecting a row from code acts like the user's choice.
  onDeviceSelected(cur);
}

void Form1::onDeviceSelected(int row) {
  if (row < 0 || row >= kDeviceCount) return;
  if (m_deferredDevice.deferWhileExchangeWaits([this] {
        const int shown = m_cbDevice->currentIndex();
        if (shown >= 0) onDeviceSelected(shown);
      }))
    return;
  linkCloseDevice(CurrentDevice());
  CurrentDevice() = qint16(row);
  linkApplyDeviceSettings(CurrentDevice());
  ShowPortSettings(CurrentDevice());
  // The shut-down saves the current device itself, in its one write.
  if (QuitRequested()) return;
  SaveSetting(appState().SettingsAppName, QStringLiteral("Startup"), QStringLiteral("CurrentDevice"),
              QString::number(CurrentDevice()));
}

void Form1::ShowPortSettings(qint16 device) {
  const QString text = linkPortText(device);
  const QFontMetrics fm(echoFont());
  // Just wide enough for the text, plus 80 twips.
  const int w = fm.horizontalAdvance(text) + twipsToPx(80);
  m_txtCurrentPort->setText(text);
  m_txtCurrentPort->setCursorPosition(0);
  m_txtCurrentPort->setGeometry(width() - w, m_txtCurrentPort->y(), w, m_txtCurrentPort->height());
  m_txtRx->setGeometry(m_txtRx->x(), m_txtRx->y(), qMax(0, width() - w), m_txtRx->height());
}

// ---- Busy state ----

void Form1::DisableControls() {
  ++m_busyDepth;
  m_cbDevice->setEnabled(false);
  for (MyButton *b : findChildren<MyButton *>())
    if (b != m_cmdEndRepeat) b->setEnabled(false);
}

void Form1::EnableControls() {
  // A nested operation's end must not re-enable the controls under the outer one.
  if (m_busyDepth > 0) --m_busyDepth;
  if (m_busyDepth > 0) return;
  m_cbDevice->setEnabled(true);
  for (MyButton *b : findChildren<MyButton *>()) b->setEnabledIfAvailable(true);
}

// ---- Small handlers ----

bool Form1::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_txtRx) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      m_txtRx->selectAll();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto *k = static_cast<QKeyEvent *>(event);
      if (k->key() == Qt::Key_A && k->modifiers() == Qt::ControlModifier) {
        m_txtRx->selectAll();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Form1::focusStatusMonitor() {
  if (appState().StatusMonitorOpen && m_statusMonitor) {
    m_statusMonitor->activateWindow();
    m_statusMonitor->setFocus();
  }
}

void Form1::moveEvent(QMoveEvent *e) {
  QWidget::moveEvent(e);
  // Dragging the window moves it many times; the other copies need only where it stopped.
  if (!m_unloaded && !windowTitle().isEmpty()) m_publishTimer->start();
}

void Form1::publishCopy() {
  const QRect fg = frameGeometry();
  PublishRunningCopy(windowTitle(), WinRect{fg.x(), fg.y(), fg.x() + fg.width(), fg.y() + fg.height()});
}

void Form1::closeEvent(QCloseEvent *e) {
  // The unload cannot be cancelled.
  e->accept();
  Form_Unload();
}

// ---- Drop ----

bool Form1::acceptsDrop(const QMimeData *data) const {
  if (!data || !data->hasUrls() || BusOperationRunning()) return false;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return false;
  const QString path = urls.first().toLocalFile();
  const QFileInfo fi(path);
  // Only a regular file: a folder, FIFO or device named like a data or settings file is not one.
  if (!fi.isFile()) return false;
  const QString name = fi.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  const QString ext = name.mid(dot + 1);
  if (ext == QLatin1String("tav") || ext == QLatin1String("tavc")) return linkFilesAvailable();
  if (ext == QLatin1String("ini")) return bool(mainWindowState().tools.importSettingsFile);
  return false;
}

void Form1::handleDrop(const QString &path) {
  if (deferred([this, path] { handleDrop(path); })) return;
  // Checked again: the bus may have become busy between the drop and now.
  if (BusOperationRunning() || !QFileInfo(path).isFile()) return;
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (ext == QLatin1String("tav") || ext == QLatin1String("tavc")) {
    DisableControls();
    if (ext == QLatin1String("tav")) linkSetInstrumentFromFile(path);
    else linkSendConfigurationFile(path);
    linkHideProgress();
    EnableControls();
  } else if (mainWindowState().tools.importSettingsFile) {
    mainWindowState().tools.importSettingsFile(path);
  }
}

} // namespace zerl
