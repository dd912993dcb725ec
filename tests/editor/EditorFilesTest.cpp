// Open, New and Save of data files, the save question, the instrument line and comment lines.
#include "EditorWindowFixture.h"

#include "platform/SettingsStore.h"

using namespace zerl;
using namespace zerl::test;

TEST_F(EditorFileTest, OpenReadsEveryLineKindAndLoadsTheTemplate) {
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("EditLanguage"),
              QStringLiteral("3"));
  editorState().LanguageTag = LanguageTagFor(QStringLiteral("3"));
  openRecorder();
  const EditorState &st = editorState();
  ASSERT_EQ(programRuns.size(), 1);
  EXPECT_EQ(programRuns[0], (QStringList{QStringLiteral("config=a\\\"DL-40\\\"b2.10c4v\\\"1.3\\\"s1234"),
                                         QStringLiteral("language=L_G")}));
  EXPECT_FALSE(st.TemplateInvalid);
  EXPECT_FALSE(st.DataChanged);
  EXPECT_EQ(st.Caption, QStringLiteral("Zerl Utility Editor v3.1.27 : recorder.tav"));
  EXPECT_EQ(st.InfoLine, QStringLiteral("Instrument: DL-40, GUI: 1.3, Serial No: 0001234\r"
                                        "Template: DL-40 temperature logger"));
  EXPECT_EQ(st.Description, QStringLiteral("Oven 4 logger"));
  EXPECT_EQ(st.CommentsRtf, QStringLiteral("Fixture data for the editor tests\r\n"));
  EXPECT_EQ(st.CommentLines[1], QStringLiteral(";Zerl Editor v3.1.27"));
  EXPECT_EQ(st.CommentLines[2], QStringLiteral(";D000h1234v24.5"));
  EXPECT_EQ(tab(1).Entries[0], QStringLiteral("S000u0a-10b90g1i1m5k7o\"Lab 2\"p1q50"));
  EXPECT_EQ(tab(2).Entries[3], QStringLiteral("T003t2n\"Hold\"l10h90d1200s50r1c1w255"));
  EXPECT_EQ(tab(3).Count, 4);
  EXPECT_TRUE(tab(4).Entries[0].isEmpty());                 // the diagnostic line stays a comment
  EXPECT_EQ(tab(5).Entries[0], QStringLiteral("F000k1c0")); // hidden tabs keep their lines
  EXPECT_TRUE(st.RepairLog.isEmpty());
  EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST_F(EditorFileTest, SaveWritesTheEditorsOrderOfLines) {
  openRecorder();
  editorState().DataChanged = true;
  const QString out = scratch.path() + QStringLiteral("/saved.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(out));
  ASSERT_TRUE(SaveDataFile());
  EXPECT_FALSE(editorState().DataChanged);
  EXPECT_EQ(
      readFile(out),
      crlfLines({";Zerl Editor v3.1.27", "[Description]=Oven 4 logger",
                 "[Comment]=Fixture data for the editor tests",
                 "[Comment]=", "I000a\"DL-40\"b2.10c4v\"1.3\"s1234", ";Zerl Editor v3.1.27",
                 ";D000h1234v24.5", "S000u0a-10b90g1i1m5k7o\"Lab 2\"p1q50", "F000k1c0",
                 "T001t0n\"Warm up\"l-20h120d600s25r5c1w3", "T002t1n\"Ramp\"l0h100d3600s80r20c2w0",
                 "T003t2n\"Hold\"l10h90d1200s50r1c1w255", "C001n\"Inlet\"y0f50q0j1",
                 "C002n\"Outlet\"y1f3q1j2z7"}));
  const DialogCall &d = dialogs.calls.last();
  EXPECT_EQ(d.text, QStringLiteral("Save Data File"));
  EXPECT_EQ(d.request.fileName, editorFixture("recorder.tav"));
  EXPECT_EQ(d.request.filter, QStringLiteral("Data files (*.tav;*.txt) |*.tav;*.txt"));
  EXPECT_EQ(
      GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Data Path")),
      scratch.path());
}

TEST_F(EditorFileTest, ReadingRulesForOddLines) {
  // Unquoted name, a raised entry count, an unknown head, sixteen comment lines.
  QStringList lines{"I000aDL-40b2.10", "C007n\"Spare\"y0f1q0j1", "X001a1", "C0x9n\"Bad\""};
  for (int i = 1; i <= 16; ++i)
    lines << QStringLiteral(";note %1").arg(i);
  appState().PendingDataFile = writeFile(QStringLiteral("odd.tav"), crlfLines(lines));
  OpenDataFile();
  const EditorState &st = editorState();
  EXPECT_EQ(st.InstrumentLine, QStringLiteral("I000a\"DL-40\"b2.10"));
  EXPECT_EQ(tab(3).Count, 7);
  EXPECT_EQ(tab(3).Entries[7], QStringLiteral("C007n\"Spare\"y0f1q0j1"));
  EXPECT_EQ(st.RepairLog, QStringLiteral("Unsupported data in file:X001\r\n"
                                         "Unsupported data in file:C0x9\r\n"));
  EXPECT_EQ(st.CommentLines[15], QStringLiteral(";note 15"));

  const QString out = scratch.path() + QStringLiteral("/odd-saved.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(out));
  ASSERT_TRUE(SaveDataFile());
  const QStringList saved = QString::fromLatin1(readFile(out)).split(QStringLiteral("\r\n"));
  // The name is quoted and the template's tags that the line lacks are added, A..Z then a..z.
  EXPECT_EQ(saved[3], QStringLiteral("I000a\"DL-40\"b2.10c4s0v\"1.3\""));
  EXPECT_EQ(saved[4], QStringLiteral(";note 1"));
  EXPECT_EQ(saved[13], QStringLiteral(";note 10"));
  EXPECT_EQ(saved[14], QStringLiteral("C007n\"Spare\"y0f1q0j1"));
}

TEST_F(EditorFileTest, FileWithoutInstrumentLineIsRefused) {
  appState().PendingDataFile = writeFile(
      QStringLiteral("none.tav"), crlfLines({"[Description]=Loose", "S000u0", "[Comment]=c"}));
  OpenDataFile();
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Incompatible data file.")});
  EXPECT_EQ(editorState().Description, QStringLiteral("Loose"));
  EXPECT_TRUE(editorState().TemplateInvalid);
  EXPECT_TRUE(programRuns.isEmpty());

  dialogs.calls.clear();
  EXPECT_FALSE(SaveDataFile());
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("No data to save")});
}

