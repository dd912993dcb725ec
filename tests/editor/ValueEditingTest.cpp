// The value editors' logic: typed values against their limits, option lists, binary digits,
// the time picker, and rescaling when a scale selector is picked.
#include "EditorWindowFixture.h"

#include "editor/PageView.h"
#include "editor/ValueEditing.h"

#include <QLocale>

using namespace zerl;
using namespace zerl::test;

class ValueEditingTest : public EditorFileTest {
protected:
  void SetUp() override {
    EditorFileTest::SetUp();
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(loadLines({"[General]",
                           "[Zerl]",
                           "Version=I000a\"X\"",
                           "[Tabs]",
                           "Header=H000,Yes,Header,,0",
                           "Page=P000,Yes,Page,,0",
                           "Parts=R,Yes,Parts,,12",
                           "[Header]",
                           "[Page]",
                           "a=Gain,Enter,0,100",
                           "b=Offset,Enter,5,10",
                           "c=Level,Scale,Page,u,Decimals",
                           "d=Mode,Select,Off,N/A*,On",
                           "e=Speed,List,Slow,1,N/A*,5,Fast,10",
                           "f=Part,IdList,Parts,n",
                           "g=Flags,Bin8",
                           "h=Nibble,Bin4",
                           "i=Delay,STime,10,3600",
                           "j=Name,Text,8",
                           "u=Decimals,Select,Two,One",
                           "[Parts]",
                           "n=Name,Text,10",
                           "[Decimals]",
                           "2=0,99.99",
                           "1=0,999.9"}));
    tab(1).Entries[0] = QStringLiteral("P000a50b7c1.5d0e10f3g5h2i60j\"abc\"u0");
    for (int e = 1; e <= 12; ++e)
      tab(2).Entries[e] = QStringLiteral("R%1n\"Part %2\"").arg(e, 3, 10, QLatin1Char('0')).arg(e);
    RefreshAllScales();
    editorState().ShownTab = 1;
    BuildPage(10700);
    editorState().DataChanged = false;
    dialogs.calls.clear();
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::system());
    EditorFileTest::TearDown();
  }
};

TEST_F(ValueEditingTest, TypedNumbersAreHeldWithinTheirLimits) {
  ValidateResult r = ValidateBox(0, QStringLiteral("150"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, QStringLiteral("100"));
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Out of range\r\nMin = 0, Max = 100")});
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::None);
  // Leaving again accepts the value brought within the limits, and stores it.
  dialogs.calls.clear();
  r = ValidateBox(0, r.text);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(dialogs.calls.isEmpty());
  EXPECT_TRUE(tab(1).Entries[0].startsWith(QStringLiteral("P000a100b7")));
  EXPECT_TRUE(editorState().DataChanged);

  // A letter reads 0, which is below 5.
  r = ValidateBox(1, QStringLiteral("x"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, QStringLiteral("5"));
  EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Out of range\r\nMin = 5, Max = 10"));

  // A decimal scale shows the decimals of its maximum.
  r = ValidateBox(2, QStringLiteral("2.5"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, QStringLiteral("2.50"));

  // Texts are fitted to their length; nothing is checked in the NO DATA state.
  r = ValidateBox(9, QStringLiteral("\"Say \"hi\" to all\""));
  EXPECT_EQ(r.text, QStringLiteral("\"Say 'hi'\""));
  editorState().EntryEmpty = true;
  EXPECT_FALSE(ValidateBox(0, QStringLiteral("900")).checked);
}

TEST_F(ValueEditingTest, OptionListsSkipNotAvailableEntries) {
  auto texts = [](const QList<OptionItem> &items) {
    QStringList out;
    for (const OptionItem &i : items)
      out << QStringLiteral("%1=%2").arg(i.text).arg(i.data);
    return out;
  };
  EXPECT_EQ(texts(OptionItems(3)), (QStringList{"Off=0", "On=2"}));
  EXPECT_EQ(texts(OptionItems(4)), (QStringList{"Slow=1", "Fast=10"}));
  const QList<OptionItem> parts = OptionItems(5);
  ASSERT_EQ(parts.size(), 12);
  EXPECT_EQ(parts[2].text, QStringLiteral("03: \"Part 3\""));
  EXPECT_EQ(SelectedOptionIndex(parts, editorState().ParamDefs[5].ParamValue), 2);
  EXPECT_EQ(SelectedOptionIndex(OptionItems(4), DataValue::number(5)), -1);

  // A List value is one of its pairs' values, not a position: 10 is no value out of range.
  const PageModel page = BuildPage(10700);
  EXPECT_EQ(page.boxes[4].text, QStringLiteral("Fast"));
  EXPECT_EQ(page.boxes[4].backColour, kBoxNormal);
  EXPECT_EQ(editorState().ParamDefs[4].ParamValue.numeric(), 10.0);

  // Picking what is already chosen changes nothing; another option is stored at once.
  EXPECT_FALSE(PickListValue(4, 10));
  EXPECT_FALSE(editorState().DataChanged);
  EXPECT_TRUE(PickListValue(4, 1));
  EXPECT_TRUE(editorState().DataChanged);
  EXPECT_TRUE(tab(1).Entries[0].contains(QStringLiteral("e1f3")));
}

TEST_F(ValueEditingTest, BinaryDigitsAndTimePicker) {
  EXPECT_EQ(ToggleBinaryDigit(6, 1), 7);
  EXPECT_EQ(BitsToText(7, 8), QStringLiteral("1 1 1 0 0 0 0 0"));
  EXPECT_EQ(ToggleBinaryDigit(7, 3), 10);
  EXPECT_TRUE(editorState().DataChanged);
  // Not stored until the page is.
  EXPECT_TRUE(tab(1).Entries[0].contains(QStringLiteral("g5h2")));

  EXPECT_EQ(TimePickerChanged(8, 5), 10);
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("00:00:10 to 01:00:00")});
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  EXPECT_EQ(editorState().PickerSeconds, 10);
  EXPECT_EQ(TimePickerChanged(8, 125), 125);
  EXPECT_EQ(editorState().ParamDefs[8].ParamValue.numeric(), 125.0);
}

TEST_F(ValueEditingTest, PickingAScaleSelectorRescalesItsValues) {
  // 1.5 on 0..99.99 becomes 15 on 0..999.9.
  EXPECT_TRUE(PickListValue(10, 1));
  EXPECT_TRUE(tab(1).Entries[0].contains(QStringLiteral("c15")));
  EXPECT_FALSE(tab(1).Entries[0].contains(QStringLiteral("c1.5")));
}
