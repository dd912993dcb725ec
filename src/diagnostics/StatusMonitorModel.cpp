#include "diagnostics/StatusMonitorModel.h"

#include "common/Utilities.h"
#include "config/clsIni.h"
#include "platform/Numbers.h"

namespace zerl {

namespace {

const QString kStatus = QStringLiteral("Status");
const QString kUnits = QStringLiteral("Status Units");
const QString kMonitor = QStringLiteral("Zerl Status Monitor");

bool isTag(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '#' && u <= '*');
}

// Field n (1-based) of a comma list as a definition holds it; an empty value counts 0.
QString definitionField(const StatusItem &item, const QString &value) {
  const int n = ReadInt16(StripQuotes(value)) + 2;
  if (n < 1) return {};
  return GetCsvField(item.definition, n, false);
}

} // namespace

QString QuoteIdentityName(const QString &identityText) {
  if (GetTaggedValue(identityText, QLatin1Char('a'), 5).startsWith(QLatin1Char('"'))) return identityText;
  QString out;
  out.reserve(identityText.size() + 8);
  for (const QChar c : identityText) {
    if (c == QLatin1Char('a')) out += QStringLiteral("a\"");
    else if (c == QLatin1Char('b')) out += QStringLiteral("\"b");
    else out += c;
  }
  return out;
}

void StatusMonitorModel::load(clsIni &ini, bool threeLamps) {
  items.clear();
  rowItems.fill(0);
  rowCount = 0;
  const int keys = qMin(ini.iniGetNumKeys(kStatus), kMaxItems);
  for (int k = 1; k <= keys; ++k) {
    StatusItem it;
    it.tag = ini.iniGetKeyName(kStatus, k);
    it.definition = ini.iniGetKeyValue(kStatus, qint16(k));
    it.fieldCount = CountCommaFields(it.definition);
    items.append(it);
  }
  const int unitKeys = ini.iniGetNumKeys(kUnits);
  for (int k = 1; k <= unitKeys; ++k) {
    const QString name = ini.iniGetKeyName(kUnits, k);
    const QString v = ini.iniGetKeyValue(kUnits, qint16(k));
    bool given = false;
    for (StatusItem &it : items) {
      if (!v.isEmpty() && it.tag == v.left(1)) it.usedAsUnits = true;
      if (!given && it.tag == name) {
        it.units = v;
        given = true;
      }
    }
  }
  const QString order = ini.iniGetKeyValue(kMonitor, QStringLiteral("order"));
  const int fields = CountCommaFields(order);
  if (fields > 0) {
    rowCount = fields;
    for (int i = 1; i <= qMin(fields, kMaxRows); ++i) {
      const QString tag = GetCsvField(order, i, false).trimmed();
      for (int j = 0; j < items.size(); ++j)
        if (items[j].tag == tag) {
          rowItems[size_t(i - 1)] = j + 1;
          break;
        }
    }
  } else {
    for (int j = 0; j < items.size(); ++j) {
      if (items[j].usedAsUnits) continue;
      if (rowCount < kMaxRows) rowItems[size_t(rowCount)] = j + 1;
      ++rowCount;
    }
  }
  rowCount = qMin(rowCount, kMaxRows);

  const bool latched = !ini.iniGetKeyValue(kMonitor, QStringLiteral("latchedPF")).isEmpty();
  const bool lamps64 = !ini.iniGetKeyValue(kMonitor, QStringLiteral("lamps64x")).isEmpty();
  const bool lamps62 = !ini.iniGetKeyValue(kMonitor, QStringLiteral("lamps62x")).isEmpty();
  lampMode = StatusLampMode::None;
  if (latched && !(threeLamps && lamps64)) lampMode = StatusLampMode::Steps;
  else if (lamps64) lampMode = StatusLampMode::Lamps64x;
  else if (lamps62) lampMode = StatusLampMode::Lamps62x;
}

QString StatusMonitorModel::serialNoText(clsIni &ini, const QString &identityText) {
  const QString v = ini.iniGetKeyValue(kMonitor, QStringLiteral("SerialNo"));
  if (CountCommaFields(v) != 2) return {};
  const QString tag = GetCsvField(v, 1, false);
  if (tag.isEmpty()) return {};
  const QString field = StripQuotes(GetTaggedValue(identityText, tag.at(0), 5));
  if (field.isEmpty() || field == QLatin1String("0")) return {};
  return QStringLiteral("  ") + GetCsvField(v, 2, false) + QLatin1Char(' ') + field;
}

const StatusItem *StatusMonitorModel::itemByTag(const QString &tag) const {
  for (const StatusItem &it : items)
    if (it.tag == tag) return &it;
  return nullptr;
}

void StatusMonitorModel::setValues(const QString &reply) {
  for (StatusItem &it : items)
    it.value = it.tag.isEmpty() ? QString() : GetTaggedValue(reply, it.tag.at(0), 1);
}

const StatusItem *StatusMonitorModel::rowItem(int row) const {
  if (row < 0 || row >= rowCount || row >= kMaxRows) return nullptr;
  const int i = rowItems[size_t(row)];
  return i > 0 && i <= items.size() ? &items[i - 1] : nullptr;
}

QString StatusMonitorModel::labelText(int row) const {
  const StatusItem *it = rowItem(row);
  return it ? GetCsvField(it->definition, 1, false) : QString();
}

QString StatusMonitorModel::boxText(int row) const {
  const StatusItem *it = rowItem(row);
  if (!it) return {};
  if (it->fieldCount > 1) return definitionField(*it, it->value);
  QString units;
  if (it->units.startsWith(QLatin1Char('"'))) {
    units = QLatin1Char(' ') + StripQuotes(it->units);
  } else if (!it->units.isEmpty()) {
    if (const StatusItem *u = itemByTag(it->units.left(1))) {
      if (it->units.mid(1, 1) == QLatin1String("'")) units = QLatin1Char(' ') + StripQuotes(u->value);
      else units = QLatin1Char(' ') + definitionField(*u, u->value);
    }
  }
  return it->value + units;
}

namespace {
// The reply's fields, as its CSV form would hold them (every tag and comma outside quotes
// separates; a leading separator is dropped), but always split at commas.
QStringList replyFields(const QString &reply) {
  QString csv = reply;
  bool quoted = false;
  for (QChar &c : csv) {
    if (c == QLatin1Char('"')) quoted = !quoted;
    else if (!quoted && (isTag(c) || c == QLatin1Char(','))) c = QLatin1Char(',');
  }
  if (csv.startsWith(QLatin1Char(','))) csv.remove(0, 1);
  if (csv.isEmpty()) return {};
  return csv.split(QLatin1Char(','));
}
} // namespace

int StatusMonitorModel::stepLampCount(const QString &reply) {
  return qMin(int(replyFields(reply).size()) * 4, kMaxStepLamps);
}

QVector<StepLamp> StatusMonitorModel::stepLamps(const QString &reply) {
  QVector<StepLamp> out;
  for (const QString &f : replyFields(reply)) {
    const int byte = ReadInt32(StripQuotes(f));
    for (int k = 0; k < 4 && out.size() < kMaxStepLamps; ++k) {
      if (byte & (1 << (k + 4))) out.append(StepLamp::Fail);
      else if (byte & (1 << k)) out.append(StepLamp::Pass);
      else out.append(StepLamp::Dark);
    }
  }
  return out;
}

} // namespace zerl
