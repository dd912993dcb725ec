#include "editor/RtfText.h"

#include "platform/AnsiText.h"

#include <QColor>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

namespace zerl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr double kTwipsPerPixel = 15.0;

struct CharProps {
  int font = 0;
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false, strike = false;
  int colour = 0; // 0: the automatic colour
  bool operator==(const CharProps &) const = default;
};

QString escapeText(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
      out += QLatin1Char('\\');
      out += c;
    } else if (c == QLatin1Char('\t')) {
      out += QStringLiteral("\\tab ");
    } else if (c == QChar::LineSeparator || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
      out += QStringLiteral("\\line ");
    } else if (u >= 0x80 && AnsiByteToChar(AnsiCharToByte(c)) == c) {
      // A character of the declared code page: its byte.
      static constexpr char kHex[] = "0123456789abcdef";
      const uchar b = AnsiCharToByte(c);
      out += QLatin1String("\\'");
      out += QLatin1Char(kHex[b >> 4]);
      out += QLatin1Char(kHex[b & 0xF]);
    } else if (u >= 0x80) {
      out += QLatin1String("\\u");
      out += QString::number(qint16(u));
      out += QLatin1Char('?');
    } else if (u < 0x20) {
      // Other control characters have no place in the text.
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace

QString DocumentToRtf(const QTextDocument &doc) {
  QStringList fonts;
  QList<QColor> colours;
  const QFont base = doc.defaultFont();
  auto fontIndex = [&](const QString &family) {
    qsizetype i = fonts.indexOf(family);
    if (i < 0) {
      fonts << family;
      i = fonts.size() - 1;
    }
    return int(i);
  };
  auto colourIndex = [&](const QColor &c) {
    qsizetype i = colours.indexOf(c);
    if (i < 0) {
      colours << c;
      i = colours.size() - 1;
    }
    return int(i) + 1;
  };
  fontIndex(base.family());

  QString body;
  CharProps current;
  bool first = true;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat bf = block.blockFormat();
    if (!first) body += QStringLiteral("\\par") + kCrLf;
    first = false;
    body += QStringLiteral("\\pard");
    const int li = int(std::lround(bf.leftMargin() * kTwipsPerPixel));
    const int fi = int(std::lround(bf.textIndent() * kTwipsPerPixel));
    if (li) body += QStringLiteral("\\li%1").arg(li);
    if (fi) body += QStringLiteral("\\fi%1").arg(fi);
    // Every paragraph states its character properties afresh at its first run.
    bool started = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat cf = frag.charFormat();
      const QFont f = cf.font().resolve(base);
      CharProps p;
      p.font = fontIndex(f.family());
      const double pt = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
      p.halfPoints = int(std::lround(pt * 2));
      p.bold = f.bold();
      p.italic = f.italic();
      p.underline = f.underline();
      p.strike = f.strikeOut();
      p.colour = cf.foreground().style() != Qt::NoBrush ? colourIndex(cf.foreground().color()) : 0;
      QString words;
      if (!started || p.font != current.font) words += QStringLiteral("\\f%1").arg(p.font);
      if (!started || p.halfPoints != current.halfPoints)
        words += QStringLiteral("\\fs%1").arg(p.halfPoints);
      if (!started || p.bold != current.bold)
        words += p.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0");
      if (!started || p.italic != current.italic)
        words += p.italic ? QStringLiteral("\\i") : QStringLiteral("\\i0");
      if (!started || p.underline != current.underline)
        words += p.underline ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone");
      if (!started || p.strike != current.strike)
        words += p.strike ? QStringLiteral("\\strike") : QStringLiteral("\\strike0");
      if (!started || p.colour != current.colour) words += QStringLiteral("\\cf%1").arg(p.colour);
      started = true;
      current = p;
      if (!words.isEmpty()) body += words + QLatin1Char(' ');
      body += escapeText(frag.text());
    }
    if (!started) body += QLatin1Char(' ');
  }

  QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
  for (int i = 0; i < fonts.size(); ++i)
    out +=
        QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(escapeText(QString(fonts[i]).remove(QLatin1Char(';'))));
  out += QLatin1Char('}') + kCrLf;
  out += QStringLiteral("{\\colortbl ;");
  for (const QColor &c : colours)
    out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
  out += QLatin1Char('}') + kCrLf;
  out += body + QStringLiteral("\\par") + kCrLf + QLatin1Char('}') + kCrLf;
  return out;
}

