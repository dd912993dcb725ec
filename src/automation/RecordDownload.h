#pragma once
// The download of an instrument's own stored records: how full its record store is, all
// records into a CSV file on the PC, and erasing the store. Every exchange is a quiet query
// to the current device. No window: frm64xLog shows what it reports through the hooks.
#include <QString>
#include <functional>

namespace zerl {

// The status message of a status reply (tags b, c, d).
QString LoggerStatusMessage(const QString &statusReply);

class RecordDownload {
public:
  // Hooks (any may be empty): the download's form (buttons but Exit disabled, device list
  // hidden, progress shown), and the progress bar.
  std::function<void(bool busy)> setDownloadForm;
  std::function<void(int maximum, int value)> setProgress;
  // The pause between the two status reads (tests may shorten it).
  int settleMs = 250;

  QString LoggerReply;
  bool StopDownload = false;
  bool downloading() const { return m_downloading; }

  bool QueryLoggerStatus();
  bool IsUnsupportedLogger();
  bool CheckLoggerStandby();
  void ShowLoggerStatus();
  void EraseLoggerData();
  void DownloadLoggerRecords();

private:
  bool m_downloading = false;
};

} // namespace zerl
