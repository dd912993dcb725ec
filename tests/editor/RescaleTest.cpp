#include "EditorFixture.h"

using namespace zerl;
using namespace zerl::test;

namespace {

// Records what the model asks of the window.
class RecordingView : public IEditorView {
public:
  void rescaleProgressShown(int minimum, int maximum, int value) override {
    shown.push_back({minimum, maximum, value});
  }
  void rescaleProgressStep(int value) override { lastStep = value; }
  void timePickerSet(int h, int m, int s) override { picker = {h, m, s}; }
  std::vector<std::array<int, 3>> shown;
  int lastStep = 0;
  std::array<int, 3> picker{-1, -1, -1};
};

// One selector on a single-entry tab, a log of many entries that follows it, and a probe tab
// with a selector of its own per entry.
const QStringList kRangeTemplate = {"[General]",
                                    "zrVersion=1.0",
                                    "[Zerl]",
                                    "[Tabs]",
                                    "Header=H000,Yes,Header,,0",
                                    "Setup=S000,Yes,Setup,,0",
                                    "Log=L,Yes,Log,,60",
                                    "Probe=P,Yes,Probe,,3",
                                    "[Header]",
                                    "[Setup]",
                                    "u=Units,Select,A,B,C,D,E,F,G",
                                    "a=Level,Scale,Setup,u,Range",
                                    "[Log]",
                                    "v=Value,Scale,Setup,u,Range",
                                    "n=Note,Text,10",
                                    "[Probe]",
                                    "r=Range,Select,X,Y",
                                    "v=Reading,Scale,Probe,r,Range",
                                    "[Range]",
                                    "A=0,100",
                                    "B=0,1000",
                                    "C=4,20",
                                    "D=-10,10",
                                    "E=-100,100",
                                    "F=5,5",
                                    "G=0,50,noScale"};

} // namespace

class RescaleTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    editorState().View = &view;
    ASSERT_TRUE(loadLines(kRangeTemplate));
  }
  void TearDown() override {
    editorState().View = nullptr;
    EditorTest::TearDown();
  }
  // Setup on scale `from` holding `level`, every log entry holding `value`; then the selector
  // moves to `to` on the Setup page.
  void moveSetup(int from, int to, const QString &level) {
    tab(1).Entries[0] = QStringLiteral("S000u%1a%2").arg(from).arg(level);
    RefreshAllScales();
    editorState().ShownTab = 1;
    LoadParamDefs("Setup");
    param(0).ParamValue = DataValue::number(float(to));
    storeData("Setup");
    RescaleValues();
  }
  QString setupLevel() { return EntryTagValue(tab(1).Entries[0], "a"); }

  RecordingView view;
};

TEST_F(RescaleTest, ConvertsBetweenScaleEntries) {
  struct Case {
    int from, to;
    const char *value, *result;
  } cases[] = {
      {0, 1, "50", "500"},   // 0,100 to 0,1000
      {2, 0, "12", "50"},    // 4,20: its minimum is the offset
      {3, 4, "5", "50"},     // a negative entry keeps an offset of 0
      {0, 1, "150", "1000"}, // clamped to the new maximum
      {1, 0, "-20", "0"},    // clamped to the new minimum
      {0, 6, "150", "100"},  // noScale: the value stays, within the old entry's limits
      {0, 6, "42.5", "42.5"}, {5, 0, "7", "7"}, // 5,5 spans nothing: the value is left alone
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 -> %2, %3").arg(c.from).arg(c.to).arg(c.value).toStdString());
    moveSetup(c.from, c.to, c.value);
    EXPECT_EQ(setupLevel(), c.result);
    EXPECT_EQ(editorState().ScaleLinks[0].AppliedScale, c.to);
  }
}

