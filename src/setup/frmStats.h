#pragma once
// The comms statistics window: the link layer's counters and times, refreshed every 400 ms,
// their two resets, and the raw comms log's start and stop.
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

namespace zerl {

class frmStats : public QWidget {
  Q_OBJECT
public:
  // Placed an eighth of the main window's size right of and below it. Deletes itself when
  // closed (the log ends with it).
  explicit frmStats(QWidget *mainWindow = nullptr);
  ~frmStats() override;

  void showStats();
  // "Log Comms" / "Logging".
  void toggleLog();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void stopLog();

  std::array<QLabel *, 15> m_values{};
  QLabel *m_localPortCaption = nullptr;
  QPushButton *m_log = nullptr;
  QTimer *m_timer = nullptr;
};

} // namespace zerl
