#include "comms/ZerlRoutines.h"

#include <gtest/gtest.h>

using namespace zerl;

namespace {
QString L1(const char *s, int n = -1) { return QString::fromLatin1(s, n); }
} // namespace

TEST(DisplayNotation, Table) {
  const struct {
    QString in;
    const char *shown;
  } cases[] = {
      {L1(""), ""},
      {L1("\x04" "01I000\x05" "}"), "<EOT>01I000<ENQ>}"},
      {L1("\x06"), "<ACK>"},
      {L1("\x15"), "<NAK>"},
      {L1("AB\x03" "C"), "AB<ETX>C"},
      {L1("\r\n"), "<^M><^J>"},
      {L1("\x00", 1), "<^@>"},
      {L1("\x1f\x1a"), "<^_><^Z>"},
      {L1("\x01"), "<^A>"},
      {L1(" ~\x7f"), " ~\x7f"},
  };
  for (const auto &c : cases) EXPECT_EQ(ToDisplayNotation(c.in), L1(c.shown)) << c.shown;
  // Bytes above 127 show as themselves.
  EXPECT_EQ(ToDisplayNotation(QString(QChar(0xE9))), QString(QChar(0xE9)));
}

TEST(InputNotation, Table) {
  const struct {
    const char *typed;
    const char *insert;
    QString command;
  } cases[] = {
      {"I000<ENQ>", "", L1("I000\x05")},
      {"i000<enq>", "", L1("i000\x05")},
      {"<eTx><EOT><ack><NAK>", "", L1("\x03\x04\x06\x15")},
      {"A<0d>B<0A>C<09>", "", L1("A\rB\nC\t")},
      {"A<0d", "", L1("A<0d")},           // no closing ">": kept as typed
      {"<<ENQ>", "", L1("<\x05")},        // only the name that starts here
      {"x<FOO>", "", L1("x<FOO>")},
      {"G000^C", "", L1("G000\x03")},
      {"^M^@^a", "", QString(QChar(13)) + QChar(0) + QChar(33)},
      {"ab^", "", L1("ab^")},             // a trailing ^ stays
      {"S001^N<ETX>", "12.5", L1("S00112.5\x03")},
      {"^n", "7", L1("\x2e")},            // only a capital N stands for the insert
      {"^N^N", "ab", L1("abab")},
      {"^1^ x", "", L1("^1^ x")},         // below "@": kept as typed
      {"<^A>", "", L1("<\x01>")},         // the display form of code 1 reads back otherwise
  };
  for (const auto &c : cases)
    EXPECT_EQ(CommandFromText(L1(c.typed), L1(c.insert)), c.command) << c.typed;
}

TEST(InputNotation, EmptyTextLeavesTheCommandAlone) {
  commsState().CommandText = QStringLiteral("keep");
  TextToCommand(QString(), QStringLiteral("1"));
  EXPECT_EQ(commsState().CommandText, QStringLiteral("keep"));
  TextToCommand(QStringLiteral("M000^E"), QString());
  EXPECT_EQ(commsState().CommandText, L1("M000\x05"));
}
