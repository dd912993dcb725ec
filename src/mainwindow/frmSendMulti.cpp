#include "mainwindow/frmSendMulti.h"
#include "platform/QuitRequest.h"

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/Utilities.h"
#include "common/frmProgress.h"
#include "comms/FileTransfer.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace zerl {

namespace {
const QString kStartup = QStringLiteral("Startup");
const QString kKey = QStringLiteral("SendMulti");

template <typename W> W *place(W *w, QWidget *parent, const QString &name, int l, int t, int wd, int h) {
  w->setParent(parent);
  w->setObjectName(name);
  w->setGeometry(twipsRectToPx(l, t, wd, h));
  return w;
}
} // namespace

std::array<bool, 32> TicksFromSetting(const QString &text) {
  std::array<bool, 32> ticks{};
  for (int i = 0; i < 32 && i < text.size(); ++i) ticks[size_t(i)] = text[i] == QLatin1Char('1');
  return ticks;
}

QString SettingFromTicks(const std::array<bool, 32> &ticks) {
  QString s;
  for (bool t : ticks) s += t ? QLatin1Char('1') : QLatin1Char('0');
  return s;
}

QString DefaultTicksSetting(qint16 currentDevice) {
  std::array<bool, 32> ticks{};
  if (currentDevice >= 0 && currentDevice < 32) ticks[size_t(currentDevice)] = true;
  return SettingFromTicks(ticks);
}

frmSendMulti::frmSendMulti(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetHelpContext(this, kHelpContext);
  setObjectName(QStringLiteral("frmSendMulti"));
  setAttribute(Qt::WA_DeleteOnClose, false); // the main window deletes it after its wait
  setFixedSize(twipsToPx(8295), twipsToPx(8655));
  setWindowTitle(QStringLiteral("Zerl Utility v") + GetVersionString() + appState().InstanceSuffix);
  setInstrument = [](const QString &path) { return SetInstrumentFromFile(path); };

  m_start = place(new QPushButton(QStringLiteral("&Begin")), this, QStringLiteral("cmdStart"), 0, 0, 960, 600);
  m_start->setToolTip(QStringLiteral("Start sending data"));
  m_stop = place(new QPushButton(QStringLiteral("&End")), this, QStringLiteral("cmdStop"), 0, 0, 960, 600);
  m_stop->setToolTip(QStringLiteral("Stop sending"));
  m_stop->hide();
  m_open = place(new QPushButton(QStringLiteral("Select &File")), this, QStringLiteral("cmdOpen"), 960, 0, 1000, 600);
  m_open->setToolTip(QStringLiteral("Select a settings (tav) file to send"));
  m_help = place(new QPushButton(QStringLiteral("&Help")), this, QStringLiteral("cmdHelp"), 1960, 0, 960, 600);
  m_exit = place(new QPushButton(QStringLiteral("E&xit")), this, QStringLiteral("cmdExit"), 2920, 0, 960, 600);
  m_progress = place(new QProgressBar, this, QStringLiteral("ProgressBar1"), 4080, 360, 4035, 255);
  m_progress->setTextVisible(false);
  m_progress->hide();

  m_frame2 = place(new QGroupBox(QStringLiteral("File to send:")), this, QStringLiteral("Frame2"), 180, 780, 7935, 795);
  m_fileName = place(new QLabel, m_frame2, QStringLiteral("lblFileName"), 180, 280, 7575, 340);
  m_fileName->setFrameStyle(QFrame::Box | QFrame::Plain);
  QFont bold = m_fileName->font();
  bold.setBold(true);
  m_fileName->setFont(bold);
  m_fileName->installEventFilter(this);

  m_frame1 = place(new QGroupBox(QStringLiteral("Devices to set:")), this, QStringLiteral("Frame1"), 180, 1740, 7935, 6735);
  const auto &devices = Devices();
  for (int i = 0; i < 32; ++i) {
    const int column = i / 16, k = i % 16;
    auto *check = place(new QCheckBox, m_frame1, QStringLiteral("Check1_%1").arg(i),
                        column ? 4280 : 360, 420 + 375 * k, 180, 315);
    auto *label = place(new QLabel, m_frame1, QStringLiteral("Label1_%1").arg(i),
                        column ? 4620 : 700, 460 + 375 * k, 3000, 195);
    label->setText(QString::number(i + 1).rightJustified(2, QLatin1Char('0')) + QStringLiteral(": ") +
                   devices[size_t(i)].Description);
    m_check[size_t(i)] = check;
    m_label[size_t(i)] = label;
    setRow(i, kIdle);
    connect(check, &QCheckBox::toggled, this, [this, i] { setRow(i, kIdle); });
  }

  const QString stored = GetSetting(appState().SettingsAppName, kStartup, kKey,
                                    DefaultTicksSetting(CurrentDevice()));
  const auto ticks = TicksFromSetting(stored);
  for (int i = 0; i < 32; ++i) m_check[size_t(i)]->setChecked(ticks[size_t(i)]);

  connect(m_start, &QPushButton::clicked, this, &frmSendMulti::SendFileToDevices);
  connect(m_stop, &QPushButton::clicked, this, &frmSendMulti::cmdStop_Click);
  connect(m_open, &QPushButton::clicked, this, &frmSendMulti::SelectSendFile);
  connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
  connect(m_help, &QPushButton::clicked, this, [this] {
    if (openHelp) openHelp(kHelpContext);
  });

  // While this window is shown, SetInstrumentFromFile drives this bar.
  SetSenderProgressBar(m_progress);
}

