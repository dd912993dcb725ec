// The display and input notations of control characters.
#include "comms/ZerlRoutines.h"

namespace zerl {

QString ToDisplayNotation(const QString &text) {
  QString out;
  out.reserve(text.size() + 16);
  for (QChar ch : text) {
    const ushort c = ch.unicode();
    switch (c) {
    case ACK:
      out += QLatin1String("<ACK>");
      break;
    case NAK:
      out += QLatin1String("<NAK>");
      break;
    case EOT:
      out += QLatin1String("<EOT>");
      break;
    case ETX:
      out += QLatin1String("<ETX>");
      break;
    case ENQ:
      out += QLatin1String("<ENQ>");
      break;
    default:
      if (c < 32) {
        out += QLatin1String("<^");
        out += QChar(ushort(c + 64));
        out += QLatin1Char('>');
      } else {
        out += ch;
      }
    }
  }
  return out;
}

QString CommandFromText(const QString &text, const QString &insert) {
  static const struct {
    const char *name;
    char code;
  } names[] = {{"<ETX>", ETX}, {"<EOT>", EOT}, {"<ENQ>", ENQ}, {"<ACK>", ACK},
               {"<NAK>", NAK}, {"<0D>", CR},   {"<0A>", LF},   {"<09>", 9}};
  QString out;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar ch = text[i];
    if (ch == QLatin1Char('<')) {
      bool matched = false;
      for (const auto &nm : names) {
        const QLatin1String name(nm.name);
        if (QStringView(text).mid(i).startsWith(name, Qt::CaseInsensitive)) {
          out += QChar::fromLatin1(nm.code);
          i += name.size();
          matched = true;
          break;
        }
      }
      if (!matched) {
        out += ch;
        ++i;
      }
    } else if (ch == QLatin1Char('^') && i + 1 < n) {
      const QChar next = text[i + 1];
      if (next == QLatin1Char('N')) {
        out += insert;
      } else if (next.unicode() >= 64) {
        out += QChar(ushort(next.unicode() - 64));
      } else {
        // Below "@" there is no control character to stand for: kept as typed.
        out += ch;
        out += next;
      }
      i += 2;
    } else {
      out += ch;
      ++i;
    }
  }
  return out;
}

void TextToCommand(const QString &text, const QString &insert) {
  if (text.isEmpty()) return;
  commsState().CommandText = CommandFromText(text, insert);
}

} // namespace zerl
