#pragma once
// The record download window: the device to talk to, Status, Download and Delete of the
// instrument's own record store, with a progress bar while downloading.
#include <QWidget>
#include <functional>

#include "automation/RecordDownload.h"
#include "comms/DeferredBusAction.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zerl {

class frm64xLog : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 8;

  explicit frm64xLog(QWidget *parent = nullptr);
  ~frm64xLog() override;

  std::function<void(int context)> openHelp;
  // The device setup dialog, shown modally over this window (tests replace it).
  std::function<void(QWidget *owner)> showSetupDialog;

  RecordDownload &download() { return m_download; }

  void ShowLoggerStatus();
  void DownloadLoggerRecords();
  void EraseLoggerData();
  void cmdComSettings_Click();
  // Choosing a device in the list: the current device is closed and the chosen one configured.
  void cbDevice_Click(int index);

  QPushButton *cmdInfo() const { return m_cmdInfo; }
  QPushButton *cmdDnload() const { return m_cmdDnload; }
  QPushButton *cmdDelete() const { return m_cmdDelete; }
  QPushButton *cmdComSettings() const { return m_cmdComSettings; }
  QPushButton *cmdHelp() const { return m_cmdHelp; }
  QPushButton *cmdExit() const { return m_cmdExit; }
  QComboBox *cbDevice() const { return m_cbDevice; }
  QProgressBar *ProgressBar1() const { return m_progress; }
  QLabel *Label1() const { return m_label1; }

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void setDownloadForm(bool busy);
  void selectCurrentDevice();
  void unload();

  RecordDownload m_download;
  // Info, Download or Erase delivered while another exchange waits for its reply: run once that
  // exchange has ended.
  DeferredBusAction m_deferred;
  DeferredBusAction m_deferredDevice; // a device chosen meanwhile
  bool deferred(void (frm64xLog::*handler)());
  bool m_unloaded = false;
  bool m_filling = false;
  QPushButton *m_cmdInfo = nullptr, *m_cmdDnload = nullptr, *m_cmdDelete = nullptr,
              *m_cmdComSettings = nullptr, *m_cmdHelp = nullptr, *m_cmdExit = nullptr;
  QComboBox *m_cbDevice = nullptr;
  QProgressBar *m_progress = nullptr;
  QLabel *m_label1 = nullptr;
};

} // namespace zerl