frmSendMulti::~frmSendMulti() {
  if (progressState().SenderBar == m_progress) SetSenderProgressBar(nullptr);
}

void frmSendMulti::setRow(int i, quint32 color) {
  m_color[size_t(i)] = color;
  const QColor c = colorFromBgr(color);
  m_label[size_t(i)]->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                        .arg(c.name(), m_check[size_t(i)] && m_check[size_t(i)]->isChecked()
                                                           ? QStringLiteral("bold")
                                                           : QStringLiteral("normal")));
}

void frmSendMulti::setControlsEnabled(bool on) {
  for (QPushButton *b : {m_start, m_stop, m_open, m_help, m_exit}) b->setEnabled(on);
  for (QCheckBox *c : m_check) c->setEnabled(on);
}

void frmSendMulti::SelectSendFile() {
  if (m_sending) return;
  SendFilePath = ChooseDataFile();
  // A cancelled choice clears the name too, so the label never shows a file that is not chosen.
  m_fileName->setText(SendFilePath.isEmpty() ? QString() : QFileInfo(SendFilePath).fileName());
}

void frmSendMulti::SendFileToDevices() {
  if (m_sending || m_unloaded) return;
  if (m_deferredSend.deferWhileExchangeWaits([this] { SendFileToDevices(); })) return;
  StopRequested = false;
  if (SendFilePath.isEmpty()) SelectSendFile();
  AppState &st = appState();
  if (SendFilePath.isEmpty()) {
    MsgBox(QStringLiteral("Select a .tav file to send first."), MsgButtons::Ok, MsgIcon::Critical);
  } else {
    setControlsEnabled(false);
    m_start->hide();
    m_stop->setEnabled(true);
    m_stop->show();
    st.CommsBusy = true; // no echo in the hidden main window
    m_sending = true;
    QPointer<frmSendMulti> self(this);
    for (int i = 0; i < 32; ++i) {
      if (m_check[size_t(i)]->isChecked()) {
        m_progress->setValue(0);
        CloseDevice(CurrentDevice());
        CurrentDevice() = qint16(i);
        ApplyDeviceSettings(qint16(i));
        setRow(i, kSending);
        const bool ok = setInstrument(SendFilePath);
        if (!self) { // the window went away during the send
          appState().CommsBusy = false;
          return;
        }
        setRow(i, ok ? kSent : kFailed);
      }
      if (StopRequested || QuitRequested()) break;
    }
    m_sending = false;
    m_progress->hide();
    setControlsEnabled(true);
    m_start->show();
    m_stop->hide();
  }
  m_progress->hide();
  st.CommsBusy = false;
  if (m_closeAfterSend) close();
}

void frmSendMulti::cmdStop_Click() {
  m_progress->hide(); // the running file stops at its next line
  StopRequested = true;
}

void frmSendMulti::closeEvent(QCloseEvent *event) {
  if (m_sending) {
    // Closing while sending acts as End; the window closes once the current line is done.
    m_closeAfterSend = true;
    cmdStop_Click();
    event->ignore();
    return;
  }
  if (m_unloaded) return QWidget::closeEvent(event);
  m_unloaded = true;
  m_deferredSend.cancel();
  std::array<bool, 32> ticks{};
  for (int i = 0; i < 32; ++i) ticks[size_t(i)] = m_check[size_t(i)]->isChecked();
  SaveSetting(appState().SettingsAppName, kStartup, kKey, SettingFromTicks(ticks));
  SetSenderProgressBar(nullptr);
  // The main window comes back where this window was (it then redraws its device list and
  // port field for CurrentDevice, which is left at the last device sent to).
  if (IMainForm *main = appState().MainForm)
    if (QWidget *w = main->widget()) w->move(pos());
  appState().ChildFormOpen = false;
  QWidget::closeEvent(event);
}

bool frmSendMulti::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_fileName && event->type() == QEvent::MouseButtonDblClick && !m_sending) {
    SelectSendFile();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace zerl
