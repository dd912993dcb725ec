// What the parameter page shows: texts by type, colours, captions and the button column.
#include "EditorWindowFixture.h"

#include "editor/PageView.h"

#include <cmath>
#include <QLocale>

using namespace zerl;
using namespace zerl::test;

namespace {
struct LocaleGuard {
  QLocale old;
  explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
  ~LocaleGuard() { QLocale::setDefault(old); }
};
} // namespace

class PageViewTest : public EditorFileTest {
protected:
  PageModel show(int t, int entry) {
    editorState().ShownTab = qint16(t);
    tab(t).Current = qint16(entry);
    return BuildPage(10700);
  }
};

TEST_F(PageViewTest, BoxTextsByType) {
  openRecorder();
  PageModel setup = show(1, 0);
  EXPECT_EQ(setup.paramCount, 11);
  struct Box {
    int i;
    const char *label, *text, *tooltip;
  };
  for (const Box &b : {Box{0, "Temperature units", "Celsius", "Click to select an option"},
                       Box{1, "Alarm low (C)", "-10", "-50 to 150"},
                       Box{5, "Log interval", "10 s", "Click to select an option"},
                       Box{6, "Relay outputs", "1 0 1 0", "Click each digit to change its state"},
                       Box{8, "Owner", "\"Lab 2\"", "16 characters maximum within \"\""}}) {
    EXPECT_EQ(setup.boxes[b.i].label, QString::fromLatin1(b.label)) << b.i;
    EXPECT_EQ(setup.boxes[b.i].text, QString::fromLatin1(b.text)) << b.i;
    EXPECT_EQ(setup.boxes[b.i].tooltip, QString::fromLatin1(b.tooltip)) << b.i;
    EXPECT_EQ(setup.boxes[b.i].backColour, kBoxNormal) << b.i;
  }
  // A heading: label only, no box.
  EXPECT_TRUE(setup.boxes[3].heading);
  EXPECT_FALSE(setup.boxes[3].visible);
  EXPECT_TRUE(setup.boxes[3].labelVisible);
  EXPECT_FALSE(setup.boxes[11].exists);
  // Eleven parameters: the button column moves next to the left column of boxes.
  EXPECT_EQ(setup.buttonLeft, 10700 - 1920);
  EXPECT_FALSE(setup.deleteDataVisible);
  EXPECT_EQ(setup.caption, QString());

  PageModel test = show(2, 1);
  EXPECT_EQ(test.boxes[4].text, QStringLiteral("00:10:00"));
  EXPECT_EQ(test.boxes[4].tooltip, QStringLiteral("00:00:10 to 24:00:00"));
  EXPECT_EQ(test.boxes[7].text, QStringLiteral("1: \"Inlet\""));
  EXPECT_TRUE(test.deleteDataVisible);

  editorState().ShowTags = true;
  PageModel tagged = show(1, 0);
  EXPECT_EQ(tagged.boxes[1].label, QStringLiteral("Alarm low (C)  a"));
  EXPECT_EQ(tagged.boxes[3].label, QStringLiteral("Display"));
  EXPECT_TRUE(tagged.menuTagVisible);
  EXPECT_EQ(tagged.menuTag, QStringLiteral("[Menu:S000]"));
}

