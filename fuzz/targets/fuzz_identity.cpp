// The identity of an instrument against an instrument definition file: the reply of "I000"
// (older unquoted form included) parsed against "zerl.ini", then the data blocks that Read
// Instrument would lay out from it.
//
// Input: the identity reply up to the first LF; the rest is "zerl.ini". Without a rest, the
// program's own "zerl.ini" is used.
#include "FuzzSupport.h"

#include "comms/Identification.h"
#include "config/clsIni.h"

#include <QFile>

using namespace zerl;

namespace {
QString shippedIni;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  shippedIni = fuzz::writeScratch("shipped.ini", fuzz::readFile(QStringLiteral(ZERL_SOURCE_DIR "/data/zerl.ini")));
  return 0;
}

namespace {

void oneInput(const uint8_t *data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype lf = raw.indexOf('\n');
  const QString reply = QString::fromLatin1(lf < 0 ? raw : raw.left(lf));
  const QString iniPath = lf < 0 || lf + 1 == raw.size()
                              ? shippedIni
                              : fuzz::writeScratch("zerl.ini", raw.mid(lf + 1));

  // Older instruments' replies gain quotes around the model, and one character in all.
  const QString rewritten = RewriteLegacyIdentity(reply);
  if (reply.size() > 12 && reply.at(1) != QLatin1Char('"')) {
    FUZZ_CHECK(rewritten.startsWith(QLatin1String("a\"")));
    FUZZ_CHECK(rewritten.size() == reply.size() + 1);
  } else {
    FUZZ_CHECK(rewritten == reply);
  }

  resetInstrumentState();
  InstrumentState &s = instrumentState();
  s.ZerlIniPath = iniPath;
  s.InstrumentIdentity = QStringLiteral("I000") + rewritten;
  fuzz::silentDialogs().clear();
  clsIni ini;
  if (!LoadZerlIni(ini)) {
    FUZZ_CHECK(fuzz::silentDialogs().lastText == QStringLiteral("The ZERL.INI file is invalid"));
    return;
  }
  ParseInstrumentIdentity(ini);
  FUZZ_CHECK(fuzz::silentDialogs().messages == 0);
  FUZZ_CHECK(s.InstrumentTests >= 0 && s.InstrumentTests <= kMaxBlockEntries);
  FUZZ_CHECK(s.InstrumentSequences >= 0 && s.InstrumentSequences <= kMaxBlockEntries);
  FUZZ_CHECK(s.InstrumentModel == s.InstrumentModel.toUpper());
  if (s.InstrumentModel.isEmpty()) {
    FUZZ_CHECK(s.InstrumentSection.isEmpty());
  } else {
    FUZZ_CHECK(s.InstrumentModel.size() >= 3);
    FUZZ_CHECK(!s.InstrumentSection.isEmpty());
  }
  FUZZ_CHECK(!InstrumentInfoText().isEmpty());
  const QStringList notes = s.CountNotes;

  // The blocks Read Instrument lays out for this instrument.
  if (!s.InstrumentSection.isEmpty()) {
    for (int slot = 1; slot <= 25; ++slot) {
      const QString def =
          ini.iniGetKeyValue(s.InstrumentSection, QStringLiteral("Data") + QString::number(slot));
      if (def.isEmpty()) break;
      const BlockDefinition b = ParseBlockDefinition(def, s.InstrumentIdentity);
      FUZZ_CHECK(b.count >= 0 && b.count <= kMaxBlockEntries);
      FUZZ_CHECK(b.countNote.isEmpty() || b.countNote.contains(QLatin1String("out of range")));
    }
  }

  // The same through the file path, as Set Instrument parses a file's identity line: the same
  // cells.
  const QString model = s.InstrumentModel, section = s.InstrumentSection;
  const auto options = s.InstrumentOptions;
  ParseInstrumentIdentity();
  FUZZ_CHECK(s.InstrumentModel == model && s.InstrumentSection == section);
  FUZZ_CHECK(s.InstrumentOptions == options && s.CountNotes == notes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  oneInput(data, size);
  // The run frees what it made: a run that keeps more blocks than it frees makes libFuzzer run
  // it again and look for a leak.
  resetInstrumentState();
  fuzz::silentDialogs().clear();
  return 0;
}
