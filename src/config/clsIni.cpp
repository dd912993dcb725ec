#include "config/clsIni.h"

#include <QFileInfo>

#include "platform/AnsiText.h"
#include "platform/InputFiles.h"
#include "platform/Dialogs.h"
#include "platform/WholeFiles.h"

namespace zerl {

namespace {

QString keyText(const IniKey &key) {
  if (const auto *name = std::get_if<QString>(&key)) return *name;
  return QString::number(std::get<qint16>(key));
}

// Cuts the file into lines. CR LF, CR and LF each end a line. The end of the data is tested
// before each line, so data ending in CR LF yields one last empty line, as it always has. The
// bytes are read as the text they show (iniSave writes the same bytes back).
QStringList splitLines(const QByteArray &data) {
  const QByteArrayView all(data);
  const qsizetype n = all.size();
  QStringList lines;
  lines.reserve(all.count('\r') + all.count('\n') + 1); // at most one line per line end, and one more
  // The next CR and the next LF at or after the current place (n when there is none more).
  qsizetype cr = -1, lf = -1;
  auto next = [&](char c, qsizetype from) {
    const qsizetype at = all.indexOf(c, from);
    return at < 0 ? n : at;
  };
  qsizetype i = 0;
  while (i < n) {
    // The LF of a CR LF: the CR has ended the line already.
    if (all[i] == '\n' && i >= 1 && all[i - 1] == '\r') ++i;
    if (cr < i) cr = next('\r', i);
    if (lf < i) lf = next('\n', i);
    const qsizetype end = qMin(cr, lf);
    lines.append(AnsiToText(all.sliced(i, end - i)));
    i = end + 1; // past the line end
  }
  return lines;
}

} // namespace

bool clsIni::iniIsKeyStart(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
         (u >= '#' && u <= '*');
}

bool clsIni::isHeader(int line) const { return IniLines.at(line).startsWith(QLatin1Char('[')); }

bool clsIni::iniLoad(const QString &fileName, bool readOnly) {
  IniLines.clear();
  IniSectionStarts.clear();
  IniSectionCount = 0;
  IniLastSection = QString();
  IniLastSectionIndex = -1;
  IniFileName = fileName;
  IniReadOnly = readOnly;

  const std::optional<QByteArray> data = ReadWholeFile(fileName);
  if (!data) {
    // A file refused for what it is (a FIFO, a device, far too large) says why.
    const QString why = WholeFilesInMemory() || QFileInfo(fileName).isDir()
                            ? QString()
                            : InputFileProblem(fileName, CheckInputFile(fileName));
    MsgBox(QStringLiteral("Error loading ini file:\r\n") + fileName +
               (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why),
           MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  const QStringList all = splitLines(*data);
  IniLines.reserve(all.size());
  for (const QString &line : all) {
    if (line.startsWith(QLatin1Char('['))) {
      IniSectionStarts.append(int(IniLines.size()));
      ++IniSectionCount;
      IniLines.append(line);
    } else if (!readOnly || (!line.isEmpty() && iniIsKeyStart(line.at(0)))) {
      IniLines.append(line);
    }
  }
  return true;
}

void clsIni::iniSave() {
  if (IniReadOnly) return;
  QByteArray out;
  for (const QString &line : IniLines) out += TextToAnsi(line) + "\r\n";
  ReplaceWholeFile(IniFileName, out);
}

int clsIni::iniFindSection(const QString &name) {
  if (IniLastSectionIndex >= 0 && name == IniLastSection)
    return IniSectionStarts.at(IniLastSectionIndex);
  const QString *lines = IniLines.constData();
  const int *starts = IniSectionStarts.constData();
  for (int s = 0; s < IniSectionCount; ++s) {
    const QStringView header(lines[starts[s]]);
    // A header without "]" takes the rest of its line as its name.
    const qsizetype close = header.indexOf(QLatin1Char(']'), 1);
    const QStringView sectionName =
        header.isEmpty() ? header : QStringView(header.data() + 1, (close < 0 ? header.size() : close) - 1);
    if (sectionName.compare(name, Qt::CaseInsensitive) == 0) {
      IniLastSection = name;
      IniLastSectionIndex = s;
      return starts[s];
    }
  }
  IniLines.append(QLatin1Char('[') + name + QLatin1Char(']'));
  IniSectionStarts.append(int(IniLines.size()) - 1);
  ++IniSectionCount;
  IniLastSection = name;
  IniLastSectionIndex = IniSectionCount - 1;
  return int(IniLines.size()) - 1;
}

int clsIni::iniFindKey(const IniKey &key, int firstLine) const {
  int count = 0;
  const QString *lines = IniLines.constData();
  for (int i = firstLine; i < int(IniLines.size()); ++i) {
    const QString &line = lines[i];
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1Char('['))) return -1;
    if (const auto *ordinal = std::get_if<qint16>(&key)) {
      if (iniIsKeyStart(line.at(0)) && ++count == *ordinal) return i;
    } else {
      // Prefix match, with case: Data1 finds a Data10= line standing before it.
      const QString &name = std::get<QString>(key);
      if (line.startsWith(name, Qt::CaseSensitive) && line.contains(QLatin1Char('='))) return i;
    }
  }
  return -1;
}

QString clsIni::iniGetKeyValue(const QString &section, const IniKey &key,
                               const QString &defaultValue) {
  const int header = iniFindSection(section);
  const int line = iniFindKey(key, header + 1);
  if (line >= 0) {
    const QString &text = IniLines.at(line);
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    return eq < 0 ? text : text.mid(eq + 1);
  }
  if (!defaultValue.isEmpty()) iniSetKeyValue(section, key, defaultValue);
  return defaultValue;
}

void clsIni::iniSetKeyValue(const QString &section, const IniKey &key, const QString &value) {
  const int header = iniFindSection(section);
  const int line = iniFindKey(key, header + 1);
  const QString text = keyText(key) + QLatin1Char('=') + value;
  if (line >= 0) {
    IniLines[line] = text;
    return;
  }
  const int at = header + 1;
  IniLines.insert(at, text);
  for (int &start : IniSectionStarts)
    if (start >= at) ++start;
}

QString clsIni::iniGetKeyName(const QString &section, int keyNumber) {
  const int header = iniFindSection(section);
  if (keyNumber < 1 || keyNumber > 32767) return {};
  const int line = iniFindKey(IniKey(qint16(keyNumber)), header + 1);
  if (line < 0) return {};
  // A key line without "=" is all name.
  const QString &text = IniLines.at(line);
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  return eq < 0 ? text : text.left(eq);
}

QStringList clsIni::iniGetKeyLines(const QString &section) {
  const int header = iniFindSection(section);
  QStringList keys;
  const QString *lines = IniLines.constData();
  for (int i = header + 1; i < int(IniLines.size()); ++i) {
    const QString &line = lines[i];
    if (line.startsWith(QLatin1Char('['))) break;
    if (!line.isEmpty() && iniIsKeyStart(line.at(0))) keys.append(line);
  }
  return keys;
}

int clsIni::iniGetNumKeys(const QString &section) {
  const int header = iniFindSection(section);
  int count = 0;
  const QString *lines = IniLines.constData();
  for (int i = header + 1; i < int(IniLines.size()); ++i) {
    const QString &line = lines[i];
    if (line.startsWith(QLatin1Char('['))) break;
    if (!line.isEmpty() && iniIsKeyStart(line.at(0))) ++count;
  }
  return count;
}

} // namespace zerl