TEST_F(EditorFileTest, ConfigurationModeTakesDiagnosticCommentsAsData) {
  appState().ConfigMode = true;
  openRecorder();
  EXPECT_EQ(programRuns[0].last(), QStringLiteral("vswitch=TVK_CFG"));
  EXPECT_EQ(tab(4).Entries[0], QStringLiteral("D000h1234v24.5"));
  EXPECT_TRUE(tab(4).IsDiagnostic);
  EXPECT_FALSE(BuildEditorFile().contains("\r\nD000"));
  EXPECT_TRUE(BuildEditorFile().contains("\r\n;D000h1234v24.5\r\n"));
}

TEST_F(EditorFileTest, TemplateProgramFailures) {
  programStarts = false;
  appState().PendingDataFile = editorFixture("recorder.tav");
  OpenDataFile();
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Could not launch the patternist")});
  EXPECT_EQ(editorState().InstrumentLine, QStringLiteral("I000a\"DL-40\"b2.10c4v\"1.3\"s1234"));

  // No template chosen, with and without a reason.
  programStarts = true;
  templatePath.clear();
  templateError = QStringLiteral("No template for DL-40");
  dialogs.calls.clear();
  appState().PendingDataFile = editorFixture("recorder.tav");
  OpenDataFile();
  EXPECT_EQ(dialogs.messages(),
            QStringList{QStringLiteral("Template creation error\r\nNo template for DL-40")});
  EXPECT_EQ(programRuns.last().last(), QStringLiteral("/v")); // asked once more
  templateError.clear();
  dialogs.calls.clear();
  NewDataFile();
  EXPECT_TRUE(dialogs.calls.isEmpty());
  EXPECT_TRUE(editorState().TemplateInvalid);
}

TEST_F(EditorFileTest, NewFillsEveryEnabledTabWithDefaults) {
  openRecorder();
  editorState().DataChanged = false;
  NewDataFile();
  const EditorState &st = editorState();
  EXPECT_TRUE(programRuns.last().isEmpty());
  EXPECT_EQ(st.InstrumentLine, QStringLiteral("I000a\"DL-40\"b2.10c4v\"1.3\"s0"));
  EXPECT_EQ(tab(1).Entries[0], QStringLiteral("S000u0a-10b90g0i1m0k8o\"Unnamed\"p1q50"));
  EXPECT_EQ(tab(2).Entries[1], QStringLiteral("T001t0n\"Step 1\"l-20h120d600s25r1c1w0"));
  EXPECT_TRUE(tab(2).Entries[2].isEmpty());
  EXPECT_TRUE(tab(5).Entries[0].isEmpty()); // hidden tab: no defaults
  EXPECT_TRUE(st.DataChanged);
  EXPECT_EQ(st.InfoLine, QStringLiteral("DL-40 temperature logger"));
  EXPECT_EQ(st.Caption, QStringLiteral("Zerl Utility Editor v3.1.27"));
  // The save dialog still proposes the file opened before.
  dialogs.fileAnswers.push_back(FileDialogResult{});
  EXPECT_FALSE(SaveDataFile());
  EXPECT_EQ(dialogs.calls.last().request.fileName, editorFixture("recorder.tav"));
}

