// The status monitor's reading of a template and of the poll's replies: the status items, their
// units and the display rows from the template, then every row's caption and value text for an
// "M000" reply, the step lamps of an "M010" reply, and the serial-number caption of an identity.
//
// Input: the template up to the first NUL byte; after it, up to three replies separated by LF:
// the "M000" reply, the "M010" reply, the identity reply.
#include "FuzzSupport.h"

#include "config/clsIni.h"
#include "diagnostics/StatusMonitorModel.h"

using namespace zerl;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nul = raw.indexOf('\0');
  const QByteArray tmpl = nul < 0 ? raw : raw.left(nul);
  const QList<QByteArray> replies = nul < 0 ? QList<QByteArray>() : raw.mid(nul + 1).split('\n');
  auto reply = [&](int i) { return i < replies.size() ? QString::fromLatin1(replies.at(i)) : QString(); };

  const QString path = fuzz::writeScratch("status.ini", tmpl);
  clsIni ini;
  FUZZ_CHECK(ini.iniLoad(path, true));
  StatusMonitorModel m;
  m.load(ini, size & 1);
  FUZZ_CHECK(m.items.size() <= StatusMonitorModel::kMaxItems);
  FUZZ_CHECK(m.rowCount >= 0 && m.rowCount <= StatusMonitorModel::kMaxRows);
  for (int r = 0; r < StatusMonitorModel::kMaxRows; ++r) {
    FUZZ_CHECK(m.rowItems[size_t(r)] >= 0 && m.rowItems[size_t(r)] <= m.items.size());
    if (r >= m.rowCount) FUZZ_CHECK(m.rowItem(r) == nullptr);
  }
  FUZZ_CHECK(m.rowItem(-1) == nullptr && m.rowItem(StatusMonitorModel::kMaxRows) == nullptr);

  const QString values = reply(0);
  m.setValues(values);
  for (int r = -1; r <= StatusMonitorModel::kMaxRows; ++r) {
    const StatusItem *it = m.rowItem(r);
    const QString label = m.labelText(r), box = m.boxText(r);
    if (!it) {
      FUZZ_CHECK(label.isEmpty() && box.isEmpty());
      continue;
    }
    // A plain value shows as the reply holds it, its units after it.
    if (it->fieldCount <= 1) FUZZ_CHECK(box.startsWith(it->value));
    // The caption is the definition's first field: never more than the definition.
    FUZZ_CHECK(label.size() <= it->definition.size());
  }

  const QString steps = reply(1);
  const QVector<StepLamp> lamps = StatusMonitorModel::stepLamps(steps);
  FUZZ_CHECK(lamps.size() <= StatusMonitorModel::kMaxStepLamps);
  FUZZ_CHECK(lamps.size() == StatusMonitorModel::stepLampCount(steps));
  FUZZ_CHECK(lamps.size() % 4 == 0);

  const QString identity = QStringLiteral("I000") + reply(2);
  const QString serial = StatusMonitorModel::serialNoText(ini, identity);
  FUZZ_CHECK(serial.isEmpty() || serial.startsWith(QLatin1String("  ")));
  const QString quoted = QuoteIdentityName(identity);
  FUZZ_CHECK(quoted.size() >= identity.size());
  // Unless the name is quoted already, every "a" and "b" gains one quote.
  if (quoted != identity) FUZZ_CHECK(quoted.size() == identity.size() + identity.count(QLatin1Char('a')) + identity.count(QLatin1Char('b')));
  return 0;
}
