// The remote front panels' key tables, the 64x screen decoding (lines with attributes, the
// run-length coded bitmap), the blink timing and the LCD pictures.
#include "diagnostics/frm64xEmuScreen.h"
#include "diagnostics/frmPanelParts.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace zerl;

namespace {

QString L1(const char *s) { return QString::fromLatin1(s); }

QString row(const Lcd64xScreen &s, int r, int n = 6) {
  QString out;
  for (int i = 0; i < n; ++i) out += QString::asprintf("%02X", s.bitmap()[size_t(r * 32 + i)]);
  return out;
}

} // namespace

TEST(PanelKeys, The64xKeyTableByModel) {
  using S = PanelShift;
  struct {
    int key;
    S shift;
    const char *model;
    const char *command;
    bool close;
  } cases[] = {
      {vk::Enter, S::None, "64", "M101", false},  {vk::Escape, S::None, "64", "M113", false},
      {vk::Left, S::None, "33", "M104", false},   {vk::Up, S::None, "64", "M102", false},
      {vk::Up, S::ShiftCtrl, "64", "M115", false}, {vk::Up, S::Other, "64", "M102", false},
      {vk::Right, S::None, "64", "M105", false},  {vk::Down, S::None, "64", "M103", false},
      {vk::Slash, S::None, "64", "M111", false},  {vk::Equals, S::None, "33", "M108", false},
      {vk::Equals, S::None, "64", "", false},     {vk::F1, S::None, "33", "M106", false},
      {vk::F1, S::None, "64", "M108", false},     {vk::F1, S::None, "99", "", false},
      {vk::F2, S::None, "33", "M110", false},     {vk::Home, S::None, "64", "M106", false},
      {vk::End, S::None, "64", "M107", false},    {vk::F4, S::Alt, "64", "", true},
      {vk::F4, S::None, "64", "", false},         {65, S::None, "64", "", false},
  };
  for (const auto &c : cases) {
    const PanelKey k = Panel64xKey(c.key, c.shift, L1(c.model));
    EXPECT_EQ(k.command, L1(c.command)) << c.key << " " << c.model;
    EXPECT_EQ(k.close, c.close) << c.key;
  }
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Return), vk::Enter);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Question), vk::Slash);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_A), 0);
  EXPECT_EQ(PanelShiftOf(Qt::ShiftModifier | Qt::ControlModifier), S::ShiftCtrl);
  EXPECT_EQ(PanelShiftOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), S::Other);
  EXPECT_EQ(PanelShiftOf(Qt::AltModifier | Qt::KeypadModifier), S::Alt);
}