TEST_F(EditorFileTest, SaveQuestionAndItsAnswers) {
  openRecorder();
  EXPECT_FALSE(AskSaveChanges(0).has_value()); // nothing changed: no question
  editorState().DataChanged = true;
  dialogs.messageAnswers = {MsgResult::Cancel};
  EXPECT_EQ(AskSaveChanges(0), MsgResult::Cancel);
  EXPECT_EQ(dialogs.calls.last().buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(dialogs.calls.last().text, QStringLiteral("Do you want to save your changes first?"));
  dialogs.messageAnswers = {MsgResult::No};
  AskSaveChanges(2);
  EXPECT_EQ(dialogs.calls.last().buttons, MsgButtons::YesNo);

  // Yes with a cancelled save dialog: nothing written, and the New that asked goes ahead.
  dialogs.calls.clear();
  dialogs.messageAnswers = {MsgResult::Yes};
  dialogs.fileAnswers.push_back(FileDialogResult{});
  NewDataFile();
  EXPECT_EQ(dialogs.count(DialogCall::Save), 1);
  EXPECT_EQ(tab(1).Entries[0], QStringLiteral("S000u0a-10b90g0i1m0k8o\"Unnamed\"p1q50"));
}

TEST_F(EditorFileTest, FailedWriteKeepsTheOldFileAndTheChangedMark) {
  openRecorder();
  editorState().DataChanged = true;
  // The longest name a folder takes: the file is there, but its temporary twin beside it, one
  // suffix longer, cannot be made, so the save fails with the kept file as its target.
  const QString kept = writeFile(QString(255, QLatin1Char('k')), "old contents\r\n");
  ASSERT_EQ(readFile(kept), QByteArray("old contents\r\n"));
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(kept));
  EXPECT_FALSE(SaveDataFile());
  EXPECT_TRUE(editorState().DataChanged);
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Could not save ") + kept));
  EXPECT_EQ(readFile(kept), QByteArray("old contents\r\n"));

  // A folder that does not exist fails the same way.
  dialogs.calls.clear();
  const QString missing = scratch.path() + QStringLiteral("/no/such/folder/x.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(missing));
  EXPECT_FALSE(SaveDataFile());
  EXPECT_TRUE(editorState().DataChanged);
  EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Could not save ") + missing));

  // The same file written where the write can succeed replaces the old contents whole.
  const QString target = writeFile(QStringLiteral("kept.tav"), "old contents\r\n");
  QString error;
  ASSERT_TRUE(WriteDataFile(target, &error));
  EXPECT_TRUE(readFile(target).startsWith(";Zerl Editor v"));
}

TEST(EditorFileRules, LanguageCaptionAndDrop) {
  const struct {
    const char *setting, *tag;
  } languages[] = {{"1", "L_E"}, {"3", "L_G"}, {"7", "L_C"}, {"0", ""},
                   {"8", ""},    {"-1", ""},   {"x", ""}};
  for (const auto &c : languages)
    EXPECT_EQ(LanguageTagFor(QString::fromLatin1(c.setting)), QString::fromLatin1(c.tag))
        << c.setting;
  EXPECT_EQ(EditorCaption(QStringLiteral("/data/run 4/oven.tav")),
            QStringLiteral("Zerl Utility Editor v3.1.27 : oven.tav"));
  EXPECT_EQ(EditorCaption(QString()), QStringLiteral("Zerl Utility Editor v3.1.27"));
  EXPECT_TRUE(AcceptsDroppedFiles({QStringLiteral("/d/A.TAV")}));
  EXPECT_FALSE(AcceptsDroppedFiles({QStringLiteral("/d/a.txt")}));
  EXPECT_FALSE(AcceptsDroppedFiles({QStringLiteral("/d/a.tav"), QStringLiteral("/d/b.tav")}));
  EXPECT_FALSE(AcceptsDroppedFiles({QStringLiteral("/d/a.tavc")}));
}