TEST_F(PageViewTest, ColoursAndStates) {
  openRecorder();
  // A missing parameter, a value above its maximum and a Select beyond its options.
  tab(3).Entries[1] = QStringLiteral("C001n\"Inlet\"y9f500j1");
  editorState().ShowAllErrors = false;
  PageModel m = show(3, 1);
  EXPECT_EQ(m.boxes[3].backColour, kBoxMissing); // q
  EXPECT_EQ(m.boxes[2].backColour, kBoxOutOfRange);
  EXPECT_EQ(m.boxes[1].backColour, kBoxOutOfRange);
  EXPECT_EQ(m.boxes[1].text, QString()); // the field after the last option
  EXPECT_EQ(editorState().ParamDefs[1].ParamValue.numeric(), 2.0);

  // A disabled parameter with a bad value still gets an enabled red box.
  tab(2).Entries[1] = QStringLiteral("T001t0n\"Warm up\"l-20h120d600s25r99c1w3");
  m = show(2, 1);
  EXPECT_TRUE(editorState().ParamDefs[6].IsDisabled);
  EXPECT_TRUE(m.boxes[6].enabled);
  EXPECT_EQ(m.boxes[6].backColour, kBoxOutOfRange);
  EXPECT_FALSE(m.boxes[6].labelEnabled);

  // A Text of ten characters with maximum eight is red; eight are not.
  tab(3).Entries[1] = QStringLiteral("C001n\"abcdefghij\"y0f50q0j1");
  EXPECT_EQ(show(3, 1).boxes[0].backColour, kBoxNormal); // maximum 10 here
  editorState().ParamDefs[0].ParamMax = 8;
  EXPECT_TRUE(ValueOutOfRange(editorState().ParamDefs[0], QString()));
  editorState().ParamDefs[0].ParamValue = DataValue::text(QStringLiteral("\"abcdefgh\""));
  EXPECT_FALSE(ValueOutOfRange(editorState().ParamDefs[0], QString()));
}

TEST_F(PageViewTest, NoDataAndDiagnosticCaptions) {
  appState().ConfigMode = true;
  openRecorder();
  PageModel empty = show(3, 3);
  EXPECT_EQ(empty.caption, QStringLiteral("NO DATA.  Set Default Data to use."));
  EXPECT_FALSE(empty.copyEnabled);
  EXPECT_EQ(empty.boxes[0].text, QString());
  EXPECT_EQ(show(4, 0).caption, QStringLiteral("Data will not be saved. "));
  tab(4).Entries[0].clear();
  EXPECT_EQ(show(4, 0).caption,
            QStringLiteral("Data will not be saved. NO DATA.  Set Default Data to use."));
}

TEST_F(PageViewTest, SecondPageOfALongSection) {
  QStringList t{"[General]",
                "[Zerl]",
                "Version=I000a\"X\"",
                "[Tabs]",
                "Header=H000,Yes,Header,,0",
                "Long=L000,Yes,Long,,0",
                "[Header]",
                "[Long]"};
  QString line = QStringLiteral("L000");
  for (int i = 0; i < 29; ++i) {
    const QChar tag = QLatin1Char(i < 26 ? char('a' + i) : char('A' + i - 26));
    t << QStringLiteral("%1=P%2,Enter,0,100").arg(tag).arg(i + 1);
    line += tag + QString::number(i);
  }
  ASSERT_TRUE(loadLines(t));
  tab(1).Entries[0] = line;
  PageModel first = show(1, 0);
  EXPECT_EQ(first.caption, QStringLiteral("Page 1 of 2"));
  EXPECT_TRUE(first.pageButtonVisible);
  EXPECT_EQ(first.buttonLeft, 10700);
  editorState().PageOffset = 28;
  PageModel second = BuildPage(10700);
  EXPECT_EQ(second.caption, QStringLiteral("Page 2 of 2"));
  EXPECT_EQ(second.boxes[0].label, QStringLiteral("P29"));
  EXPECT_EQ(second.boxes[0].text, QStringLiteral("28"));
  EXPECT_FALSE(second.boxes[1].exists);
}

TEST(DecimalsMaskTest, FollowsTheUsersNumberFormat) {
  {
    LocaleGuard c(QLocale::c());
    EXPECT_EQ(DecimalsMask(12.25), QStringLiteral("0.00"));
    EXPECT_EQ(DecimalsMask(12), QString());
    EXPECT_EQ(FormatWithMask(2.5, DecimalsMask(99.99)), QStringLiteral("2.50"));
    EXPECT_EQ(PaddedEntryNumber(3, 12), QStringLiteral("03"));
    EXPECT_EQ(PaddedEntryNumber(3, -12.7), QStringLiteral("03"));
    EXPECT_EQ(PaddedEntryNumber(7, 1e30), QStringLiteral("0000000000000007"));
    EXPECT_EQ(PaddedEntryNumber(7, double(INFINITY)), QStringLiteral("0000000000000007"));
  }
  LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(DecimalsMask(12.25), QString());
}