TEST(PanelKeys, The62xKeyTableAndKeyUps) {
  using S = PanelShift;
  struct {
    int key;
    S shift;
    const char *down, *up;
  } cases[] = {
      {vk::Enter, S::None, "M101", ""}, {vk::Escape, S::None, "M108", "M109"},
      {vk::Left, S::None, "M104", "M109"}, {vk::Up, S::None, "M102", ""},
      {vk::Up, S::ShiftCtrl, "M100", ""}, {vk::Right, S::None, "M105", ""},
      {vk::Down, S::None, "M103", ""}, {vk::Home, S::None, "M106", ""},
      {vk::End, S::None, "M107", ""}, {vk::F2, S::None, "", ""}, {vk::Slash, S::None, "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Panel62xKey(c.key, c.shift).command, L1(c.down)) << c.key;
    EXPECT_EQ(Panel62xKeyUp(c.key), L1(c.up)) << c.key;
  }
  EXPECT_TRUE(Panel62xKey(vk::F4, S::Alt).close);
}

TEST(PanelDrop, OnlyOneDataFileIsOffered) {
  auto mime = [](QStringList files) {
    auto *m = new QMimeData;
    QList<QUrl> urls;
    for (const QString &f : files) urls << QUrl::fromLocalFile(f);
    m->setUrls(urls);
    return std::unique_ptr<QMimeData>(m);
  };
  QString path;
  EXPECT_TRUE(PanelAcceptsDrop(mime({L1("/tmp/a.tav")}).get(), &path));
  EXPECT_EQ(path, L1("/tmp/a.tav"));
  EXPECT_TRUE(PanelAcceptsDrop(mime({L1("/tmp/B.TAV")}).get()));
  EXPECT_FALSE(PanelAcceptsDrop(mime({L1("/tmp/a.txt")}).get()));
  EXPECT_FALSE(PanelAcceptsDrop(mime({L1("/tmp/a.tavc")}).get()));
  EXPECT_FALSE(PanelAcceptsDrop(mime({L1("/tmp/a.tav"), L1("/tmp/b.tav")}).get()));
  QMimeData text;
  text.setText(L1("/tmp/a.tav"));
  EXPECT_FALSE(PanelAcceptsDrop(&text));
  EXPECT_FALSE(PanelAcceptsDrop(nullptr));
}

TEST(Lcd64x, FortyColumnLinesWithAttributesAndTwentyColumnLines) {
  Lcd64xScreen s;
  EXPECT_EQ(s.line(1), QString(42, QLatin1Char(' ')));
  // 44 characters of which 4 are attribute codes: exactly 40 columns.
  QString a = QString(10, QLatin1Char('A')) + QChar(1) + QString(10, QLatin1Char('B')) + QChar(2) +
              QString(10, QLatin1Char('C')) + QChar(28) + QChar(3) + QString(10, QLatin1Char('D'));
  ASSERT_EQ(a.size(), 44);
  s.applyLine(2, a, QString());
  EXPECT_TRUE(s.attributeMode());
  EXPECT_EQ(s.line(2).left(40), QString(10, QLatin1Char('A')) + QString(10, QLatin1Char('B')) +
                                    QString(10, QLatin1Char('C')) + QString(10, QLatin1Char('D')));
  EXPECT_EQ(s.line(2).mid(40), L1("  "));
  EXPECT_EQ(s.attribute(2, 1), 28);
  EXPECT_EQ(s.attribute(2, 11), 1);
  EXPECT_EQ(s.attribute(2, 21), 2);
  EXPECT_EQ(s.attribute(2, 40), 3);
  // Beyond column 40 is dropped; a shorter "a" text is no 40-column line.
  s.applyLine(3, QString(45, QLatin1Char('x')), QString());
  EXPECT_EQ(s.line(3).left(41), QString(40, QLatin1Char('x')) + QLatin1Char(' '));
  s.applyLine(4, QString(39, QLatin1Char('y')), QString());
  EXPECT_EQ(s.line(4).trimmed(), QString());
  // A 20-column line switches the display; one of another length does not.
  s.applyLine(1, QString(), L1("Twenty chars exactly"));
  EXPECT_FALSE(s.attributeMode());
  EXPECT_EQ(s.line20(1), L1("Twenty chars exactly"));
  s.applyLine(1, QString(), L1("short"));
  EXPECT_EQ(s.line20(1), L1("Twenty chars exactly"));
  s.blank();
  EXPECT_EQ(s.line(2).left(40), QString(40, QLatin1Char(' ')));
  EXPECT_EQ(s.attribute(2, 11), 0);
  EXPECT_EQ(s.line20(1), QString(20, QLatin1Char(' ')));
}

TEST(Lcd64x, BitmapRowsRunsAndReferences) {
  struct {
    const char *name;
    const char *reply; // rows separated by CR
    int row;
    const char *bytes; // first six bytes of that row
  } cases[] = {
      {"runs then two zero bytes", "3F0\r", 0, "F0F0F0000000"},
      {"Z repeats the last row", "3F0\rZ\r", 1, "F0F0F0000000"},
      {"Z with a length takes that much of the last row", "3F0\rZ3100\r", 1, "F0F0F0000000"},
      {"and the rest follows", "3F0\rZ3211\r", 1, "F0F0F0111100"},
      {"z repeats the second-last distinct row", "1AA\r1AA\r1BB\rZ\rz\r", 4, "AA0000000000"},
      {"Z after R1 R1 R2 is R2", "1AA\r1AA\r1BB\rZ\r", 3, "BB0000000000"},
      {"a negative count writes nothing", "/FF2CC\r", 0, "CCCC00000000"},
      {"a run cut short uses the digits there", "2C\r", 0, "0C0C00000000"},
      {"a run without digits writes zeros", "2\r", 0, "000000000000"},
      {"Z with a length below one keeps nothing", "3F0\rZ01AB\r", 1, "AB0000000000"},
  };
  for (const auto &c : cases) {
    Lcd64xScreen s;
    s.decodeBitmap(L1(c.reply));
    EXPECT_EQ(row(s, c.row), L1(c.bytes)) << c.name;
  }
  // A row never writes past its 32 bytes.
  Lcd64xScreen s;
  s.decodeBitmap(L1("Z\r") + QStringLiteral("PFF\r") + QStringLiteral("1EE\r"));
  EXPECT_EQ(row(s, 1, 32), QString(64, QLatin1Char('F')));
  EXPECT_EQ(row(s, 2, 2), L1("EE00"));
}

TEST(Lcd64x, AShortBitmapReplyLeavesTheMissingRowsBehindTheirFirstTwoBytes) {
  Lcd64xScreen s;
  QString full;
  for (int r = 0; r < 64; ++r) full += L1("9FF\r");
  s.decodeBitmap(full);
  EXPECT_EQ(row(s, 63, 12), L1("FFFFFFFFFFFFFFFFFF000000"));
  s.decodeBitmap(L1("1AA\r"));
  EXPECT_EQ(row(s, 0, 4), L1("AA0000FF"));
  EXPECT_EQ(row(s, 1, 12), L1("0000FFFFFFFFFFFFFF000000"));
  EXPECT_EQ(row(s, 63, 4), L1("0000FFFF"));
  EXPECT_TRUE(s.pixel(0, 0));
  EXPECT_FALSE(s.pixel(1, 0));
}

TEST(Lcd64x, BlinkPhasesOfLedsAndCharacters) {
  // LED byte 10: pass lit, blinking with 200 ms phases; byte 3: N-fail and pass steady.
  Panel64xBlink b;
  QString pass, steady, chars;
  for (int t = 0; t < 8; ++t) {
    b.tick(10);
    pass += (b.litLeds(10) & 2) ? QLatin1Char('1') : QLatin1Char('0');
    chars += b.CharBlinkPhase ? QLatin1Char('1') : QLatin1Char('0');
  }
  EXPECT_EQ(pass, L1("10011001"));
  EXPECT_EQ(chars, L1("00011110"));
  Panel64xBlink c;
  for (int t = 0; t < 8; ++t) {
    c.tick(3);
    steady += QString::number(c.litLeds(3));
  }
  EXPECT_EQ(steady, L1("33333333"));
}

TEST(Lcd64x, PictureShowsInverseAndBlinkingCharactersAndTheBitmap) {
  Lcd64xScreen s;
  const QString line = QString(QChar(1)) + L1("I") + QChar(2) + L1("B") + QChar(28) + QString(38, QLatin1Char(' '));
  s.applyLine(1, line, QString());
  const QImage shown = s.paint(L1("64"), false), blank = s.paint(L1("64"), true);
  ASSERT_EQ(shown.size(), QSize(460, 140));
  const QRgb blue = qRgb(0, 0, 255);
  // Column 1 of line 1 is inverted: its box is no longer the LCD's blue.
  EXPECT_NE(shown.pixel(9, 6), blue);
  EXPECT_EQ(shown.pixel(11 * 3, 6), blue);
  // The blinking character of column 2 goes in the blank phase.
  EXPECT_NE(shown.copy(19, 2, 11, 16), blank.copy(19, 2, 11, 16));
  EXPECT_EQ(shown.copy(8, 2, 11, 16), blank.copy(8, 2, 11, 16));
  Lcd64xScreen b;
  b.decodeBitmap(L1("180\r"));
  const QImage pic = b.paint(L1("64"), false);
  EXPECT_EQ(pic.pixel(8, 6), qRgb(255, 255, 255)); // yellow over blue
  EXPECT_EQ(pic.pixel(8, 20), blue);
}

namespace {
// Rows from the first to the last that hold anything but the LCD's blue.
int inkHeight(const QImage &img) {
  int top = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(0, 0, 255)) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}
} // namespace

