#include "EditorFixture.h"
#include "platform/Numbers.h"

using namespace zerl;
using namespace zerl::test;

namespace {

// A usable template: header, one single-entry tab "Setup" and whatever `extra` adds.
QStringList smallTemplate(const QStringList &tabs, const QStringList &extra) {
  QStringList lines = {"[General]",          "zrVersion=1.0", "[Zerl]",
                       "Version=I000a\"X\"", "[Tabs]",        "Header=H000,Yes,Header,,0"};
  lines << tabs << "[Header]" << extra;
  return lines;
}

} // namespace

TEST(TabStrip, RowLayoutByVisibleTabs) {
  struct Case {
    int tabs;
    TabStripLayout layout;
  } cases[] = {
      {6, {6, 7580, 900, 660, 1520, 600}},   {7, {4, 7700, 840, 760, 1680, 530}},
      {8, {4, 7700, 840, 760, 1680, 530}},   {10, {6, 7700, 840, 760, 1680, 530}},
      {12, {6, 7700, 840, 760, 1680, 530}},  {13, {5, 7820, 780, 1000, 1850, 480}},
      {15, {6, 7820, 780, 1000, 1850, 480}}, {18, {6, 7820, 780, 1000, 1850, 480}},
      {21, {8, 7820, 780, 1000, 1850, 480}}, {24, {8, 7820, 780, 1000, 1850, 480}},
  };
  for (const Case &c : cases) {
    const TabStripLayout got = TabStripLayoutFor(c.tabs);
    EXPECT_EQ(got.TabsPerRow, c.layout.TabsPerRow) << c.tabs << " tabs";
    EXPECT_EQ(got, c.layout) << c.tabs << " tabs";
  }
}

