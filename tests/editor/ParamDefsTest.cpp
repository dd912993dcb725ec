#include "EditorFixture.h"

using namespace zerl;
using namespace zerl::test;

namespace {

struct Expect {
  const char *tag;
  quint16 type;
  float min, max;
};

void expectLimits(const std::vector<Expect> &rows) {
  const EditorState &st = editorState();
  ASSERT_EQ(st.ParamCount, int(rows.size()));
  for (size_t k = 0; k < rows.size(); ++k) {
    const ParamDef &p = st.ParamDefs[k];
    SCOPED_TRACE(rows[k].tag);
    EXPECT_EQ(p.ParamTag, rows[k].tag);
    EXPECT_EQ(p.ParamType, rows[k].type);
    if (rows[k].type == TypeNoData) continue;
    EXPECT_FLOAT_EQ(p.ParamMin, rows[k].min);
    EXPECT_FLOAT_EQ(p.ParamMax, rows[k].max);
  }
}

} // namespace

TEST_F(EditorTest, LimitsByType) {
  openFixture();
  tab(4).Entries[0] = "D000h1234v24.5p1s250";

  showEntry(1, 0);
  expectLimits({{"u", TypeSelect, 0, 2},
                {"a", TypeScale, -50, 150},
                {"b", TypeScale, -50, 150},
                {"x", TypeNoData, 0, 0},
                {"g", TypeSelect, 0, 1},
                {"i", TypeList, 0, 3},
                {"m", TypeBin4, 0, 15},
                {"k", TypeEnter, 0, 15},
                {"o", TypeText, 0, 16},
                {"p", TypeEnter, 0, 10},
                {"q", TypeEnter, 0, 100}});
  EXPECT_EQ(param(1).ParamUnits, "C");
  EXPECT_FALSE(param(1).IsDecimalScale);
  EXPECT_FLOAT_EQ(param(0).ParamValue.Number, 0);
  EXPECT_EQ(param(8).ParamValue.Text, "\"Lab 2\"");
  EXPECT_FALSE(editorState().EntryEmpty);

  // Test Data entry 1: LargeItems is on (Setup g = 1), so the listed Enter limits are x10;
  // the Lookup takes row Soak (Setup p and q).
  showEntry(2, 1);
  expectLimits({{"t", TypeSelect, 0, 2},
                {"n", TypeText, 0, 12},
                {"l", TypeEnter, -500, 1500},
                {"h", TypeEnter, -500, 1500},
                {"d", TypeSTime, 10, 86400},
                {"s", TypeScale, -50, 150},
                {"r", TypeEnter, 1, 50},
                {"c", TypeIdList, 1, 4},
                {"w", TypeBin8, 0, 255}});
  EXPECT_EQ(param(7).LinkedTab, 3);
  EXPECT_EQ(param(7).IdTag, "n");

  // Entry 2 is a Ramp: row Ramp reads Service v and h.
  showEntry(2, 2);
  EXPECT_FLOAT_EQ(param(6).ParamMin, 24.5f);
  EXPECT_FLOAT_EQ(param(6).ParamMax, 1234);

  // Large items off: the limits stay as written.
  tab(1).Entries[0].replace("g1", "g0");
  showEntry(2, 1);
  EXPECT_FLOAT_EQ(param(2).ParamMin, -50);
  EXPECT_FLOAT_EQ(param(3).ParamMax, 150);

  showEntry(3, 1);
  expectLimits({{"n", TypeText, 0, 10},
                {"y", TypeSelect, 0, 1},
                {"f", TypeScale, 0, 100},
                {"q", TypeSelect, 0, 2},
                {"j", TypeIdList, 0, 6}}); // a linked Enter keeps its limits
  EXPECT_EQ(param(2).ParamUnits, "l/min");
  EXPECT_EQ(param(4).LinkedTab, 2);
  EXPECT_EQ(param(4).IdTag, "n");
  showEntry(3, 2); // flow units m3/h
  EXPECT_FLOAT_EQ(param(2).ParamMax, 6);

  showEntry(4, 0); // decimal scale: one decimal
  EXPECT_EQ(param(3).ParamUnits, "1");
  EXPECT_TRUE(param(3).IsDecimalScale);
  EXPECT_FLOAT_EQ(param(3).ParamMax, 500);

  // A selector value at or past the number of scale entries uses the first entry.
  tab(4).Entries[0] = "D000h1v1p2s5";
  showEntry(4, 0);
  EXPECT_EQ(param(3).ParamUnits, "0");
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join("|").toStdString();
}

