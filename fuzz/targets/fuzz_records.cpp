// The record download's reading of instrument replies: the status message of a status reply,
// the decisions taken from it, and each record reply as the one CSV line the file receives.
//
// Input: replies separated by LF; the first is the status reply, the others are records.
#include "FuzzSupport.h"

#include "automation/LogFileTable.h"
#include "automation/RecordDownload.h"
#include "common/Utilities.h"
#include "platform/Numbers.h"

using namespace zerl;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  LoadCsvSeparators();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  const QList<QByteArray> replies = raw.split('\n');
  const QString status = QString::fromLatin1(replies.at(0));

  const QString message = LoggerStatusMessage(status);
  const QString c = GetTaggedValue(status, QLatin1Char('c')), d = GetTaggedValue(status, QLatin1Char('d'));
  FUZZ_CHECK(message.startsWith(QLatin1String("Datalogger Is ")));
  FUZZ_CHECK(message.endsWith(QStringLiteral("% full\r\nand contains ") + d + QStringLiteral(" records.")));
  const bool nearly = message.startsWith(QLatin1String("Datalogger Is nearly "));
  FUZZ_CHECK(message.size() == 14 + (nearly ? 7 : 0) + c.size() + 21 + d.size() + 9);
  if (nearly) FUZZ_CHECK(c == QLatin1String("100.0"));
  (void)ReadInt32(d);

  // Each record is one line of the file, whatever the reply holds.
  for (qsizetype i = 1; i < replies.size() && i < 64; ++i) {
    const QString record = QString::fromLatin1(replies.at(i));
    const QString csv = LocaliseCsvText(record);
    const QString line = OneLogLine(csv);
    FUZZ_CHECK(line.size() == csv.size());
    FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toLatin1();
    FUZZ_CHECK(bytes.count('\n') == 1 && bytes.endsWith("\r\n"));
  }
  return 0;
}