TEST(TemplateVersion, ComparedAsDecimalNumbers) {
  struct Case {
    const char *required, *program;
    bool accepted;
  } cases[] = {
      {"5.10", "5.6", true}, // 5.10 is 5.1
      {"5.7", "5.6", false}, {"5.6", "5.6", true}, {"0.0", "3.1", true},
      {"3.2", "3.1", false}, {"", "3.1", true},    {"x", "3.1", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TemplateVersionAccepted(c.required, c.program), c.accepted)
        << c.required << " vs " << c.program;
}

TEST_F(EditorTest, FixtureBuildsTabsCountsAndFlags) {
  ASSERT_TRUE(LoadTemplate(editorFixture("recorder.ini")));
  EditorState &st = editorState();
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join("|").toStdString();
  EXPECT_FALSE(st.TemplateInvalid);
  ASSERT_EQ(st.TabCount, 6);

  struct Row {
    const char *section, *menu;
    int count, current;
    bool visible, diagnostic;
  } rows[] = {
      {"Header", "H000", 0, 0, true, false},   {"Setup", "S000", 0, 0, true, false},
      {"Test Data", "T", 6, 1, true, false}, // entry count from MaxTest
      {"Channels", "C", 4, 1, true, false},    {"Service", "D000", 0, 0, true, true},
      {"Factory", "F000", 0, 0, false, false},
  };
  for (int m = 0; m < 6; ++m) {
    SCOPED_TRACE(rows[m].section);
    EXPECT_EQ(tab(m).Section, rows[m].section);
    EXPECT_EQ(tab(m).MenuCode, rows[m].menu);
    EXPECT_EQ(tab(m).Count, rows[m].count);
    EXPECT_EQ(tab(m).Current, rows[m].current);
    EXPECT_EQ(tab(m).IsDiagnostic, rows[m].diagnostic);
    EXPECT_EQ(st.Tabs[m].Visible, rows[m].visible);
    EXPECT_EQ(st.Tabs[m].Enabled, rows[m].visible);
  }
  EXPECT_EQ(st.Tabs[1].Caption, "Setup && Units"); // the strip shows one ampersand
  EXPECT_FALSE(st.Tabs[6].Visible);
  EXPECT_EQ(st.VisibleTabCount, 5);
  EXPECT_EQ(st.StripLayout.TabsPerRow, 5);

  // Setup and Test Data share one link; Channels has its own; the hidden Factory tab none.
  const ScaleLink &units = st.ScaleLinks[0];
  EXPECT_EQ(units.SelectorSection, "Setup");
  EXPECT_EQ(units.SelectorTag, "u");
  EXPECT_EQ(units.ScaleSection, "Temperature");
  EXPECT_EQ(units.SelectorTab, 1);
  EXPECT_TRUE(units.UsedByTab[1]);
  EXPECT_TRUE(units.UsedByTab[2]);
  EXPECT_FALSE(units.UsedByTab[3]);
  const ScaleLink &flow = st.ScaleLinks[1];
  EXPECT_EQ(flow.ScaleSection, "Flow");
  EXPECT_EQ(flow.SelectorTab, 3);
  EXPECT_TRUE(flow.UsedByTab[3]);
  EXPECT_EQ(st.ScaleLinks[2].ScaleSection, "Span"); // the diagnostic tab is shown, so it links
  EXPECT_TRUE(st.ScaleLinks[2].UsedByTab[4]);
  EXPECT_FALSE(st.ScaleLinks[3].inUse());
}

TEST_F(EditorTest, RefusedTemplatesSayWhyAndKeepThePreviousTabs) {
  const QStringList fiveSections = {"[General]", "[Zerl]", "[Tabs]", "[Header]"};
  QStringList manyTabs = {"[General]", "[Zerl]", "[Header]", "[Setup]", "[Tabs]"};
  for (int i = 0; i < 27; ++i)
    manyTabs << QStringLiteral("T%1=A,Yes,T,,0").arg(i);
  QStringList manyKeys = smallTemplate({"Setup=S000,Yes,Setup,,0"}, {"[Setup]"});
  for (int i = 0; i < 58; ++i)
    manyKeys << QStringLiteral("k%1=P,Enter,0,1").arg(i);
  struct Case {
    const char *name;
    QStringList lines;
    QString message;
    MsgIcon icon;
  } cases[] = {
      {"four sections", fiveSections, "Could not find valid INI File", MsgIcon::None},
      {"newer version",
       smallTemplate({}, {"[A]", "[B]"}).replaceInStrings("zrVersion=1.0", "zrVersion=9.5"),
       "The Zerl Utility must be updated to use this template or data.\rVersion 9.5 or newer is "
       "required.",
       MsgIcon::Critical},
      {"unknown type word",
       smallTemplate({"Setup=S000,Yes,Setup,,0"},
                     {"[Setup]", "a=Level,Enter,0,9", "b=Mode,Choice,X,Y"}),
       "Error in template file: unknown data type: \rMode,Choice,X,Y", MsgIcon::None},
      {"27 tabs", manyTabs, "Template error!\r\nToo many tabs: 27 (at most 26)", MsgIcon::Critical},
      {"1000 entries", smallTemplate({"Log=L,Yes,Log,,1000"}, {"[Log]", "a=A,Enter,0,1"}),
       "Template error!\r\nInvalid entry count: Log,1000", MsgIcon::Critical},
      {"58 keys", manyKeys,
       "Template error!\r\nToo many parameters in section Setup: 58 (at most 57)",
       MsgIcon::Critical},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    openFixture();
    EXPECT_FALSE(loadLines(c.lines));
    EXPECT_TRUE(editorState().TemplateInvalid);
    ASSERT_EQ(dialogs.calls.size(), 1) << dialogs.messages().join("|").toStdString();
    EXPECT_EQ(dialogs.calls[0].text, c.message);
    EXPECT_EQ(dialogs.calls[0].icon, c.icon);
    EXPECT_EQ(editorState().TabCount, 6);
    EXPECT_EQ(tab(2).Section, "Test Data");
    EXPECT_FALSE(LoadParamDefs("Setup")); // nothing is built on an unusable template
  }

  dialogs.calls.clear();
  EXPECT_FALSE(LoadTemplate(editorFixture("no-such-template.ini")));
  ASSERT_EQ(dialogs.calls.size(), 2); // the reader's own box, then ours
  EXPECT_EQ(dialogs.calls[1].text, "Could not find valid INI File");
  EXPECT_TRUE(editorState().TemplateInvalid);
}

TEST_F(EditorTest, FindTabIndexNeverReadsPastTheTable) {
  openFixture();
  EXPECT_EQ(FindTabIndex("Channels"), 3);
  EXPECT_EQ(FindTabIndex("channels"), 6); // exact case
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, "Template error!\r\nInvalid section name: channels");
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);

  // A template that fills all 26 slots: the "one past" index lies outside the records.
  QStringList lines = {"[General]", "[Zerl]", "[Header]", "[A]", "[Tabs]"};
  for (int i = 0; i < 26; ++i)
    lines << QStringLiteral("T%1=%2,Yes,T,,0").arg(i).arg(QChar('A' + i));
  ASSERT_TRUE(loadLines(lines));
  const qint16 past = FindTabIndex("Nowhere");
  EXPECT_EQ(past, 26);
  EXPECT_EQ(TabAt(past), nullptr);
  EXPECT_TRUE(CurrentEntryOf(past).isEmpty());
  EXPECT_TRUE(EvalCondition("Nowhere,a EQ 0,1")); // reads as an empty line: value 0
}

