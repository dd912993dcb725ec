// Identity replies looked up in an instrument definition file.
#include "comms/Identification.h"
#include "config/clsIni.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zerl;
using zerl::test::ScriptedDialogs;

namespace {

// A definition file with the shapes that matter: a type with tag counts and options, a type
// redirected by itype, one with counts by hardware code, one with six option keys and one with
// counts out of range.
const char *kIni =
    "[MAIN]\r\n"
    "Version=1\r\n"
    "[ZT64]\r\n"
    "ntest=t,s\r\n"
    "GUIver=b\r\n"
    "SerialNo=c\r\n"
    "d=Sensor\r\n"
    "e=Output\r\n"
    "Data1=C000\r\n"
    "[ZT65]\r\n"
    "itype=ZT64\r\n"
    "[Sensor]\r\n"
    "1=PT100\r\n"
    "[Output]\r\n"
    "0=None\r\n"
    "[M62]\r\n"
    "ntest=k,code\r\n"
    "SerialNo=n\r\n"
    "k2=8,2\r\n"
    "[SIX]\r\n"
    "ntest=t\r\n"
    "p=Opt\r\n"
    "q=Opt\r\n"
    "r=Opt\r\n"
    "u=Opt\r\n"
    "v=Opt\r\n"
    "w=Opt\r\n"
    "[Opt]\r\n"
    "1=one\r\n"
    "2=two\r\n"
    "3=three\r\n"
    "4=four\r\n"
    "5=five\r\n"
    "6=six\r\n"
    "[BIG]\r\n"
    "ntest=t,s\r\n";

class Identification : public ::testing::Test {
protected:
  void SetUp() override {
    resetInstrumentState();
    writeIni(kIni);
  }
  void TearDown() override { resetInstrumentState(); }
  void writeIni(const QByteArray &text) {
    QFile f(dir.filePath(QStringLiteral("zerl.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    instrumentState().ZerlIniPath = f.fileName();
  }
  void parse(const QString &identity) {
    instrumentState().InstrumentIdentity = identity;
    ParseInstrumentIdentity();
  }
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
};

struct ParseCase {
  const char *identity;
  const char *model, *section;
  int tests, sequences;
  const char *options; // slots 1..5 joined by "|"
  const char *gui, *serial;
};

} // namespace

TEST_F(Identification, ParsesIdentitiesAgainstTheDefinitionFile) {
  const ParseCase cases[] = {
      // The demo instrument: tag counts, two options, GUI version unquoted, serial number.
      {"I000a\"ZT640\"b\"2.10\"c4711d1e0t8s3", "ZT640", "ZT64", 8, 3, "PT100|None|||", "2.10",
       "4711"},
      // Lower-case model; a code that the option section lacks leaves its slot free, so the
      // next option key takes it.
      {"I000a\"zt640\"b\"2.10\"c12d9e0t4", "ZT640", "ZT64", 4, 0, "None||||", "2.10", "12"},
      // itype redirects the ZT65 to the ZT64 section; the identity lacks e.
      {"I000a\"ZT650\"c0d1t2s1", "ZT650", "ZT64", 2, 1, "PT100||||", "", ""},
      // Counts by hardware code; a model without a leading Z uses its characters 2 to 4.
      {"I000a\"QM620\"k2n77", "QM620", "M62", 8, 2, "||||", "", "77"},
      // A code the file does not list, and a quoted serial number: neither counts nor serial.
      {"I000a\"QM620\"k5n\"77\"", "QM620", "M62", 0, 0, "||||", "", ""},
      // Six option keys: the sixth finds no free slot.
      {"I000a\"XSIX0\"p1q2r3u4v5w6t1", "XSIX0", "SIX", 1, 0, "one|two|three|four|five", "", ""},
      // ... unless one of them found no field: then the sixth takes the free slot.
      {"I000a\"XSIX0\"p1r3u4v5w6t1", "XSIX0", "SIX", 1, 0, "one|three|four|five|six", "", ""},
      // A model of two characters gives no model and no section.
      {"I000a\"AB\"t8s3", "", "", 0, 0, "||||", "", ""},
      // Counts beyond 0..999 are clamped.
      {"I000a\"XBIG0\"t5000s-4", "XBIG0", "BIG", 999, 0, "||||", "", ""},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.identity);
    parse(QString::fromLatin1(c.identity));
    const InstrumentState &s = instrumentState();
    EXPECT_EQ(s.InstrumentModel, QLatin1String(c.model));
    EXPECT_EQ(s.InstrumentSection, QLatin1String(c.section));
    EXPECT_EQ(s.InstrumentTests, c.tests);
    EXPECT_EQ(s.InstrumentSequences, c.sequences);
    QStringList options;
    for (int i = 1; i <= 5; ++i) options << s.InstrumentOptions[i];
    EXPECT_EQ(options.join(QLatin1Char('|')), QLatin1String(c.options));
    EXPECT_EQ(s.InstrumentGuiVersion, QLatin1String(c.gui));
    EXPECT_EQ(s.InstrumentSerialNo, QLatin1String(c.serial));
  }
  EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST_F(Identification, OutOfRangeCountsAreReported) {
  parse(QStringLiteral("I000a\"XBIG0\"t5000s-4"));
  ASSERT_EQ(instrumentState().CountNotes.size(), 2);
  EXPECT_EQ(instrumentState().CountNotes[0],
            QStringLiteral("Tests: count 5000 is out of range (0 to 999); 999 used."));
  EXPECT_EQ(instrumentState().CountNotes[1],
            QStringLiteral("Sequences: count -4 is out of range (0 to 999); 0 used."));
}

TEST_F(Identification, AnEarlierInstrumentsCellsNeverSurviveANewParse) {
  parse(QStringLiteral("I000a\"ZT640\"b\"2.10\"c4711d1e0t8s3"));
  ASSERT_EQ(instrumentState().InstrumentOptions[1], QStringLiteral("PT100"));
  // An identity without a usable model: nothing of the ZT640 may remain.
  parse(QStringLiteral("I000a\"AB\"d1"));
  const InstrumentState &s = instrumentState();
  EXPECT_TRUE(s.InstrumentModel.isEmpty());
  EXPECT_TRUE(s.InstrumentOptions[1].isEmpty());
  EXPECT_TRUE(s.InstrumentOptions[2].isEmpty());
  EXPECT_EQ(s.InstrumentTests, 0);
  EXPECT_TRUE(s.InstrumentSerialNo.isEmpty());
  EXPECT_TRUE(s.InstrumentGuiVersion.isEmpty());
}

TEST_F(Identification, AnInvalidDefinitionFileIsReported) {
  const QByteArray files[] = {QByteArray("[MAIN]\r\n; no keys\r\n[ZT64]\r\nntest=t,s\r\n"),
                              QByteArray("[ZT64]\r\nntest=t,s\r\n")};
  for (const QByteArray &text : files) {
    dialogs.calls.clear();
    writeIni(text);
    instrumentState().InstrumentSection = QStringLiteral("OLD");
    parse(QStringLiteral("I000a\"ZT640\"t8"));
    EXPECT_TRUE(instrumentState().InstrumentSection.isEmpty());
    ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("The ZERL.INI file is invalid")});
    EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  }
  // A missing file: the reader's own box, then ours.
  dialogs.calls.clear();
  instrumentState().ZerlIniPath = dir.filePath(QStringLiteral("missing.ini"));
  parse(QStringLiteral("I000a\"ZT640\"t8"));
  EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("The ZERL.INI file is invalid")));
}

