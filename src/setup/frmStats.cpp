#include "setup/frmStats.h"

#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "setup/StatsLogic.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zerl {

frmStats::frmStats(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window) {
  SetHelpContext(this, 14);
  setObjectName(QStringLiteral("frmStats"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Zerl Comms Stats") + appState().InstanceSuffix);

  auto *outer = new QHBoxLayout(this);
  struct Row {
    int index;
    const char *caption;
  };
  auto addFrame = [&](const char *name, std::initializer_list<Row> rows) {
    auto *frame = new QGroupBox(this);
    frame->setObjectName(QString::fromLatin1(name));
    auto *g = new QGridLayout(frame);
    int r = 0;
    for (const Row &row : rows) {
      auto *cap = new QLabel(QString::fromLatin1(row.caption), frame);
      cap->setObjectName(QStringLiteral("Label1(%1)").arg(row.index));
      auto *val = new QLabel(frame);
      val->setObjectName(QStringLiteral("Label2(%1)").arg(row.index));
      val->setMinimumWidth(60);
      val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      g->addWidget(cap, r, 0);
      g->addWidget(val, r, 1);
      m_values[size_t(row.index)] = val;
      if (row.index == RowLocalPort) m_localPortCaption = cap;
      if (row.index == RowTxnLast) {
        cap->setToolTip(QStringLiteral("Time to send command and get reply"));
        val->setToolTip(cap->toolTip());
      }
      ++r;
    }
    outer->addWidget(frame);
    return std::pair{frame, g};
  };
  auto [f1, g1] = addFrame("Frame1", {{RowCommands, "Commands:"},
                                      {RowRetries, "Retries:"},
                                      {RowNaks, "NAKs:"},
                                      {RowTimeouts, "Timeouts:"},
                                      {RowChecksum, "Checksum errors:"},
                                      {RowParity, "Parity errors:"},
                                      {RowGeneral, "General errors:"},
                                      {RowTcpErrors, "TCP errors:"},
                                      {RowLocalPort, "Local Port:"}});
  auto [f2, g2] = addFrame("Frame2", {{RowTxnLast, "Transaction time (ms):"},
                                      {RowTxnCount, "Count:"},
                                      {RowTxnMin, "Minimum:"},
                                      {RowTxnMax, "Maximum:"},
                                      {RowTxnAverage, "Average:"},
                                      {RowFileTransfer, "File Tx / Rx time (s):"}});
  (void)f1;
  (void)f2;

  auto *buttons1 = new QHBoxLayout;
  auto *reset = new QPushButton(QStringLiteral("&Reset"), this);
  reset->setObjectName(QStringLiteral("btnReset"));
  m_log = new QPushButton(QStringLiteral("Log Comms"), this);
  m_log->setObjectName(QStringLiteral("Command1"));
  buttons1->addWidget(reset);
  buttons1->addWidget(m_log);
  g1->addLayout(buttons1, g1->rowCount(), 0, 1, 2);
  auto *reset2 = new QPushButton(QStringLiteral("Reset"), this);
  reset2->setObjectName(QStringLiteral("btnResetTransactionStats"));
  g2->setRowStretch(g2->rowCount(), 1);
  g2->addWidget(reset2, g2->rowCount(), 0, 1, 2);

  connect(reset, &QPushButton::clicked, this, [this] {
    ResetCommsCounters();
    showStats();
  });
  connect(reset2, &QPushButton::clicked, this, [] { ResetTransactionStats(); });
  connect(m_log, &QPushButton::clicked, this, [this] { toggleLog(); });

  if (mainWindow) {
    const QRect m = mainWindow->frameGeometry();
    move(m.left() + m.width() / 8, m.top() + m.height() / 8);
  }

  // A new window starts with the log off (and the file of an earlier one closed).
  linkHost().closeCommsLog();
  const QString app = appState().SettingsAppName;
  m_log->setVisible(ReadTruth(GetSetting(app, QStringLiteral("Startup"),
                                         QStringLiteral("ZerlLogFile"), QStringLiteral("0"))));
  m_timer = new QTimer(this);
  m_timer->setObjectName(QStringLiteral("Timer1"));
  m_timer->setInterval(400);
  connect(m_timer, &QTimer::timeout, this, &frmStats::showStats);
  m_timer->start();
  showStats();
  setFixedSize(sizeHint());
}

frmStats::~frmStats() { stopLog(); }

void frmStats::showStats() {
  const StatsTexts t = StatsDisplay(commsState());
  for (size_t i = 0; i < m_values.size(); ++i) m_values[i]->setText(t.values[i]);
  m_values[RowLocalPort]->setVisible(t.localPortVisible);
  m_localPortCaption->setVisible(t.localPortVisible);
}

void frmStats::toggleLog() {
  if (commsState().CommsLogOpen) {
    stopLog();
    return;
  }
  const QString app = appState().SettingsAppName;
  FileDialogRequest req;
  req.title = QStringLiteral("Save Log As");
  req.initialDir = GetSetting(app, QStringLiteral("Startup"), QStringLiteral("Data Path"),
                              GetMyDocumentsPath());
  req.filter = QStringLiteral("Log files (*.txt) |*.txt|All files (*.*)|*.*");
  req.filterIndex = 1;
  req.defaultExt = QStringLiteral("txt");
  req.overwritePrompt = true;
  const FileDialogResult r = dialogs().saveFile(req);
  if (!r.accepted || r.path.isEmpty()) return;
  // A new log or an emptied one; a file that cannot be written leaves the log off, and a FIFO
  // or a device is refused with the reason.
  QString refused;
  if (!linkHost().openCommsLog(r.path, &refused)) {
    if (!refused.isEmpty()) MsgBox(refused);
    return;
  }
  SaveSetting(app, QStringLiteral("Startup"), QStringLiteral("Data Path"),
              QFileInfo(r.path).absolutePath());
  m_log->setText(QStringLiteral("Logging"));
}

void frmStats::stopLog() {
  if (!commsState().CommsLogOpen) return;
  linkHost().closeCommsLog();
  if (m_log) m_log->setText(QStringLiteral("Log Comms"));
}

void frmStats::closeEvent(QCloseEvent *event) {
  stopLog();
  QWidget::closeEvent(event);
}

} // namespace zerl