TEST_F(EditorTest, EntryCountsFallBackToGeneralKeys) {
  ASSERT_TRUE(loadLines(smallTemplate(
      {"Test Data=T,Yes,Tests,,0", "Sequence Data=Q000,Yes,Seq,,0", "Steps=P,Yes,Steps,,2.5"},
      {"[Test Data]", "[Sequence Data]", "[Steps]"})));
  EXPECT_EQ(tab(1).Count, 1); // no MaxTest: one entry
  EXPECT_EQ(tab(1).Current, 1);
  EXPECT_EQ(tab(2).Count, 0); // no MaxSeq: single entry
  EXPECT_EQ(tab(2).Current, 0);
  EXPECT_EQ(tab(3).Count, 2); // 2.5 rounds to even
}

TEST_F(EditorTest, ScaleLinkErrorsAndTheSixteenLinkLimit) {
  ASSERT_TRUE(loadLines(smallTemplate(
      {"Setup=S000,Yes,Setup,,0"}, {"[Setup]", "a=Level,Scale,Gone,u,Nope", "[Units]", "C=0,1"})));
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text,
            "Template error!\r\n\r\nInvalid scale section: Nope\r\nInvalid units section: Gone");
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::None);
  EXPECT_FALSE(editorState().ScaleLinks[0].inUse());
  EXPECT_FALSE(editorState().TemplateInvalid); // loading went on

  dialogs.calls.clear();
  QStringList setup = {"[Setup]"};
  for (int i = 0; i < 17; ++i)
    setup << QStringLiteral("%1=P,Scale,Setup,%1,Units").arg(QChar('a' + i));
  setup << "[Units]"
        << "C=0,1";
  ASSERT_TRUE(loadLines(smallTemplate({"Setup=S000,Yes,Setup,,0"}, setup)));
  EXPECT_TRUE(dialogs.calls.isEmpty());
  for (int i = 0; i < kScaleLinkCount; ++i)
    EXPECT_EQ(editorState().ScaleLinks[i].SelectorTag, QString(QChar('a' + i)));
}

