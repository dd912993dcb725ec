// The INI reader: any file loaded both ways, then every lookup form against the sections and
// keys it holds (names, prefixes, other case, ordinals, missing ones, stored defaults), and a
// save and reload of a file loaded for writing.
#include "FuzzSupport.h"

#include "config/clsIni.h"

using namespace zerl;

namespace {

// No held line can contain a line end, so this can never be a value from the file.
const QString kAbsent = QStringLiteral("\n");

QStringView sectionNameOf(const QString &header) {
  const qsizetype close = header.indexOf(QLatin1Char(']'), 1);
  return close < 0 ? QStringView(header).mid(1) : QStringView(header).mid(1, close - 1);
}

// A key or section text a caller of the reader could pass: the reader's own rules cannot hold
// for a key with "=" in it, one beginning "[", or a section name with "]".
// Names come from lines, so they never hold a line end either.
bool oneLine(const QString &t) {
  return !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r'));
}
bool usableKey(const QString &k) {
  return !k.contains(QLatin1Char('=')) && !k.startsWith(QLatin1Char('[')) && oneLine(k);
}
bool usableSection(const QString &s) { return !s.contains(QLatin1Char(']')) && oneLine(s); }

void checkHeld(const clsIni &ini, bool readOnly) {
  int headers = 0;
  for (const QString &line : ini.lines()) {
    FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    const bool header = line.startsWith(QLatin1Char('['));
    headers += header;
    if (readOnly) FUZZ_CHECK(header || (!line.isEmpty() && clsIni::iniIsKeyStart(line.at(0))));
  }
  FUZZ_CHECK(ini.iniNumSections() == headers);
}

void lookups(clsIni &ini, const QByteArray &raw) {
  QStringList sections;
  for (const QString &line : ini.lines())
    if (line.startsWith(QLatin1Char('[')) && sections.size() < 16)
      sections << sectionNameOf(line).toString();
  sections << QStringLiteral("MAIN") << QString(); // one the file may lack, and an empty name

  for (const QString &sec : sections) {
    if (!usableSection(sec)) continue;
    const int n = ini.iniGetNumKeys(sec);
    // The key lines as the file holds them: those of the first section of that name (any
    // case), up to the next header, that begin with a key-start character.
    QStringList keyLines;
    const QStringList &held = ini.lines();
    qsizetype at = 0;
    while (at < held.size() && !(held.at(at).startsWith(QLatin1Char('[')) &&
                                 sectionNameOf(held.at(at)).compare(sec, Qt::CaseInsensitive) == 0))
      ++at;
    FUZZ_CHECK(at < held.size()); // found or added
    for (qsizetype i = at + 1; i < held.size() && !held.at(i).startsWith(QLatin1Char('[')); ++i)
      if (!held.at(i).isEmpty() && clsIni::iniIsKeyStart(held.at(i).at(0))) keyLines << held.at(i);
    FUZZ_CHECK(n == keyLines.size());
    // Section names compare without regard to case.
    FUZZ_CHECK(ini.iniGetNumKeys(sec.toLower()) == n);
    const int upto = qMin(n, 40);
    for (int k = 1; k <= upto; ++k) {
      const QString &line = keyLines.at(k - 1);
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      const QString name = ini.iniGetKeyName(sec, k);
      FUZZ_CHECK(!name.isEmpty());
      FUZZ_CHECK(name == (eq < 0 ? line : line.left(eq)));
      const QString byOrdinal = ini.iniGetKeyValue(sec, IniKey(qint16(k)), kAbsent);
      FUZZ_CHECK(byOrdinal == (eq < 0 ? line : line.mid(eq + 1)));
      if (eq < 0 || !usableKey(name)) continue;
      // The key's own name finds a line: this one, or an earlier one it is a prefix of.
      const QString byName = ini.iniGetKeyValue(sec, name, kAbsent);
      FUZZ_CHECK(byName != kAbsent);
      if (k == 1) FUZZ_CHECK(byName == byOrdinal);
      for (qsizetype p = 1; p < name.size() && p < 4; ++p)
        FUZZ_CHECK(ini.iniGetKeyValue(sec, name.left(p), kAbsent) != kAbsent);
    }
    FUZZ_CHECK(ini.iniGetNumKeys(sec) == n); // finding keys added nothing
    FUZZ_CHECK(ini.iniGetKeyName(sec, n + 1).isEmpty());
    FUZZ_CHECK(ini.iniGetKeyName(sec, 0).isEmpty());
    FUZZ_CHECK(ini.iniGetKeyName(sec, -1).isEmpty());
    FUZZ_CHECK(ini.iniGetKeyName(sec, 40000).isEmpty());
    (void)ini.iniGetKeyValue(sec, IniKey(qint16(-3)));
    (void)ini.iniGetKeyValue(sec, IniKey(qint16(32767)));
  }

  // A stored default is found by the next lookup; a set value reads back as set. Key, value
  // and section come from the input itself.
  const int cut = int(raw.size() / 3);
  const QString sec = QString::fromLatin1(raw.left(qMin(cut, 12)));
  QString key = QString::fromLatin1(raw.mid(cut, qMin(cut, 8)));
  const QString value = QString::fromLatin1(raw.right(qMin(cut, 16))).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
  if (usableSection(sec) && usableKey(key)) {
    const int before = ini.iniGetNumKeys(sec);
    const QString fallback = QStringLiteral("dflt") + value;
    const QString got = ini.iniGetKeyValue(sec, key, fallback);
    FUZZ_CHECK(ini.iniGetKeyValue(sec, key, kAbsent) == got);
    ini.iniSetKeyValue(sec, key, value);
    FUZZ_CHECK(ini.iniGetKeyValue(sec, key, kAbsent) == value);
    FUZZ_CHECK(ini.iniGetNumKeys(sec) <= before + 1);
    // An ordinal key set past the end adds a line that the ordinals then count.
    const int n = ini.iniGetNumKeys(sec);
    if (n < 32000) {
      ini.iniSetKeyValue(sec, IniKey(qint16(n + 1)), value);
      FUZZ_CHECK(ini.iniGetNumKeys(sec) == n + 1);
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString path = fuzz::writeScratch("fuzz.ini", raw);
  for (const bool readOnly : {true, false}) {
    clsIni ini;
    FUZZ_CHECK(ini.iniLoad(path, readOnly));
    checkHeld(ini, readOnly);
    const QStringList held = ini.lines();
    lookups(ini, raw);
    checkHeld(ini, false);

    if (!readOnly) {
      // Written back with CR LF and read again: the same lines, and the one empty line that a
      // file ending in CR LF always gives.
      clsIni fresh;
      FUZZ_CHECK(fresh.iniLoad(path, false));
      fresh.iniSave();
      clsIni again;
      FUZZ_CHECK(again.iniLoad(path, false));
      QStringList want = held;
      if (!want.isEmpty()) want << QString();
      FUZZ_CHECK(again.lines() == want);
    } else {
      // Loaded read-only, the object never writes.
      ini.iniSave();
      FUZZ_CHECK(fuzz::memoryFile(path) == raw);
    }
  }
  // Loading replaces what the object held; a missing file gives false and a box.
  clsIni ini;
  fuzz::silentDialogs().clear();
  FUZZ_CHECK(!ini.iniLoad(fuzz::scratchDir() + QStringLiteral("/absent.ini"), true));
  FUZZ_CHECK(ini.lines().isEmpty() && ini.iniNumSections() == 0);
  FUZZ_CHECK(fuzz::silentDialogs().messages == 1);
  return 0;
}
