#include "setup/StatsLogic.h"

#include "comms/CommsState.h"

namespace zerl {

QString SecondsText(qint32 ms, const QLocale &locale) {
  QLocale l = locale;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l.toString(double(ms) / 1000.0, 'g', 15);
}

StatsTexts StatsDisplay(const CommsState &s, const QLocale &locale) {
  StatsTexts t;
  auto &v = t.values;
  v[RowCommands] = QString::number(s.StatCommands);
  v[RowRetries] = QString::number(s.StatRetries);
  v[RowNaks] = QString::number(s.StatNaks);
  v[RowTimeouts] = QString::number(s.StatTimeouts);
  v[RowChecksum] = QString::number(s.StatChecksumErrors);
  v[RowParity] = QString::number(s.StatParityErrors);
  v[RowGeneral] = QString::number(s.StatGeneralErrors);
  v[RowTcpErrors] = QString::number(s.StatTcpErrors);
  v[RowLocalPort] = QString::number(s.TcpLocalPort);
  v[RowTxnLast] = QString::number(s.TxnLastMs);
  v[RowTxnCount] = QString::number(s.TxnCount);
  v[RowTxnMin] = s.TxnMinMs == kNoMinimumYet ? QStringLiteral("-") : QString::number(s.TxnMinMs);
  v[RowTxnMax] = QString::number(s.TxnMaxMs);
  v[RowTxnAverage] = QString::number(s.TxnAverageMs);
  v[RowFileTransfer] = SecondsText(s.FileTransferMs, locale);
  t.localPortVisible = s.TcpLocalPort != 0;
  return t;
}

} // namespace zerl
