#pragma once
// The multi-instrument sender: writes one data file to every ticked device in ascending order,
// colouring each device's row by the result.
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "comms/DeferredBusAction.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zerl {

// The "SendMulti" setting: character i+1 is "1" when device i is ticked. A shorter text leaves
// the remaining devices unticked.
std::array<bool, 32> TicksFromSetting(const QString &text);
QString SettingFromTicks(const std::array<bool, 32> &ticks);
// First use: only the current device ticked.
QString DefaultTicksSetting(qint16 currentDevice);

class frmSendMulti : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 16;
  // Row colours (0x00BBGGRR).
  static constexpr quint32 kIdle = 0, kSending = 16711680, kSent = 41988, kFailed = 255;

  explicit frmSendMulti(QWidget *parent = nullptr);
  ~frmSendMulti() override;

  // Sends a file to the current device; SetInstrumentFromFile unless a test replaces it.
  std::function<bool(const QString &path)> setInstrument;
  std::function<void(int)> openHelp;

  // Begin.
  void SendFileToDevices();
  // End: the file being sent stops at its next line, no further device is started.
  void cmdStop_Click();
  // Select File (also a double click on the file name).
  void SelectSendFile();

  QString SendFilePath;
  bool StopRequested = false;
  bool sending() const { return m_sending; }

  QCheckBox *Check1(int i) const { return m_check[size_t(i)]; }
  QLabel *Label1(int i) const { return m_label[size_t(i)]; }
  quint32 rowColor(int i) const { return m_color[size_t(i)]; }
  QProgressBar *ProgressBar1() const { return m_progress; }
  QPushButton *cmdStart() const { return m_start; }
  QPushButton *cmdStop() const { return m_stop; }
  QPushButton *cmdOpen() const { return m_open; }
  QPushButton *cmdExit() const { return m_exit; }
  QLabel *lblFileName() const { return m_fileName; }

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void setRow(int i, quint32 color);
  void setControlsEnabled(bool on);

  std::array<QCheckBox *, 32> m_check{};
  std::array<QLabel *, 32> m_label{};
  std::array<quint32, 32> m_color{};
  QPushButton *m_start = nullptr, *m_stop = nullptr, *m_open = nullptr, *m_help = nullptr,
              *m_exit = nullptr;
  QProgressBar *m_progress = nullptr;
  QGroupBox *m_frame1 = nullptr, *m_frame2 = nullptr;
  QLabel *m_fileName = nullptr;
  bool m_sending = false;
  // A Send delivered while another exchange waits for its reply runs once that has ended.
  DeferredBusAction m_deferredSend;
  bool m_closeAfterSend = false;
  bool m_unloaded = false;
};

} // namespace zerl