TEST_F(EditorTest, TestTypeSkipsRelabelsAndConditionsDisable) {
  openFixture();
  auto disabled = [&] {
    QString tags;
    for (int k = 0; k < editorState().ParamCount; ++k)
      if (param(k).IsDisabled) tags += param(k).ParamTag;
    return tags;
  };
  showEntry(2, 1); // Soak, large items on: [Skip2] disables the ramp rate
  EXPECT_EQ(disabled(), "r");
  EXPECT_EQ(param(5).ParamLabel, "Set point");
  showEntry(2, 2); // Ramp: relabelled set point
  EXPECT_EQ(disabled(), "");
  EXPECT_EQ(param(5).ParamLabel, "Ramp target");
  showEntry(2, 3); // Hold: [Skip] 2=ld
  EXPECT_EQ(disabled(), "ld");
  showEntry(2, 5); // empty: every parameter of Test Data is disabled
  EXPECT_TRUE(editorState().EntryEmpty);
  EXPECT_EQ(disabled(), "tnlhdsrcw");
  for (int k = 0; k < 9; ++k)
    EXPECT_FLOAT_EQ(param(k).ParamValue.numeric(), 0);

  showEntry(1, 0);
  EXPECT_EQ(disabled(), "");
  tab(1).Entries[0].replace("u0", "u2");
  showEntry(1, 0);
  EXPECT_EQ(disabled(), "b");

  showEntry(3, 1);
  EXPECT_EQ(disabled(), "");
  editorState().InstrumentLine = "I000a\"DL-40\"b2.10c5";
  showEntry(3, 1);
  EXPECT_EQ(disabled(), "f");
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join("|").toStdString();
}

TEST_F(EditorTest, UnknownAndMissingTagsAreReported) {
  openFixture();
  EditorState &st = editorState();
  st.DataChanged = false;
  tab(3).Entries[1] = "C001n\"Inlet\"y0f50q0j1Q12.5z3";
  showEntry(3, 1);
  ASSERT_EQ(dialogs.calls.size(), 1); // z is optional for Channels
  EXPECT_EQ(dialogs.calls[0].text,
            "Note: Channels menu parameter Q with value 12.5 is in the data file but "
            "is unused by this template and will be discarded.");
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Exclamation);
  EXPECT_TRUE(st.DataChanged);

  dialogs.calls.clear();
  st.DataChanged = false;
  tab(2).Entries[1] = "T001t0n\"Warm up\"l-20d600s25r5c1";
  dialogs.messageAnswers = {MsgResult::No};
  showEntry(2, 1);
  ASSERT_EQ(dialogs.calls.size(), 1); // No silences the rest
  EXPECT_EQ(dialogs.calls[0].text,
            "Test Data note:\r\n\r\n\"High limit\" parameter 'h' was not found in the data "
            "file - a default value has been set.\r\n\r\nShow all errors?");
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::YesNo);
  EXPECT_FALSE(st.ShowAllErrors);
  EXPECT_TRUE(st.DataChanged);
  EXPECT_TRUE(param(3).IsMissing);
  EXPECT_FLOAT_EQ(param(3).ParamValue.Number, 120); // the default
  EXPECT_TRUE(param(8).IsMissing);
  EXPECT_FALSE(param(2).IsMissing);
}

