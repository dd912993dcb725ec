#include "comms/Identification.h"

#include <QCoreApplication>
#include <cmath>

#include "common/Utilities.h"
#include "config/clsIni.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

namespace zerl {

static InstrumentState &storage() {
  static InstrumentState s;
  return s;
}

InstrumentState &instrumentState() { return storage(); }
void resetInstrumentState() { storage() = InstrumentState{}; }

namespace {

const QString kIniInvalid = QStringLiteral("The ZERL.INI file is invalid");

bool isTag(QChar c) { return IsLetterOrSymbol(QString(c)); }

} // namespace

// Everything derived from an identity; cleared before each identification so that an earlier
// instrument's options or counts can never pass for this one's.
void ClearIdentityCells(InstrumentState &s) {
  s.InstrumentModel.clear();
  s.InstrumentSection.clear();
  s.InstrumentTests = 0;
  s.InstrumentSequences = 0;
  for (QString &o : s.InstrumentOptions) o.clear();
  s.InstrumentGuiVersion.clear();
  s.InstrumentSerialNo.clear();
  s.CountNotes.clear();
}

namespace {

// The first character of a key value naming a tag, or a null character.
QChar tagOf(const QString &value) {
  const QString t = value.trimmed();
  return (!t.isEmpty() && isTag(t.at(0))) ? t.at(0) : QChar();
}

// A count named by a tag: the identity's field as a whole number, 0 when it lacks the field.
double wholeField(const QString &identity, QChar tag) {
  if (tag.isNull()) return 0;
  return ReadLeadingNumber(IdentityField(identity, tag));
}

QString key(const char *name) { return QString::fromLatin1(name); }

} // namespace

QString ZerlIniFilePath() {
  if (!storage().ZerlIniPath.isEmpty()) return storage().ZerlIniPath;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zerl.ini");
}

bool LoadZerlIni(clsIni &ini) {
  if (!ini.iniLoad(ZerlIniFilePath(), true) || ini.iniGetNumKeys(key("MAIN")) == 0) {
    MsgBox(kIniInvalid, MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  return true;
}

QString RewriteLegacyIdentity(const QString &reply) {
  if (reply.size() <= 12 || reply.at(1) == QLatin1Char('"')) return reply;
  const int n = reply.at(9) == QLatin1Char('b') ? 10 : 9;
  return QStringLiteral("a\"") + reply.mid(1, n - 2) + QLatin1Char('"') +
         reply.mid(n - 1, reply.size() - n);
}

QString IdentityField(const QString &identity, QChar tag) {
  return GetTaggedValue(identity, tag, 5);
}

qint16 ClampCount(double value, const QString &what, QStringList *notes) {
  if (std::isnan(value)) value = 0;
  if (value >= 0 && value <= kMaxBlockEntries) return qint16(qBound(0, int(ToInt16(value)), kMaxBlockEntries));
  const qint16 used = value < 0 ? 0 : qint16(kMaxBlockEntries);
  if (notes)
    notes->append(what + QStringLiteral(": count ") + NumberText(value) +
                  QStringLiteral(" is out of range (0 to 999); ") + QString::number(used) +
                  QStringLiteral(" used."));
  return used;
}

BlockDefinition ParseBlockDefinition(const QString &definition, const QString &identity) {
  QString f[7];
  for (int i = 1; i <= 5; ++i) f[i] = GetCsvField(definition, i, false);
  BlockDefinition b;
  b.command = f[1];
  const double n = ReadLeadingNumber(f[2]);
  double count = 1;
  int cond = 2;
  if (n != 0) {
    count = n;
    cond = 3;
    const QChar last = f[2].at(f[2].size() - 1);
    if (isTag(last)) {
      bool found = false;
      const double v = ReadLeadingNumber(IdentityField(identity, last), &found);
      if (found && v != 0 && v == std::floor(v)) count = v;
    }
  }
  if (f[cond].size() == 1 && isTag(f[cond].at(0))) {
    QString have = IdentityField(identity, f[cond].at(0));
    if (have.isEmpty()) have = QStringLiteral("0");
    QString want = f[cond + 1];
    if (want.isEmpty()) want = QStringLiteral("0");
    b.leftOut = have == want;
  }
  for (int i = 1; i <= 5; ++i) {
    if (f[i] == QLatin1String("Diagnostic")) b.diagnostic = true;
    if (f[i] == QLatin1String("Optional")) b.optional = true;
  }
  QStringList notes;
  b.count = ClampCount(count, QStringLiteral("Data block ") + b.command, &notes);
  if (!notes.isEmpty()) b.countNote = notes.first();
  return b;
}

void ParseInstrumentIdentity() {
  ClearIdentityCells(storage());
  clsIni ini;
  if (!LoadZerlIni(ini)) return;
  ParseInstrumentIdentity(ini);
}

void ParseInstrumentIdentity(clsIni &ini) {
  InstrumentState &s = storage();
  ClearIdentityCells(s);
  const QString &id = s.InstrumentIdentity;

  const QString a = IdentityField(id, QLatin1Char('a')).toUpper();
  s.InstrumentModel = a.size() < 5 ? QString() : a.mid(1, a.size() - 2);
  if (s.InstrumentModel.isEmpty()) return;

  // Names taken from the reply are looked up as the text the file's bytes show.
  QString section = ByteCharsToText(s.InstrumentModel.startsWith(QLatin1Char('Z'))
                                        ? s.InstrumentModel.left(4)
                                        : s.InstrumentModel.mid(1, 3));
  const QString itype = ini.iniGetKeyValue(section, key("itype"));
  if (!itype.isEmpty()) section = itype;
  s.InstrumentSection = section;

  // Counts of tests and sequences.
  const QString ntest = ini.iniGetKeyValue(section, key("ntest"));
  const QString f1 = GetCsvField(ntest, 1, false);
  const QString f2 = GetCsvField(ntest, 2, false);
  double tests = 0, sequences = 0;
  if (f2.trimmed() == QLatin1String("code")) {
    const QChar t = tagOf(f1);
    const QString code = t.isNull() ? QString() : IdentityField(id, t);
    if (!code.isEmpty()) {
      const QString both = ini.iniGetKeyValue(section, QString(t) + ByteCharsToText(code));
      tests = ReadLeadingNumber(GetCsvField(both, 1, false));
      sequences = ReadLeadingNumber(GetCsvField(both, 2, false));
    }
  } else {
    tests = wholeField(id, tagOf(f1));
    sequences = wholeField(id, tagOf(f2));
  }
  s.InstrumentTests = ClampCount(tests, QStringLiteral("Tests"), &s.CountNotes);
  s.InstrumentSequences = ClampCount(sequences, QStringLiteral("Sequences"), &s.CountNotes);

  // Options: one-character tag keys in file order fill the first free of five slots.
  const int keys = ini.iniGetNumKeys(section);
  for (int k = 1; k <= keys; ++k) {
    const QString name = ini.iniGetKeyName(section, qint16(k));
    if (name.size() != 1 || !isTag(name.at(0))) continue;
    int slot = 0;
    for (int i = 1; i <= 5 && !slot; ++i)
      if (s.InstrumentOptions[i].isEmpty()) slot = i;
    if (!slot) continue;
    const QString value = IdentityField(id, name.at(0));
    s.InstrumentOptions[slot] = value;
    if (!value.isEmpty()) {
      const QString optionSection = ini.iniGetKeyValue(section, name);
      s.InstrumentOptions[slot] = ini.iniGetKeyValue(optionSection, ByteCharsToText(value));
    }
  }

  const QChar gui = tagOf(ini.iniGetKeyValue(section, key("GUIver")));
  if (!gui.isNull()) s.InstrumentGuiVersion = StripQuotes(IdentityField(id, gui));

  const QChar serial = tagOf(ini.iniGetKeyValue(section, key("SerialNo")));
  if (!serial.isNull()) {
    const QString v = IdentityField(id, serial);
    if (ReadLeadingNumber(v) != 0) s.InstrumentSerialNo = v;
  }
}

QString InstrumentInfoText() {
  const InstrumentState &s = storage();
  QString text = s.InstrumentModel.isEmpty() ? QStringLiteral("Unknown") : s.InstrumentModel;
  auto addCount = [&](qint16 n, const char *word) {
    if (n == 0) return;
    text += QStringLiteral(", ") + QString::number(n) + QLatin1Char(' ') +
            QString::fromLatin1(word) + (n > 1 ? QStringLiteral("s") : QString());
  };
  addCount(s.InstrumentSequences, "Sequence");
  addCount(s.InstrumentTests, "Test");
  for (int i = 1; i <= 5; ++i)
    if (!s.InstrumentOptions[i].isEmpty()) text += QStringLiteral(", ") + s.InstrumentOptions[i];
  if (!s.InstrumentGuiVersion.isEmpty())
    text += QStringLiteral("\r\nGUI: ") + s.InstrumentGuiVersion;
  if (!s.InstrumentSerialNo.isEmpty())
    text += QStringLiteral("\r\nSerial No: ") + s.InstrumentSerialNo;
  return text;
}

} // namespace zerl