TEST(IdentityRewrite, OldUnquotedModelsAreQuoted) {
  struct Case {
    const char *reply, *expected;
  } cases[] = {
      // b at the tenth character: the model is characters 2 to 9.
      {"aZT640   b2.10t8s3X", "a\"ZT640   \"b2.10t8s3"},
      // otherwise characters 2 to 8.
      {"aZT6401 xc4711t8s3X", "a\"ZT6401 \"xc4711t8s3"},
      // already quoted, or too short: unchanged.
      {"a\"ZT640\"b\"2.10\"t8", "a\"ZT640\"b\"2.10\"t8"},
      {"aZT640b2.10", "aZT640b2.10"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RewriteLegacyIdentity(QString::fromLatin1(c.reply)), QLatin1String(c.expected))
        << c.reply;
}

TEST(BlockDefinitions, CountConditionAndKinds) {
  const QString id = QStringLiteral("I000a\"ZT640\"t8s3n0x1q5z2.5");
  struct Case {
    const char *definition;
    const char *command;
    int count;
    bool leftOut, diagnostic, optional;
    bool note = false; // the count is out of range and the log says so
  } cases[] = {
      {"C000", "C000", 1, false, false, false},
      {"T001,16t", "T001", 8, false, false, false},   // the identity's t overrides 16
      {"T001,16n", "T001", 16, false, false, false},  // n is 0: the 16 stands
      {"T001,16y", "T001", 16, false, false, false},  // the identity lacks y
      {"T001,16z", "T001", 16, false, false, false},  // 2.5 is no whole number
      {"T001,2", "T001", 2, false, false, false},
      {"R000,x,1", "R000", 1, true, false, false},    // condition in field 2: x is 1
      {"R000,x,0", "R000", 1, false, false, false},
      {"R000,y", "R000", 1, true, false, false},      // absent y and empty value both read 0
      {"L001,4,q,5", "L001", 4, true, false, false},  // condition in field 3
      {"L001,4,q,6", "L001", 4, false, false, false},
      {"D000,Diagnostic", "D000", 1, false, true, false},
      {"X000,Optional", "X000", 1, false, false, true},
      {"\"E001\",3,x,0,Diagnostic,Optional", "E001", 3, false, true, false}, // sixth not read
      {"L001,1500", "L001", 999, false, false, false, true},
      {"L001,-2", "L001", 0, false, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.definition);
    const BlockDefinition b = ParseBlockDefinition(QString::fromLatin1(c.definition), id);
    EXPECT_EQ(b.command, QLatin1String(c.command));
    EXPECT_EQ(b.count, c.count);
    EXPECT_EQ(b.leftOut, c.leftOut);
    EXPECT_EQ(b.diagnostic, c.diagnostic);
    EXPECT_EQ(b.optional, c.optional);
    EXPECT_EQ(!b.countNote.isEmpty(), c.note) << b.countNote.toStdString();
  }
}

TEST(InstrumentInfo, TextOfTheInfoBox) {
  resetInstrumentState();
  InstrumentState &s = instrumentState();
  EXPECT_EQ(InstrumentInfoText(), QStringLiteral("Unknown"));
  s.InstrumentModel = QStringLiteral("ZT640");
  s.InstrumentSequences = 3;
  s.InstrumentTests = 8;
  s.InstrumentOptions[1] = QStringLiteral("PT100");
  s.InstrumentOptions[3] = QStringLiteral("Relay");
  s.InstrumentGuiVersion = QStringLiteral("2.10");
  s.InstrumentSerialNo = QStringLiteral("4711");
  EXPECT_EQ(InstrumentInfoText(),
            QStringLiteral("ZT640, 3 Sequences, 8 Tests, PT100, Relay\r\nGUI: 2.10\r\nSerial No: 4711"));
  s.InstrumentSequences = 0;
  s.InstrumentTests = 1;
  s.InstrumentGuiVersion.clear();
  s.InstrumentSerialNo.clear();
  EXPECT_EQ(InstrumentInfoText(), QStringLiteral("ZT640, 1 Test, PT100, Relay"));
  resetInstrumentState();
}

TEST(ShippedDefinitionFile, KnowsTheDemoInstrument) {
  resetInstrumentState();
  ScriptedDialogs dialogs;
  // The copy the build puts beside the program.
  instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
  instrumentState().InstrumentIdentity = QStringLiteral("I000a\"ZT640\"b\"2.10\"c4711d1e0t8s3");
  ParseInstrumentIdentity();
  EXPECT_TRUE(dialogs.calls.isEmpty());
  EXPECT_EQ(InstrumentInfoText(),
            QStringLiteral("ZT640, PT100, None\r\nGUI: 2.10\r\nSerial No: 4711"));
  instrumentState().InstrumentIdentity = QStringLiteral("I000a\"ZT660\"b\"3.02\"c5150d2e1t4s2");
  ParseInstrumentIdentity();
  EXPECT_EQ(InstrumentInfoText(), QStringLiteral("ZT660, 2 Sequences, 4 Tests, Thermocouple K, "
                                                 "4-20mA\r\nGUI: 3.02\r\nSerial No: 5150"));
  EXPECT_TRUE(dialogs.calls.isEmpty());
  clsIni ini;
  ASSERT_TRUE(ini.iniLoad(instrumentState().ZerlIniPath, true));
  EXPECT_EQ(ini.iniGetKeyValue(QStringLiteral("ZT64"), QStringLiteral("Data3")),
            QStringLiteral("T001,8t"));
  resetInstrumentState();
}
