#pragma once
// Qt's text types in test failure messages: as quoted text with control and non-ASCII
// characters escaped ("ZT640\r\n", "\x05", "\u03a9"), not as a list of raw code units.
// Taken into every test source by the build, so that every file prints them alike.
#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdio>
#include <ostream>

namespace zerl::test {

inline void PrintEscaped(char16_t c, std::ostream *os) {
  char buf[12];
  switch (c) {
  case u'\r': *os << "\\r"; return;
  case u'\n': *os << "\\n"; return;
  case u'\t': *os << "\\t"; return;
  case u'"': *os << "\\\""; return;
  case u'\\': *os << "\\\\"; return;
  default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    *os << char(c);
  } else {
    std::snprintf(buf, sizeof buf, c < 0x100 ? "\\x%02x" : "\\u%04x", unsigned(c));
    *os << buf;
  }
}

} // namespace zerl::test

inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"';
  for (QChar c : s) zerl::test::PrintEscaped(c.unicode(), os);
  *os << '"';
}

inline void PrintTo(QChar c, std::ostream *os) {
  *os << '\'';
  zerl::test::PrintEscaped(c.unicode(), os);
  *os << '\'';
}

inline void PrintTo(const QByteArray &b, std::ostream *os) {
  *os << '"';
  for (char c : b) zerl::test::PrintEscaped(char16_t(static_cast<unsigned char>(c)), os);
  *os << "\" (bytes)";
}
