#pragma once
// The texts of the comms statistics window, from the link layer's counters.
#include <QLocale>
#include <QString>
#include <array>

namespace zerl {

struct CommsState;

// Rows of the value column, by the index the window gives its labels.
enum StatsRow {
  RowCommands = 0, RowRetries = 1, RowNaks = 2, RowTimeouts = 3, RowChecksum = 4,
  RowParity = 5, RowGeneral = 6, RowTxnLast = 7, RowTxnMin = 8, RowTxnMax = 9,
  RowTxnAverage = 10, RowFileTransfer = 11, RowTxnCount = 12, RowLocalPort = 13,
  RowTcpErrors = 14, kStatsRows = 15
};

struct StatsTexts {
  std::array<QString, kStatsRows> values;
  bool localPortVisible = false;
};

// "Minimum:" reads "-" until an exchange was timed; the file time is in seconds with the
// given locale's decimal sign.
StatsTexts StatsDisplay(const CommsState &s, const QLocale &locale = QLocale());
QString SecondsText(qint32 ms, const QLocale &locale = QLocale());

inline constexpr qint32 kNoMinimumYet = 99999;

} // namespace zerl
