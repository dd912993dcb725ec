// The text buffer behind the terminal's display queue and review text.
#include "diagnostics/clsStringBuilder.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zerl;

namespace {
QString repeat(char c, int n) { return QString(n, QLatin1Char(c)); }
} // namespace

// Positions count from 1. A slice that reaches past either end returns what exists there instead
// of failing, and an empty builder yields empty strings.
TEST(StringBuilder, SlicesClipAtTheEnds) {
  clsStringBuilder b;
  EXPECT_EQ(b.ToString(), QString());
  EXPECT_TRUE(b.ToStringPtr().isEmpty());
  EXPECT_EQ(b.ToStringMid(1, 3), QString());
  b.Append(u"abcdefgh");
  // Ten characters are asked for from position 5, but only four of the eight remain, so the result
  // is "efgh".
  EXPECT_EQ(b.ToStringMid(5, 10), QStringLiteral("efgh"));
  // Position 9 is one past the last of eight characters, which gives an empty string rather than
  // an error.
  EXPECT_EQ(b.ToStringMid(9, 1), QString());
  EXPECT_EQ(b.ToStringMid(2, 3), QStringLiteral("bcd"));
  EXPECT_EQ(b.ToStringLeft(20), QStringLiteral("abcdefgh"));
  EXPECT_EQ(b.ToStringLeft(2), QStringLiteral("ab"));
  EXPECT_EQ(b.ToStringRight(3), QStringLiteral("fgh"));
  EXPECT_EQ(b.ToStringRight(30), QStringLiteral("abcdefgh"));
  EXPECT_EQ(b.ToStringPtr(), QStringLiteral("abcdefgh"));
  // The view is zero-terminated, as the buffer always is.
  EXPECT_EQ(b.ToStringPtr().utf16()[8], 0);
}

TEST(StringBuilder, EditsAndTheirBounds) {
  // One row is one edit on a fresh builder; the expected text also supplies the expected length.
  struct Case {
    const char *start;
    std::function<void(clsStringBuilder &)> edit;
    const char *expected;
  };
  // For Insert and Overwrite, position Length + 1 still counts as valid and appends: on "abc", 4
  // works, while 0 and 5 leave the text unchanged. Overwrite may run past the end and lengthen the
  // text, so ten stars over "abc" give ten characters. Remove clips its count to what is left.
  const Case cases[] = {
      {"", [](clsStringBuilder &b) { b.Overwrite(1, u"**********"); }, "**********"},
      {"abc", [](clsStringBuilder &b) { b.Overwrite(1, u"**********"); }, "**********"},
      {"abcdefghijklmnopqrst", [](clsStringBuilder &b) { b.Overwrite(1, u"**********"); },
       "**********klmnopqrst"},
      {"abc", [](clsStringBuilder &b) { b.Overwrite(4, u"de"); }, "abcde"},
      {"abc", [](clsStringBuilder &b) { b.Overwrite(5, u"de"); }, "abc"},
      {"abc", [](clsStringBuilder &b) { b.Overwrite(0, u"de"); }, "abc"},
      {"abc", [](clsStringBuilder &b) { b.Insert(1, u"xy"); }, "xyabc"},
      {"abc", [](clsStringBuilder &b) { b.Insert(4, u"xy"); }, "abcxy"},
      {"abc", [](clsStringBuilder &b) { b.Insert(2, u"xy"); }, "axybc"},
      {"abc", [](clsStringBuilder &b) { b.Insert(5, u"xy"); }, "abc"},
      {"abc", [](clsStringBuilder &b) { b.Insert(2, u""); }, "abc"},
      {"abcdef", [](clsStringBuilder &b) { b.Remove(2, 3); }, "aef"},
      {"abcdef", [](clsStringBuilder &b) { b.Remove(4, 100); }, "abc"},
      {"abcdef", [](clsStringBuilder &b) { b.Remove(7, 5); }, "abcdef"},
      {"abcdef", [](clsStringBuilder &b) { b.Remove(8, 1); }, "abcdef"},
      {"abcdef", [](clsStringBuilder &b) { b.Remove(1, 0); }, "abcdef"},
      {"ab", [](clsStringBuilder &b) { b.AppendLine(u""); }, "ab\r\n"},
      {"ab", [](clsStringBuilder &b) { b.AppendLine(u"c"); }, "abc\r\n"},
      {"ab", [](clsStringBuilder &b) { b.Append(u""); }, "ab"},
      {"ab", [](clsStringBuilder &b) { b.setStringData(QStringLiteral("xyz")); }, "xyz"},
  };
  for (const Case &c : cases) {
    clsStringBuilder b;
    b.Append(QString::fromLatin1(c.start));
    c.edit(b);
    EXPECT_EQ(b.ToString(), QString::fromLatin1(c.expected)) << c.start << " -> " << c.expected;
    // The texts are plain ASCII, so the byte count of the literal equals the number of UTF-16
    // units in the builder.
    EXPECT_EQ(b.Length(), qint32(qstrlen(c.expected)));
    // Index Length() is the terminator, one past the last character. An empty view is not indexed
    // at all; the 0 stands in for it.
    EXPECT_EQ(b.ToStringPtr().isEmpty() ? 0 : b.ToStringPtr().utf16()[b.Length()], 0);
  }
  clsStringBuilder b;
  b.Append(repeat('x', 3000));
  b.Remove(1, 8000);
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.ToString(), QString());
}