TEST_F(EditorTest, CheckRepairLogsAndFixes) {
  openFixture();
  EditorState &st = editorState();
  st.CheckRepairMode = true;
  st.DataChanged = false;
  tab(2).Entries[2] = "T002t5n\"A very long name\"l-900h100d5s80r20c2Z7";
  showEntry(2, 2);
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join("|").toStdString();
  EXPECT_EQ(st.RepairLog, " 002: Tag Z with value 7 Discarded\r\n"
                          " 002: Test type: 5 -> 0\r\n"
                          " 002: Name: \"A very long name\" -> \"A very long \"\r\n"
                          " 002: Low limit: -900 -> -500\r\n"
                          " 002: Duration: 5 -> 10\r\n"
                          " 002: Event flags: No Data -> 0\r\n");
  EXPECT_TRUE(st.DataChanged);
  storeData("Test Data");
  EXPECT_EQ(tab(2).Entries[2], "T002t0n\"A very long \"l-500h100d10s80r20c2w0");

  // A single-entry tab's lines carry no entry number; a quoted number is above its maximum.
  st.RepairLog.clear();
  tab(1).Entries[0] = "S000u\"1\"a-10b90g1i1m5k99o\"Lab 2\"p1q50";
  showEntry(1, 0);
  EXPECT_EQ(st.RepairLog, " Temperature units: \"1\" -> 0\r\n Contrast: 99 -> 15\r\n");

  // A clean entry logs nothing.
  st.RepairLog.clear();
  showEntry(3, 1);
  EXPECT_EQ(st.RepairLog, "");
}

// A text length limit far outside any length (a template's typing slip) shortens the text to
// nothing rather than taking the limit as a length it cannot be; a fractional one counts whole
// characters only.
TEST_F(EditorTest, CheckRepairOfATextWithAnImpossibleLimit) {
  ASSERT_TRUE(loadLines({"[General]", "[Zerl]", "[Tabs]", "Header=H000,Yes,H,,0",
                         "Setup=S000,Yes,Setup,,0", "[Header]", "[Setup]",
                         "o=Owner,Text,-6999999999999999", "p=Place,Text,7e15",
                         "c=Code,Text,3.7"}));
  EditorState &st = editorState();
  st.CheckRepairMode = true;
  tab(1).Entries[0] = "S000o\"Lab 2\"p\"Bench\"c\"ABCD\"";
  showEntry(1, 0);
  EXPECT_EQ(st.RepairLog, " Owner: \"Lab 2\" -> \"\"\r\n Code: \"ABCD\" -> \"ABC\"\r\n");
}

TEST_F(EditorTest, DefaultDataNumbersTheIdText) {
  openFixture();
  EditorState &st = editorState();
  st.DataChanged = false;
  tab(2).Current = 5;
  SetDefaultData(2);
  EXPECT_EQ(tab(2).Entries[5], "T005t0n\"Step 5\"l-20h120d600s25r1c1w0");
  EXPECT_TRUE(st.DataChanged);
  tab(3).Current = 3;
  SetDefaultData(3);
  EXPECT_EQ(tab(3).Entries[3], "C003n\"Input 3\"y0f10q0j1");
  SetDefaultData(1); // no ID text; the heading and keys without a default add nothing
  EXPECT_EQ(tab(1).Entries[0], "S000u0a-10b90g0i1m0k8o\"Unnamed\"p1q50");

  // An ID default that is not a quoted text is written as it stands.
  ASSERT_TRUE(
      loadLines({"[General]", "[Zerl]", "[Tabs]", "Header=H000,Yes,H,,0", "Log=L,Yes,Log,,9",
                 "[Header]", "[Log]", "n=Name,Text,8", "v=Value,Enter,0,9", "[ID text]", "Log=n",
                 "[Default Log]", "n=Sensor", "v=\"", "[Other]"}));
  tab(1).Current = 7;
  SetDefaultData(1);
  EXPECT_EQ(tab(1).Entries[7], "L007nSensorv\"");
}

TEST(FitText, ShortensAsTheTemplateAsks) {
  struct Case {
    const char *in;
    int max;
    const char *out;
  } cases[] = {
      {"\"Hello\"", 10, "\"Hello\""},
      {"Say \"hi\"", 20, "\"Say 'hi'\""},               // inner quotes become apostrophes
      {"\"Mod. A. Type 1\"", 12, "\"Mod.A.Type 1\""},   // ". " closes up first
      {"\"Sensor number 12\"", 12, "\"or number 12\""}, // ends in a digit: keeps the end
      {"\"Temperature probe\"", 12, "\"Temperature \""},
      {"\"\"", 5, "\"\""},
      {"\"abc\"", -1, "\"\""},
  };
  for (const Case &c : cases) {
    QString value = QString::fromLatin1(c.in);
    EXPECT_EQ(FitTextToLength(value, c.max), c.out) << c.in;
    EXPECT_EQ(value, c.out) << c.in;
  }
}
