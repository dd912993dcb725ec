#include "automation/frm64xLog.h"

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/Utilities.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "setup/frmSetComms.h"
#include "platform/Colors.h"
#include "platform/Help.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace zerl {

namespace {
template <typename W> W *place(W *w, QWidget *parent, const char *name, int l, int t, int wd, int h) {
  w->setParent(parent);
  w->setObjectName(QLatin1String(name));
  w->setGeometry(twipsRectToPx(l, t, wd, h));
  return w;
}
} // namespace

frm64xLog::frm64xLog(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetHelpContext(this, kHelpContext);
  setObjectName(QStringLiteral("frm64xLog"));
  // What was kept follows a download started meanwhile rather than running between its records.
  for (DeferredBusAction *kept : {&m_deferred, &m_deferredDevice})
    kept->holdWhile([this] { return m_download.downloading(); });
  setAttribute(Qt::WA_DeleteOnClose, false); // the main window releases it after its wait
  setWindowTitle(QStringLiteral("Remote Data Logger v") + GetVersionString());
  setFixedSize(twipsToPx(6240), twipsToPx(1500));
  if (parent) move(parent->pos());
  showSetupDialog = &frmSetComms::ShowOver;

  m_cmdInfo = place(new QPushButton(QStringLiteral("&Status")), this, "cmdInfo", 0, 0, 1040, 600);
  m_cmdDnload = place(new QPushButton(QStringLiteral("Do&wnload")), this, "cmdDnload", 1040, 0, 1040, 600);
  m_cmdDelete = place(new QPushButton(QStringLiteral("&Delete")), this, "cmdDelete", 2080, 0, 1040, 600);
  m_cmdComSettings = place(new QPushButton(QStringLiteral("Se&ttings")), this, "cmdComSettings", 3120, 0, 1040, 600);
  m_cmdHelp = place(new QPushButton(QStringLiteral("&Help")), this, "cmdHelp", 4160, 0, 1040, 600);
  m_cmdExit = place(new QPushButton(QStringLiteral("E&xit")), this, "cmdExit", 5200, 0, 1040, 600);
  m_cbDevice = place(new QComboBox, this, "cbDevice", 120, 840, 6000, 360);
  m_cbDevice->setToolTip(QStringLiteral("Select device to communicate with"));
  m_label1 = place(new QLabel(QStringLiteral("Downloading Data:")), this, "Label1", 120, 870, 1800, 300);
  m_label1->hide();
  m_progress = place(new QProgressBar, this, "ProgressBar1", 1980, 850, 4140, 330);
  m_progress->setTextVisible(false);
  m_progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: #0000ff; }"));
  m_progress->hide();

  m_filling = true;
  const auto &devices = Devices();
  for (int i = 0; i < kDeviceCount; ++i)
    m_cbDevice->addItem(QStringLiteral("%1: ").arg(i + 1, 2, 10, QLatin1Char('0')) + devices[size_t(i)].Description);
  m_filling = false;
  connect(m_cbDevice, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (!m_filling) cbDevice_Click(index);
  });
  selectCurrentDevice();

  m_download.setDownloadForm = [this](bool busy) { setDownloadForm(busy); };
  m_download.setProgress = [this](int maximum, int value) {
    m_progress->setMaximum(qMax(maximum, 1));
    m_progress->setValue(qMin(value, qMax(maximum, 1)));
  };

  connect(m_cmdInfo, &QPushButton::clicked, this, &frm64xLog::ShowLoggerStatus);
  connect(m_cmdDnload, &QPushButton::clicked, this, &frm64xLog::DownloadLoggerRecords);
  connect(m_cmdDelete, &QPushButton::clicked, this, &frm64xLog::EraseLoggerData);
  connect(m_cmdComSettings, &QPushButton::clicked, this, &frm64xLog::cmdComSettings_Click);
  connect(m_cmdHelp, &QPushButton::clicked, this, [this] {
    if (openHelp) openHelp(kHelpContext);
  });
  connect(m_cmdExit, &QPushButton::clicked, this, &QWidget::hide);
}

frm64xLog::~frm64xLog() { unload(); }

void frm64xLog::selectCurrentDevice() {
  const int current = CurrentDevice();
  if (m_cbDevice->currentIndex() == current) cbDevice_Click(current);
  else m_cbDevice->setCurrentIndex(current); // runs the device choice
}

void frm64xLog::cbDevice_Click(int index) {
  if (index < 0 || index >= kDeviceCount || m_download.downloading()) return;
  // Chosen while another exchange waits for its reply: its link is not closed under it; the
  // row the list shows then is taken once that exchange has ended.
  if (m_deferredDevice.deferWhileExchangeWaits([this] {
        if (isVisible()) cbDevice_Click(m_cbDevice->currentIndex());
      }))
    return;
  CloseDevice(CurrentDevice());
  CurrentDevice() = qint16(index);
  ApplyDeviceSettings(qint16(index));
}

bool frm64xLog::deferred(void (frm64xLog::*handler)()) {
  // A window left meanwhile runs nothing.
  return m_deferred.deferWhileExchangeWaits([this, handler] {
    if (isVisible()) (this->*handler)();
  });
}

void frm64xLog::ShowLoggerStatus() {
  if (deferred(&frm64xLog::ShowLoggerStatus)) return;
  m_download.ShowLoggerStatus();
}

void frm64xLog::EraseLoggerData() {
  if (deferred(&frm64xLog::EraseLoggerData)) return;
  m_download.EraseLoggerData();
}

void frm64xLog::DownloadLoggerRecords() {
  if (deferred(&frm64xLog::DownloadLoggerRecords)) return;
  QPointer<frm64xLog> self(this);
  m_download.DownloadLoggerRecords();
  if (!self) return;
}

void frm64xLog::cmdComSettings_Click() {
  if (showSetupDialog) showSetupDialog(this);
  // The descriptions may have changed.
  m_filling = true;
  for (int i = 0; i < kDeviceCount; ++i)
    m_cbDevice->setItemText(i, QStringLiteral("%1: ").arg(i + 1, 2, 10, QLatin1Char('0')) + Devices()[size_t(i)].Description);
  m_filling = false;
  selectCurrentDevice();
}

void frm64xLog::setDownloadForm(bool busy) {
  for (QPushButton *b : {m_cmdInfo, m_cmdDnload, m_cmdDelete, m_cmdComSettings, m_cmdHelp}) b->setEnabled(!busy);
  m_cmdExit->setEnabled(true);
  m_cbDevice->setVisible(!busy);
  m_progress->setVisible(busy);
  m_label1->setVisible(busy);
  if (!busy) m_cbDevice->setEnabled(true);
}

void frm64xLog::closeEvent(QCloseEvent *event) {
  if (m_download.downloading()) {
    // Closing stops the download at its next record; the window stays.
    m_download.StopDownload = true;
    event->ignore();
    return;
  }
  unload();
  QWidget::closeEvent(event);
}

void frm64xLog::unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  m_deferred.cancel();
  m_deferredDevice.cancel();
  if (IMainForm *main = appState().MainForm)
    if (QWidget *w = main->widget()) w->move(pos());
  appState().ChildFormOpen = false;
}

} // namespace zerl