TEST(PanelScreen, LcdTextHasThePanelsSizes) {
  // The glyph "|" runs from ascender to descender, so its height follows the font's size.
  const QString bars20(20, QLatin1Char('|')), bars40(40, QLatin1Char('|'));
  auto sized = [](double points, int pixels) {
    QFont f = Lcd40ColumnFont();
    if (pixels > 0) f.setPixelSize(pixels);
    else f.setPointSizeF(points);
    return f;
  };
  Lcd64xScreen attr, twenty;
  attr.applyLine(1, QString(QChar(28)) + bars40, QString());
  twenty.applyLine(1, QString(), bars20);
  struct Case {
    const char *what;
    QImage image;
    QFont expected;
  } cases[] = {
      {"40 columns", attr.paint(QStringLiteral("64"), false), sized(0, 20)},
      {"20 columns, 33", twenty.paint(QStringLiteral("33"), false), sized(14 * 2.23, 0)},
      {"20 columns, 64", twenty.paint(QStringLiteral("64"), false), sized(14 * 2.22, 0)},
      {"62x", PaintLcd62x(bars20.left(16), QString()), sized(27.75, 0)},
  };
  for (const Case &c : cases) {
    const QImage at96 = NewLcdImage(10, 10);
    const QFontMetrics m(c.expected, &at96);
    int expected = m.tightBoundingRect(QStringLiteral("|")).height();
    // The face drawn in place of the panel's own is fitted to the 330's 16-pixel rows.
    if (QLatin1String(c.what) == QLatin1String("20 columns, 33") && QFontInfo(c.expected).family() != QLatin1String("TVKmonob"))
      expected = qRound(expected * 16.0 / m.height());
    EXPECT_NEAR(inkHeight(c.image), expected, 1) << c.what;
  }
}

