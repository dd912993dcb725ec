#include "EditorFixture.h"

#include <QLocale>
#include <clocale>
#include <string>

using namespace zerl;
using namespace zerl::test;

namespace {

// A comma-decimal locale for Qt and, where the system has one, for the C library.
class CommaLocale {
public:
  CommaLocale() : m_qt(QLocale()) {
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    m_c = old ? old : "C";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
      if (std::setlocale(LC_NUMERIC, name)) {
        m_cSet = true;
        break;
      }
  }
  ~CommaLocale() {
    QLocale::setDefault(m_qt);
    std::setlocale(LC_NUMERIC, m_c.c_str());
  }
  bool cLibraryToo() const { return m_cSet; }

private:
  QLocale m_qt;
  std::string m_c;
  bool m_cSet = false;
};

} // namespace

TEST(DataNumbers, TextFormIgnoresTheLocaleAndNeverUsesAnExponent) {
  CommaLocale comma;
  if (!comma.cLibraryToo())
    std::fprintf(stderr, "note: no de_DE locale for the C library; Qt's only\n");
  ASSERT_EQ(UserNumberText(2.5), "2,5"); // the locale is in force for the user's own format

  struct SingleCase {
    float value;
    const char *text;
  } singles[] = {
      {3.0f, "3"},
      {2.5f, "2.5"},
      {0.1f, "0.1"},
      {1.23456789f, "1.234568"},
      {-5.0f, "-5"},
      {16777216.0f, "16777216"},
      {100.7f, "100.7"},
      {1234.5f, "1234.5"},
      {-0.0f, "0"},
      {7.0f, "7"},
      {1e20f, "100000000000000000000"},
      {0.0000001f, "0.0"},
      {-0.0000001f, "0.0"},
      {-12.25f, "-12.25"},
  };
  for (const SingleCase &c : singles) {
    const QString t = FormatDataNumber(c.value);
    EXPECT_EQ(t, c.text) << c.value;
    EXPECT_FALSE(t.contains('E') || t.contains('e') || t.contains(',')) << t.toStdString();
  }
  struct DoubleCase {
    double value;
    const char *text;
  } doubles[] = {{500.0, "500"},     {1.23456789, "1.234568"},  {77.00000000000001, "77.0"},
                 {298.15, "298.15"}, {-2.0 / 3.0, "-0.666667"}, {123456789.0, "123456789"}};
  for (const DoubleCase &c : doubles)
    EXPECT_EQ(FormatDataNumber(c.value), c.text) << c.value;

  EXPECT_EQ(FormatDataNumber(DataValue::text("\"a,b\"")), "\"a,b\"");
  EXPECT_EQ(FormatDataNumber(DataValue::text("12.5")), "12.5");
}

TEST(DataNumbers, BitsToText) {
  struct Case {
    int value, bits;
    const char *text;
  } cases[] = {{5, 4, "1 0 1 0"},
               {0, 4, "0 0 0 0"},
               {15, 4, "1 1 1 1"},
               {0xF0, 4, "0 0 0 0"},
               {0x81, 8, "1 0 0 0 0 0 0 1"},
               {255, 8, "1 1 1 1 1 1 1 1"},
               {6, 8, "0 1 1 0 0 0 0 0"}};
  for (const Case &c : cases)
    EXPECT_EQ(BitsToText(quint8(c.value), c.bits), c.text) << c.value;
}

TEST_F(EditorTest, StoreRebuildsTheLineInTemplateOrder) {
  openFixture();
  CommaLocale comma;
  // Out of order, other number forms, a heading field and an unknown tag.
  tab(2).Entries[1] = "T001w3.0c1r5s25.00d600h120l-20n\"Warm, up\"t0Q9";
  showEntry(2, 1);
  storeData("Test Data");
  EXPECT_EQ(tab(2).Entries[1], "T001t0n\"Warm, up\"l-20h120d600s25r5c1w3");

  tab(1).Entries[0] = "S000x5u0a-10.5b90g1i1m5k7o\"Lab 2\"p1q50";
  showEntry(1, 0);
  storeData("Setup");
  EXPECT_EQ(tab(1).Entries[0],
            "S000u0a-10.5b90g1i1m5k7o\"Lab 2\"p1q50"); // the heading is never written

  // A missing parameter is written with its default; disabled ones with their value.
  tab(2).Entries[3] = "T003t2n\"Hold\"l10h90s50r1c1w255";
  showEntry(2, 3);
  EXPECT_TRUE(param(2).IsDisabled);
  storeData("Test Data");
  EXPECT_EQ(tab(2).Entries[3], "T003t2n\"Hold\"l10h90d600s50r1c1w255");

  // The head carries the entry number; edited values go out in data-line form.
  tab(3).Entries[12] = "C012n\"Spare\"y0f1q0j0";
  showEntry(3, 12);
  param(2).ParamValue = DataValue::number(2.5f);
  param(4).ParamValue = DataValue::text("3");
  storeData("Channels");
  EXPECT_EQ(tab(3).Entries[12], "C012n\"Spare\"y0f2.5q0j3");

  // Nothing is stored for an entry in the NO DATA state.
  showEntry(2, 6);
  EXPECT_TRUE(editorState().EntryEmpty);
  storeData("Test Data");
  EXPECT_TRUE(tab(2).Entries[6].isEmpty());
}

TEST_F(EditorTest, StoreZerlCommandHeads) {
  openFixture();
  tab(3).Current = 7;
  storeZerlCommand("Channels", "n\"X\"");
  EXPECT_EQ(tab(3).Entries[7], "C007n\"X\"");
  storeZerlCommand("Service", "h1");
  EXPECT_EQ(tab(4).Entries[0], "D000h1");
  storeZerlCommand("Nowhere", "h1"); // the template error box, nothing stored
  EXPECT_EQ(dialogs.messages().size(), 1);
}