TEST(StringBuilder, FindsTextAndDelimitedItems) {
  // An expected value of 0 means not found, since real positions start at 1.
  struct Case {
    const char *text;
    qint32 start;
    const char *search;
    const char *delimiter;
    int compare;
    qint32 expected;
  };
  // With a delimiter, a match must be a whole item: "b" is found in "a,b,c" at 3 but not in "ab,c"
  // or "a,bb,c". An empty search then finds the first empty item, as in "a,,b" at 3, or in "a,b,"
  // at 5, one past the end. With no delimiter it is a plain substring search. Compare 0 respects
  // case, 1 ignores it.
  const Case cases[] = {
      {"a,b,c", 1, "b", ",", 0, 3},   {"b,c", 1, "b", ",", 0, 1},
      {"a,b", 1, "b", ",", 0, 3},     {"ab,c", 1, "b", ",", 0, 0},
      {"b", 1, "b", ",", 0, 1},       {"a,bb,c", 1, "b", ",", 0, 0},
      {",a", 1, "", ",", 0, 1},       {"a,,b", 1, "", ",", 0, 3},
      {"a,b,", 1, "", ",", 0, 5},     {"a,b", 1, "", ",", 0, 0},
      {"", 1, "", ",", 0, 0},         {"abc", 1, "", "", 0, 1},
      {"", 1, "b", "", 0, 0},         {"abcabc", 1, "bc", "", 0, 2},
      {"abcabc", 3, "bc", "", 0, 5},  {"abcabc", 6, "bc", "", 0, 0},
      {"abc", 5, "a", "", 0, 0},      {"aBc", 1, "bc", "", 0, 0},
      {"aBc", 1, "bc", "", 1, 2},     {"x;ITEM;y", 1, "item", ";", 1, 3},
      {"x;ITEM;y", 1, "item", ";", 0, 0},
  };
  for (const Case &c : cases) {
    clsStringBuilder b;
    b.Append(QString::fromLatin1(c.text));
    EXPECT_EQ(b.Find(c.start, QString::fromLatin1(c.search), QString::fromLatin1(c.delimiter), c.compare),
              c.expected)
        << '"' << c.text << "\" from " << c.start << " for \"" << c.search << "\" by \"" << c.delimiter << '"';
  }
}

TEST(StringBuilder, GrowsInWholeUnitsAndShrinksOnClear) {
  clsStringBuilder b;
  const qint64 page = ::sysconf(_SC_PAGESIZE);
  EXPECT_EQ(b.Unit() % page, 0);
  EXPECT_GE(b.Unit(), 1048576);
  EXPECT_EQ(b.Capacity(), b.Unit());
  // Fill it up to the terminating zero: no growth yet.
  b.Append(repeat('q', int((b.Capacity() - 2) / 2)));
  // Capacity is in bytes, two per character. With a unit of 1048576, 524287 characters take
  // 1048574 bytes and the terminator the last two.
  EXPECT_EQ(b.Capacity(), b.Unit());
  const qint64 full = b.Capacity();
  b.Append(u"!");
  // With that unit, 1.6 * 1048576 + 2 rounds to 1677724, which goes up to two units, 2097152.
  EXPECT_EQ(b.Capacity(), clsStringBuilder::RoundUpToMultiple(qRound64(1.6 * double(full) + 2), b.Unit()));
  EXPECT_EQ(b.ToStringRight(2), QStringLiteral("q!"));
  // A queue: what is cut at the front never moves the capacity.
  const qint64 grown = b.Capacity();
  // Each round removes as many characters as it adds, so the length is the same after every pass
  // although 500000 characters go through.
  for (int i = 0; i < 1000; ++i) {
    b.Remove(1, 500);
    b.Append(repeat('z', 500));
  }
  EXPECT_EQ(b.Capacity(), grown);
  b.Clear();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), b.Unit());
  // One growth suffices even for a text far larger than the buffer.
  b.Append(repeat('w', 3 * 1048576));
  // The text needs 6291456 bytes plus 2 for the terminator; growing one unit by the 1.6 factor
  // alone would not hold it.
  EXPECT_GE(b.Capacity(), 3 * 2 * 1048576 + 2);
  EXPECT_EQ(b.Capacity() % b.Unit(), 0);
  EXPECT_EQ(b.Length(), 3 * 1048576);
  EXPECT_EQ(clsStringBuilder::RoundUpToMultiple(1, 4096), 4096);
  // An exact multiple stays as it is; one more, 4097, moves to the next multiple.
  EXPECT_EQ(clsStringBuilder::RoundUpToMultiple(4096, 4096), 4096);
  EXPECT_EQ(clsStringBuilder::RoundUpToMultiple(4097, 4096), 8192);
}

TEST(StringBuilder, UseAfterDestroyRaisesError17) {
  clsStringBuilder b;
  b.Append(u"abc");
  b.Destroy();
  // A plain try block is used here because the error's number and text are checked, not just its
  // type.
  try {
    b.Append(u"x");
    FAIL() << "no error";
  } catch (const StringBuilderError &e) {
    EXPECT_EQ(e.number(), 17);
    EXPECT_STREQ(e.what(), "Class is about to be destroyed");
  }
  // Reading raises the error too, not only editing.
  EXPECT_THROW((void)b.Length(), StringBuilderError);
  EXPECT_THROW((void)b.ToString(), StringBuilderError);
}