TEST(PanelScreen, TheEightTwentyColumnLinesOfA330KeepToTheirRows) {
  // The 330 shows eight 20-column lines 16 pixels apart. With lines 1, 3, 5 and 7 written, each
  // of them inks its own row and the rows between stay blank, so every line can be read; the
  // last column stays on the screen.
  Lcd64xScreen s;
  const QString text = QStringLiteral("Hg|jQ_(y)ABCDEFGHIJ|");
  ASSERT_EQ(text.size(), 20);
  for (int k = 1; k <= 7; k += 2) s.applyLine(k, QString(), text);
  const QImage img = s.paint(QStringLiteral("33"), false);
  auto inkIn = [&](int top, int rows) {
    int n = 0;
    for (int y = top; y < top + rows && y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != qRgb(0, 0, 255)) {
          ++n;
          break;
        }
    return n;
  };
  for (int k = 1; k <= 8; ++k) {
    const int rows = inkIn(16 * (k - 1), 16);
    if (k % 2) EXPECT_GE(rows, 10) << "line " << k;
    else EXPECT_EQ(rows, 0) << "line " << k << " holds ink of its neighbours";
  }
  int right = -1;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < 16; ++y)
      if (img.pixel(x, y) != qRgb(0, 0, 255)) right = x;
  EXPECT_GT(right, 400);
  EXPECT_LT(right, 460);
}

TEST(PanelScreen, OneScreenDrawsEachModelInItsOwnFaceWhenTheModelChanges) {
  // The panel learns its model on the first status reply: a screen drawn for one model and
  // then for another looks as a screen drawn for that model alone.
  Lcd64xScreen s;
  for (int k = 1; k <= 8; ++k) s.applyLine(k, QString(), QStringLiteral("Line %1 Hg|jQ_(y)ABCD").arg(k).left(20));
  auto fresh = [&](const char *model) {
    Lcd64xScreen alone;
    for (int k = 1; k <= 8; ++k) alone.applyLine(k, QString(), s.line20(k));
    return alone.paint(QLatin1String(model), false);
  };
  const QImage first33 = s.paint(QStringLiteral("33"), false);
  EXPECT_EQ(first33, fresh("33"));
  EXPECT_EQ(s.paint(QStringLiteral("64"), false), fresh("64"));
  EXPECT_NE(s.paint(QStringLiteral("64"), false), first33);
  EXPECT_EQ(s.paint(QStringLiteral("33"), false), first33);
}