namespace {

struct GroupState {
  CharProps chars;
  bool skip = false;
  enum Dest { Text, FontTable, ColourTable } dest = Text;
};

struct Run {
  QString text;
  CharProps props;
};
struct Paragraph {
  int li = 0, fi = 0;
  QList<Run> runs;
};

class RtfReader {
public:
  explicit RtfReader(const QString &s) : m_s(s) {}

  void read() {
    m_stack.append(GroupState{});
    m_paragraphs.append(Paragraph{});
    const int n = int(m_s.size());
    int i = 0;
    while (i < n) {
      const QChar c = m_s[i];
      if (c == QLatin1Char('{')) {
        GroupState g = m_stack.last();
        m_stack.append(g);
        ++i;
      } else if (c == QLatin1Char('}')) {
        if (m_stack.last().dest == GroupState::FontTable) finishFontName();
        if (m_stack.size() > 1) m_stack.removeLast();
        ++i;
      } else if (c == QLatin1Char('\\')) {
        i = controlAt(i + 1);
      } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        ++i;
      } else {
        text(c);
        ++i;
      }
    }
  }

  void build(QTextDocument &doc) const {
    doc.clear();
    QTextCursor cursor(&doc);
    // A document written here ends with a last paragraph mark: no empty paragraph after it.
    QList<Paragraph> paragraphs = m_paragraphs;
    if (paragraphs.size() > 1 && paragraphs.last().runs.isEmpty()) paragraphs.removeLast();
    const QFont base = doc.defaultFont();
    for (int p = 0; p < paragraphs.size(); ++p) {
      QTextBlockFormat bf;
      bf.setLeftMargin(paragraphs[p].li / kTwipsPerPixel);
      bf.setTextIndent(paragraphs[p].fi / kTwipsPerPixel);
      if (p == 0)
        cursor.setBlockFormat(bf);
      else
        cursor.insertBlock(bf);
      for (const Run &r : paragraphs[p].runs) {
        QTextCharFormat cf;
        const QString family = m_fonts.value(r.props.font);
        cf.setFontFamilies({family.isEmpty() ? base.family() : family});
        cf.setFontPointSize(r.props.halfPoints / 2.0);
        cf.setFontWeight(r.props.bold ? QFont::Bold : QFont::Normal);
        cf.setFontItalic(r.props.italic);
        cf.setFontUnderline(r.props.underline);
        cf.setFontStrikeOut(r.props.strike);
        if (r.props.colour > 0 && r.props.colour < m_colours.size() &&
            m_colours[r.props.colour].isValid())
          cf.setForeground(m_colours[r.props.colour]);
        cursor.insertText(r.text, cf);
      }
    }
  }

private:
  GroupState &g() { return m_stack.last(); }