TEST_F(RescaleTest, SingleEntrySelectorConvertsEveryEntryOfEveryUser) {
  EditorState &st = editorState();
  for (int j = 1; j <= 60; ++j)
    tab(2).Entries[j] = QStringLiteral("L%1v50n\"x\"").arg(j, 3, 10, QLatin1Char('0'));
  tab(2).Entries[30].clear();
  tab(3).Entries[1] = "P001r0v50";
  tab(3).Entries[2] = "P002r1v600";
  tab(3).Current = 2;
  st.DataChanged = false;
  moveSetup(0, 1, "50");

  EXPECT_EQ(setupLevel(), "500");
  for (int j = 1; j <= 60; ++j)
    if (j != 30) {
      EXPECT_EQ(tab(2).Entries[j], QStringLiteral("L%1v500n\"x\"").arg(j, 3, 10, QLatin1Char('0')))
          << j;
    }
  EXPECT_TRUE(tab(2).Entries[30].isEmpty());
  // The probe entries follow their own selectors and are not touched.
  EXPECT_EQ(tab(3).Entries[1], "P001r0v50");
  EXPECT_EQ(tab(3).Entries[2], "P002r1v600");
  EXPECT_TRUE(st.DataChanged);
  // 60 entries show the bar once, over entries 1 to 60.
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0], (std::array<int, 3>{1, 61, 1}));
  EXPECT_EQ(view.lastStep, 61);

  // Running it again, or moving back to the scale in force, converts nothing.
  st.DataChanged = false;
  RescaleValues();
  EXPECT_EQ(tab(2).Entries[1], "L001v500n\"x\"");
  EXPECT_FALSE(st.DataChanged);

  // 40 entries: no bar.
  view.shown.clear();
  tab(2).Count = 40;
  moveSetup(1, 0, "500");
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(tab(2).Entries[40], "L040v50n\"x\"");
  EXPECT_EQ(tab(2).Entries[41], "L041v500n\"x\""); // beyond the entry count
}

TEST_F(RescaleTest, MultiEntrySelectorConvertsTheCurrentEntryOnly) {
  EditorState &st = editorState();
  tab(3).Entries[1] = "P001r0v50";
  tab(3).Entries[2] = "P002r0v60";
  tab(3).Entries[3] = "P003r1v600";
  st.ShownTab = 3;
  tab(3).Current = 1;
  LoadParamDefs("Probe");
  EXPECT_EQ(st.ScaleLinks[1].AppliedScale, 0);
  param(0).ParamValue = DataValue::number(1);
  storeData("Probe");
  RescaleValues();
  EXPECT_EQ(tab(3).Entries[1], "P001r1v500");
  EXPECT_EQ(tab(3).Entries[2], "P002r0v60");
  EXPECT_EQ(tab(3).Entries[3], "P003r1v600");
  EXPECT_EQ(param(1).ParamValue.lineText(), "500"); // the page holds the converted text
  EXPECT_EQ(st.ScaleLinks[1].AppliedScale, 1);
}

TEST_F(EditorTest, FixtureUnitsChangeConvertsTemperatures) {
  openFixture();
  EditorState &st = editorState();
  st.ShownTab = 1;
  LoadParamDefs("Setup");
  param(0).ParamValue = DataValue::number(1); // Celsius to Fahrenheit
  storeData("Setup");
  RescaleValues();
  EXPECT_EQ(tab(1).Entries[0], "S000u1a14b194g1i1m5k7o\"Lab 2\"p1q50");
  EXPECT_EQ(EntryTagValue(tab(2).Entries[1], "s"), "77");
  EXPECT_EQ(EntryTagValue(tab(2).Entries[2], "s"), "176");
  EXPECT_EQ(EntryTagValue(tab(2).Entries[3], "s"), "122");
  EXPECT_EQ(tab(3).Entries[1], "C001n\"Inlet\"y0f50q0j1"); // another scale: untouched
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join("|").toStdString();
}

TEST(TimeValues, SecondsToTimeAndThePicker) {
  resetEditorState();
  struct Case {
    qint32 seconds;
    const char *text;
  } cases[] = {{3725, "01:02:05"},
               {360000, "100:00:00"},
               {0, "00:00:00"},
               {59, "00:00:59"},
               {86399, "23:59:59"}};
  for (const Case &c : cases)
    EXPECT_EQ(SecondsToTime(c.seconds, false), c.text) << c.seconds;
  EXPECT_EQ(TimeToSeconds(), 0); // the text form leaves the picker alone

  SecondsToTime(3725, true);
  EXPECT_EQ(TimeToSeconds(), 3725);
  // The picker holds one day: a longer time shows as its last second.
  EXPECT_EQ(SecondsToTime(360000, true), "100:00:00");
  EXPECT_EQ(editorState().PickerHours, 23);
  EXPECT_EQ(TimeToSeconds(), 86399);
  resetEditorState();
}