TEST_F(EditorTest, AppliedScalesFollowTheData) {
  openFixture();
  EditorState &st = editorState();
  tab(1).Entries[0] = "S000u2a250b300";
  tab(3).Entries[1] = "C001q1f3";
  tab(3).Entries[2] = "C002q2f3";
  RefreshAllScales();
  EXPECT_EQ(st.ScaleLinks[0].AppliedScale, 2); // single-entry selector tab
  EXPECT_EQ(st.ScaleLinks[1].AppliedScale, 0); // multi-entry: left to the page loader

  st.ShownTab = 3;
  tab(3).Current = 2;
  RefreshTabScales();
  EXPECT_EQ(st.ScaleLinks[1].AppliedScale, 2);
  tab(3).Entries[2] = "C002q\"x\"";
  RefreshTabScales();
  EXPECT_EQ(st.ScaleLinks[1].AppliedScale, 2); // not a whole number: unchanged
  tab(3).Current = 4;
  RefreshTabScales();
  EXPECT_EQ(st.ScaleLinks[1].AppliedScale, 0); // empty entry
}

TEST_F(EditorTest, ConditionLists) {
  openFixture(); // Setup: u0 a-10 b90 g1 k7; instrument line c4
  tab(4).Entries[0] = "D000v0.1000000001";
  struct Case {
    const char *list;
    bool result;
  } cases[] = {
      {"Setup,u EQ 0 2,1", true},
      {"Setup,u EQ 1 2,1", false},
      {"Setup,u EQ 0,Setup,b GT 50,3", true},
      {"Setup,u EQ 0,Setup,b GT 95,3", false}, // mask 1
      {"Setup,u EQ 0,Setup,b GT 95,1,3", true},
      {"Setup,u:EQ:0,1", true},
      {"Setup,u EQ,1", false}, // two words: the whole list is false
      {"Setup,k NE 7,0", true},
      {"Setup,k LT 7.5,1", true},
      {"Setup,a GT -11,1", true},
      {"Setup,k eq 7,0", true}, // operators are upper case: false test
      {"Version,c GT 3,1", true},
      {"Version,c LT 3,1", false},
      {"Service,v EQ 0.1,1", true}, // single precision
      {"Setup,u EQ 0,,,1", true},   // empty items do not count
      {"Setup,u EQ 0,x", false},    // an accepted value that is no number matches nothing
      {"Setup,u EQ 0,1.5", false},
      {"0", true},
      {"1", false},
      {"", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(EvalCondition(c.list), c.result) << c.list;
  EXPECT_TRUE(dialogs.calls.isEmpty());

  QString fourteen, fifteen;
  for (int i = 0; i < 14; ++i)
    fourteen += "Setup,u EQ 0,";
  fifteen = fourteen + "Setup,u EQ 0,";
  EXPECT_TRUE(EvalCondition(fourteen + "16383"));
  EXPECT_FALSE(EvalCondition(fifteen + "32767")); // more tests than the mask holds
}

TEST(EntryTags, OnePassReadingAgreesWithTheTaggedValue) {
  const char *lines[] = {
      "T001t0n\"Warm up\"l-20h120",
      "S000a\"b inside c\"b5c",
      "C001n\"x\"n7q1.5e3",
      "D000h\"unclosed",
      "I000a\"DL-40\"b2.10c4",
      "X000",
      "T001#12$\"q\"%3&'(4)*5",
      "T0t5",
      "A001a1a2\"a\"a3",
  };
  const QString tags = "abcdehlnqtx#$%&'()*";
  for (const char *text : lines) {
    const QString line = QString::fromLatin1(text);
    const LineTags once(line);
    for (const QChar tag : tags) {
      SCOPED_TRACE(std::string(text) + " tag " + char(tag.unicode()));
      const QString expected = GetTaggedValue(line, tag, 5);
      EXPECT_EQ(EntryTagValue(line, QString(tag)), expected);
      EXPECT_EQ(once.value(QString(tag)), expected);
      QString replaced = line;
      if (ReplaceEntryTagValue(replaced, QString(tag), "99")) {
        EXPECT_EQ(EntryTagValue(replaced, QString(tag)), "99");
      } else {
        EXPECT_TRUE(expected.isEmpty());
      }
    }
  }
  EXPECT_EQ(EntryTagValue("T001ab1", "ab"), ""); // a tag is one character
}

namespace {
class StripView : public IEditorView {
public:
  void tabStripReset(int previousTab) override { resets.push_back(previousTab); }
  void templateLoaded() override {
    ++loads;
    invalidAtLoad = editorState().TemplateInvalid;
  }
  std::vector<int> resets;
  int loads = 0;
  bool invalidAtLoad = false;
};
} // namespace

TEST_F(EditorTest, LoadingResetsTheStripAndTellsTheWindow) {
  StripView view;
  editorState().View = &view;
  openFixture();
  EditorState &st = editorState();
  st.ShownTab = 3;
  st.PageOffset = 28;
  st.PageVisible = true;
  ASSERT_TRUE(LoadTemplate(editorFixture("recorder.ini")));
  EXPECT_EQ(view.resets.back(), 3); // the window stores and leaves the page it showed
  EXPECT_EQ(st.ShownTab, 0);
  EXPECT_EQ(st.PageOffset, 0);
  EXPECT_FALSE(st.PageVisible);
  EXPECT_EQ(view.loads, 2);
  EXPECT_FALSE(view.invalidAtLoad);
  EXPECT_FALSE(LoadTemplate(editorFixture("missing.ini")));
  EXPECT_TRUE(view.invalidAtLoad); // the description and comments boxes go disabled
  EXPECT_FALSE(st.Tabs[1].Enabled);
  editorState().View = nullptr;
}

TEST_F(EditorTest, UnknownTypeOnAPageMarksTheTemplateInvalidAndKeepsTheData) {
  // A hidden tab is not checked at load; should its page ever be built, the loader refuses.
  ASSERT_TRUE(loadLines({"[General]", "[Zerl]", "[Tabs]", "Header=H000,Yes,H,,0",
                         "Setup=S000,Yes,Setup,,0", "Spare=X000,No,Spare,,0", "[Header]", "[Setup]",
                         "a=Level,Enter,0,9", "[Spare]", "a=Level,Enter,0,9", "b=Mode,Dial,1,2"}));
  tab(2).Entries[0] = "X000a5b1";
  editorState().ShownTab = 2;
  EXPECT_FALSE(LoadParamDefs("Spare"));
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, "Error in template file: unknown data type: \rMode,Dial,1,2");
  EXPECT_TRUE(editorState().TemplateInvalid);
  storeData("Spare");
  EXPECT_EQ(tab(2).Entries[0], "X000a5b1");
}

TEST(TemplateNumbers, SingleAndWholeNumberReading) {
  // The direct reading of plain numbers must agree with the general leading-number rule.
  const char *texts[] = {
      "12.5",    "-12.75",
      "7.",      ".5",
      "-.5",     "0",
      "-0",      "1e3",
      "2e",      "12abc",
      "12.5.3",  "+4",
      " 9",      "",
      ".",       "-",
      "inf",     "nan",
      "0x1A",    "1e999",
      "-3.4e38", "123456789012345678901234567890123456789012345678901234567890123456789"};
  for (const char *t : texts)
    EXPECT_EQ(ReadSingle(QString::fromLatin1(t)), float(ReadLeadingNumber(QString::fromLatin1(t))))
        << t;

  struct Whole {
    const char *text;
    std::optional<qint16> value;
  } wholes[] = {{"3", 3},
                {" 2 ", 2},
                {"2.5", 2},
                {"3.5", 4},
                {"-1", -1},
                {"1e2", 100},
                {"", std::nullopt},
                {"\"1\"", std::nullopt},
                {"1x", std::nullopt},
                {"40000", std::nullopt},
                {".", std::nullopt},
                {"\t7\t", 7}};
  for (const Whole &w : wholes)
    EXPECT_EQ(ReadWholeNumber(w.text), w.value) << w.text;
}
