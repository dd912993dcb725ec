#pragma once
// The instrument status monitor: the current instrument's status values, step-result lamps and
// pass/fail lamps, as its template describes them. Modeless beside the main window; it polls
// only while it is the active window.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "diagnostics/StatusMonitorModel.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zerl {

class frmStatusMonitor : public QWidget {
  Q_OBJECT
public:
  explicit frmStatusMonitor(QWidget *mainWindow = nullptr);
  ~frmStatusMonitor() override;

  // Asks the instrument and the template program and reads the template; false when that
  // failed (the window then unloads on activation).
  bool Form_Load();
  void Form_Activate();
  void Form_Deactivate();
  void TimerBlink_Timer();
  // One poll cycle; on a failure the window unloads itself.
  void PollStatus();

  const StatusMonitorModel &model() const { return m_model; }
  QString monitorCaption() const { return m_MonitorCaption; }
  QString instrumentName() const { return m_InstrumentName; }
  QTimer &timerBlink() { return m_TimerBlink; }
  bool loaded() const { return m_loaded; }


protected:
  void changeEvent(QEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

private:
  qint32 query(const char *command); // the exchange's result code
  void failPoll();
  void showStepLamps(int count);
  void layoutWindow();
  void unloadSoon();

  StatusMonitorModel m_model;
  QString m_InstrumentName, m_MonitorCaption;
  bool m_PollPhase = false;
  int m_LampByte = 0;
  int m_SavedHeight = 0, m_SavedWidth = 0;
  int m_stepLampCount = 0;
  bool m_loaded = false, m_polling = false, m_unloading = false;

  QGroupBox *m_frame1 = nullptr;
  std::array<QLabel *, 20> m_Label1{};
  std::array<QLineEdit *, 20> m_Text1{};
  QTimer m_TimerBlink;
  QGroupBox *m_frameLeds = nullptr;
  QLabel *m_ImgNfailOff = nullptr, *m_ImgPassOff = nullptr, *m_ImgPfailOff = nullptr,
         *m_ImgFaultOff = nullptr;
  QLabel *m_ImgNfailOn = nullptr, *m_ImgPassOn = nullptr, *m_ImgPfailOn = nullptr,
         *m_ImgFaultOn = nullptr, *m_imgFaultSymbol = nullptr;
  std::array<QLabel *, 4> m_ledCaptions{};
  QGroupBox *m_frameStepLamps = nullptr;
  std::array<QLabel *, 40> m_Shape1{};
  std::array<QLabel *, 40> m_Label2{};
  QPushButton *m_cmdDummy = nullptr;
};

// The status monitor's lamp pictures, drawn here rather than loaded.
QPixmap StatusLampPixmap(const QColor &colour, bool lit, int diameter);
QPixmap FaultSymbolPixmap(int size);

} // namespace zerl