  void text(QChar c) {
    GroupState &s = g();
    if (s.skip) return;
    // Control characters are no text of the box (a tab is, as \tab); what the writer could
    // not write back is not read either.
    if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return;
    if (s.dest == GroupState::FontTable) {
      if (c == QLatin1Char('\t')) return; // no font's name holds one
      if (c == QLatin1Char(';'))
        finishFontName();
      else
        m_fontName += c;
      return;
    }
    if (s.dest == GroupState::ColourTable) {
      if (c == QLatin1Char(';')) {
        m_colours.append(m_colourSet ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colourSet = false;
      }
      return;
    }
    if (m_skipChars > 0) {
      --m_skipChars;
      return;
    }
    QList<Run> &runs = m_paragraphs.last().runs;
    if (runs.isEmpty() || !(runs.last().props == s.chars)) runs.append(Run{QString(), s.chars});
    runs.last().text += c;
  }

  void finishFontName() {
    if (m_fontNumber >= 0) m_fonts.insert(m_fontNumber, m_fontName.trimmed());
    m_fontName.clear();
    m_fontNumber = -1;
  }

  // Reads the control after a backslash; returns the position after it.
  int controlAt(int i) {
    const int n = int(m_s.size());
    if (i >= n) return i;
    const QChar c = m_s[i];
    if (!c.isLetter()) {
      if (c == QLatin1Char('\'') && i + 2 < n + 0) {
        bool ok = false;
        const int v = m_s.mid(i + 1, 2).toInt(&ok, 16);
        // A byte of the code page the source declares (1252, the system's own).
        if (ok) text(AnsiByteToChar(uchar(v)));
        return i + 3;
      }
      if (c == QLatin1Char('*')) {
        g().skip = true;
        return i + 1;
      }
      if (c == QLatin1Char('~'))
        text(QChar(0xA0));
      else if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
        text(c);
      else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        paragraphMark();
      return i + 1;
    }
    int j = i;
    while (j < n && m_s[j].isLetter() && m_s[j].unicode() < 128)
      ++j;
    const QString word = m_s.mid(i, j - i);
    bool hasNumber = false;
    int number = 0;
    int k = j;
    if (k < n && (m_s[k] == QLatin1Char('-') || m_s[k].isDigit())) {
      int start = k;
      if (m_s[k] == QLatin1Char('-')) ++k;
      while (k < n && m_s[k].isDigit())
        ++k;
      number = m_s.mid(start, k - start).toInt(&hasNumber);
    }
    if (k < n && m_s[k] == QLatin1Char(' ')) ++k;
    word_(word, hasNumber, number);
    return k;
  }

  void paragraphMark() {
    if (g().skip || g().dest != GroupState::Text) return;
    m_paragraphs.last().li = m_li;
    m_paragraphs.last().fi = m_fi;
    m_paragraphs.append(Paragraph{});
    m_paragraphs.last().li = m_li;
    m_paragraphs.last().fi = m_fi;
  }

  void word_(const QString &w, bool hasNumber, int n) {
    GroupState &s = g();
    const bool on = !hasNumber || n != 0;
    if (w == QLatin1String("fonttbl"))
      s.dest = GroupState::FontTable;
    else if (w == QLatin1String("colortbl")) {
      s.dest = GroupState::ColourTable;
      m_colours.clear();
    } else if (w == QLatin1String("stylesheet") || w == QLatin1String("info") ||
               w == QLatin1String("pict") || w == QLatin1String("header") ||
               w == QLatin1String("footer") || w == QLatin1String("listtext") ||
               w == QLatin1String("object"))
      s.skip = true;
    else if (s.dest == GroupState::FontTable) {
      if (w == QLatin1String("f")) m_fontNumber = n;
    } else if (s.dest == GroupState::ColourTable) {
      if (w == QLatin1String("red"))
        m_red = n, m_colourSet = true;
      else if (w == QLatin1String("green"))
        m_green = n, m_colourSet = true;
      else if (w == QLatin1String("blue"))
        m_blue = n, m_colourSet = true;
    } else if (w == QLatin1String("par"))
      paragraphMark();
    else if (w == QLatin1String("line"))
      text(QChar::LineSeparator);
    else if (w == QLatin1String("tab"))
      text(QLatin1Char('\t'));
    else if (w == QLatin1String("pard"))
      m_li = 0, m_fi = 0, updateParagraph();
    else if (w == QLatin1String("li"))
      m_li = n, updateParagraph();
    else if (w == QLatin1String("fi"))
      m_fi = n, updateParagraph();
    else if (w == QLatin1String("plain"))
      s.chars = CharProps{};
    else if (w == QLatin1String("b"))
      s.chars.bold = on;
    else if (w == QLatin1String("i"))
      s.chars.italic = on;
    else if (w == QLatin1String("ul"))
      s.chars.underline = on;
    else if (w == QLatin1String("ulnone"))
      s.chars.underline = false;
    else if (w == QLatin1String("strike"))
      s.chars.strike = on;
    else if (w == QLatin1String("cf"))
      s.chars.colour = n;
    else if (w == QLatin1String("f"))
      s.chars.font = n;
    else if (w == QLatin1String("fs"))
      s.chars.halfPoints = n > 0 ? n : 24;
    else if (w == QLatin1String("uc"))
      m_uc = std::max(0, n);
    else if (w == QLatin1String("u")) {
      text(QChar(ushort(n < 0 ? n + 65536 : n)));
      m_skipChars = m_uc;
    }
  }

  // The paragraph properties in force at its mark are the paragraph's.
  void updateParagraph() {
    m_paragraphs.last().li = m_li;
    m_paragraphs.last().fi = m_fi;
  }

  const QString &m_s;
  QList<GroupState> m_stack;
  QList<Paragraph> m_paragraphs;
  QHash<int, QString> m_fonts;
  QList<QColor> m_colours;
  QString m_fontName;
  int m_fontNumber = -1;
  int m_red = 0, m_green = 0, m_blue = 0;
  bool m_colourSet = false;
  int m_li = 0, m_fi = 0;
  int m_uc = 1, m_skipChars = 0;
};

} // namespace

void RtfToDocument(const QString &source, QTextDocument &doc) {
  if (!source.trimmed().startsWith(QLatin1String("{\\rtf"))) {
    QString plain = source;
    if (plain.endsWith(kCrLf)) plain.chop(2);
    plain.replace(kCrLf, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.removeIf([](QChar c) {
      return c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t');
    });
    doc.setPlainText(plain);
    return;
  }
  RtfReader reader(source);
  reader.read();
  reader.build(doc);
}

} // namespace zerl
