// The comments box's RTF source: styles, colours and indents survive a round trip.
#include "editor/RtfText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace zerl;

TEST(RtfText, StylesColoursAndIndentsRoundTrip) {
  QTextDocument doc;
  doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
  QTextCursor c(&doc);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  c.insertText(QStringLiteral("Plain {x} \\ "));
  c.insertText(QStringLiteral("bold"), bold);
  QTextBlockFormat indented;
  indented.setLeftMargin(48);
  indented.setTextIndent(-24);
  c.insertBlock(indented);
  QTextCharFormat red;
  red.setForeground(QColor(255, 0, 0));
  red.setFontUnderline(true);
  red.setFontStrikeOut(true);
  red.setFontPointSize(14);
  c.insertText(QStringLiteral("Grüße \u20AC"), red);

  const QString rtf = DocumentToRtf(doc);
  EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));
  EXPECT_TRUE(rtf.endsWith(QStringLiteral("}\r\n")));
  for (const QChar ch : rtf)
    EXPECT_LT(ch.unicode(), 128) << "not plain ASCII";

  QTextDocument back;
  back.setDefaultFont(doc.defaultFont());
  RtfToDocument(rtf, back);
  EXPECT_EQ(back.toPlainText(), doc.toPlainText());
  ASSERT_EQ(back.blockCount(), 2);
  const QTextBlock first = back.begin();
  auto it = first.begin();
  EXPECT_FALSE(it.fragment().charFormat().font().bold());
  ++it;
  EXPECT_TRUE(it.fragment().charFormat().font().bold());
  const QTextBlock second = first.next();
  EXPECT_NEAR(second.blockFormat().leftMargin(), 48, 0.5);
  EXPECT_NEAR(second.blockFormat().textIndent(), -24, 0.5);
  const QTextCharFormat f = second.begin().fragment().charFormat();
  EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(f.fontUnderline());
  EXPECT_TRUE(f.fontStrikeOut());
  EXPECT_NEAR(f.fontPointSize(), 14, 0.01);
  // Written again, the source is the same.
  EXPECT_EQ(DocumentToRtf(back), rtf);
}

TEST(RtfText, PlainTextAndForeignSources) {
  QTextDocument doc;
  RtfToDocument(QStringLiteral("12/31/2026  10:00\r\nCOM3  ID:05\r\n"), doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("12/31/2026  10:00\nCOM3  ID:05"));
  // Another writer's source: destinations it does not know are passed over.
  RtfToDocument(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\generator X;}"
                               "\\viewkind4\\uc1\\pard\\f0\\fs20 caf\\'e9 \\b on\\b0\\par\r\n"
                               "\\u8364?\\par\r\n}"),
                doc);
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("caf\u00e9 on\n\u20AC"));
}

// What the writer cannot write back is not read either, so a source read, written and read
// again gives the same document: control characters in the text, tabs in a font's name, and
// a font name with characters outside ASCII.
TEST(RtfText, ReadWriteReadGivesTheSameDocument) {
  const struct {
    const char *name;
    QString source, plain;
  } cases[] = {
      {"control characters", QStringLiteral("{\\rtf1 a\x19 b\\'01c\\u7?d\\par}"), QStringLiteral("a bcd")},
      {"plain text with controls", QStringLiteral("one\x15\ntwo\r\n"), QStringLiteral("one\ntwo")},
      {"font names", QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Caf\\'e9\tSans;}}\\f0 x\\par}"), QStringLiteral("x")},
  };
  for (const auto &c : cases) {
    QTextDocument first;
    first.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    RtfToDocument(c.source, first);
    EXPECT_EQ(first.toPlainText(), c.plain) << c.name;
    if (QLatin1String(c.name) == QLatin1String("font names")) {
      EXPECT_EQ(first.begin().begin().fragment().charFormat().fontFamilies().toStringList(),
                QStringList{QStringLiteral("Caf\u00e9Sans")});
    }
    const QString written = DocumentToRtf(first);
    for (const QChar ch : written)
      EXPECT_LT(ch.unicode(), 128) << c.name;
    QTextDocument second;
    second.setDefaultFont(first.defaultFont());
    RtfToDocument(written, second);
    EXPECT_EQ(second.toPlainText(), first.toPlainText()) << c.name;
    auto families = [](const QTextDocument &d) {
      return d.begin().begin().fragment().charFormat().font().resolve(d.defaultFont()).family();
    };
    EXPECT_EQ(families(second), families(first)) << c.name;
    EXPECT_EQ(DocumentToRtf(second), written) << c.name;
  }
}
