#include "Catalog.h"

#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace patternist {

namespace {

const QChar kQuote = QLatin1Char('"');

// Far above any real template or template folder; what lies beyond is not looked at.
constexpr qint64 kMaxTemplateBytes = 4 * 1024 * 1024;
constexpr int kMaxTemplates = 5000;

bool isTagChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '#' && u <= '*');
}

bool startsItem(const QString &word) {
  return word.startsWith(QLatin1String("config="), Qt::CaseInsensitive) ||
         word.startsWith(QLatin1String("language="), Qt::CaseInsensitive) ||
         word.startsWith(QLatin1String("vswitch="), Qt::CaseInsensitive) ||
         word.compare(QLatin1String("/v"), Qt::CaseInsensitive) == 0;
}

// The sections of an INI file: names compare without regard to case, the first key of a
// name counts.
class IniText {
public:
  explicit IniText(const QString &text) {
    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      const QString t = line.trimmed();
      if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) continue;
      if (t.startsWith(QLatin1Char('['))) {
        const int close = int(t.indexOf(QLatin1Char(']')));
        section = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed().toLower();
        m_order[section];
        continue;
      }
      const int eq = int(line.indexOf(QLatin1Char('=')));
      if (eq <= 0) continue;
      m_order[section].append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
  }
  QString value(const QString &section, const QString &key) const {
    for (const auto &kv : m_order.value(section.toLower()))
      if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
    return {};
  }
  QList<QPair<QString, QString>> keys(const QString &section) const {
    return m_order.value(section.toLower());
  }

private:
  QMap<QString, QList<QPair<QString, QString>>> m_order;
};

// Field n (from 1) of a comma-separated value; commas inside double quotes do not split, the
// quotes are dropped.
QString csvField(const QString &text, int n) {
  QString out;
  int field = 1;
  bool quoted = false;
  for (const QChar c : text) {
    if (c == kQuote) {
      quoted = !quoted;
      continue;
    }
    if (c == QLatin1Char(',') && !quoted) {
      if (++field > n) break;
      continue;
    }
    if (field == n) out += c;
  }
  return out;
}

std::optional<TemplateInfo> readTemplate(const QString &path, const QString &folder) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const IniText ini(QString::fromLatin1(f.read(kMaxTemplateBytes)));
  TemplateInfo t;
  t.path = QFileInfo(path).absoluteFilePath();
  t.relativePath = QDir(folder).relativeFilePath(t.path);
  t.versionLine = ini.value(QStringLiteral("Zerl"), QStringLiteral("Version"));
  t.description = ini.value(QStringLiteral("Zerl"), QStringLiteral("Description"));
  // The Version line is an instrument line: its fields stand behind the four-character head.
  const QString fields = t.versionLine.mid(4);
  t.model = StripQuotes(TagValue(fields, QLatin1Char('a'))).trimmed();
  if (t.model.isEmpty()) return std::nullopt;
  const QString gui = ini.value(QStringLiteral("General"), QStringLiteral("GUIver")).trimmed();
  if (gui.size() == 1 && isTagChar(gui.at(0))) {
    t.guiTag = gui.at(0);
    t.guiVersion = StripQuotes(TagValue(fields, t.guiTag)).trimmed();
  }
  for (const QString &o : ini.value(QStringLiteral("General"), QStringLiteral("Options"))
                              .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString tag = o.trimmed();
    if (tag.size() == 1 && isTagChar(tag.at(0))) t.optionTags << tag;
  }
  for (const auto &kv : ini.keys(QStringLiteral("Tabs")))
    if (csvField(kv.second, 2) == QLatin1String("Diagnostic")) t.configPages = true;
  return t;
}

QString modelOf(const QString &identity) {
  return StripQuotes(TagValue(identity, QLatin1Char('a'))).trimmed();
}

bool fitsModel(const TemplateInfo &t, const QString &identity, bool configPagesOnly) {
  if (configPagesOnly && !t.configPages) return false;
  if (t.model.compare(modelOf(identity), Qt::CaseInsensitive) != 0) return false;
  const QString fields = t.versionLine.mid(4);
  for (const QString &tag : t.optionTags)
    if (StripQuotes(TagValue(fields, tag.at(0))).trimmed() !=
        StripQuotes(TagValue(identity, tag.at(0))).trimmed())
      return false;
  return true;
}

// The instrument's GUI version as a template reads it: the value of the template's GUI tag.
QString instrumentGui(const TemplateInfo &t, const QString &identity) {
  if (t.guiTag.isNull()) return {};
  return StripQuotes(TagValue(identity, t.guiTag)).trimmed();
}

} // namespace

Request ParseArguments(const QStringList &arguments) {
  Request r;
  bool inConfig = false;
  QStringList configWords;
  // Double quotes seen in the identity so far: inside a quoted text a word is part of the text
  // (a name may hold "/v" or "language=..."), whatever it looks like.
  qsizetype quotes = 0;
  for (const QString &word : arguments) {
    if (inConfig && (quotes % 2 != 0 || !startsItem(word))) {
      configWords << word;
      quotes += word.count(kQuote);
      continue;
    }
    inConfig = false;
    if (word.startsWith(QLatin1String("config="), Qt::CaseInsensitive)) {
      r.hasConfig = true;
      inConfig = true;
      configWords = QStringList{word.mid(7)};
      quotes = word.count(kQuote);
    } else if (word.startsWith(QLatin1String("language="), Qt::CaseInsensitive)) {
      r.language = word.mid(9);
    } else if (word.startsWith(QLatin1String("vswitch="), Qt::CaseInsensitive)) {
      if (word.mid(8).compare(QLatin1String("TVK_CFG"), Qt::CaseInsensitive) == 0)
        r.configPages = true;
    } else if (word.compare(QLatin1String("/v"), Qt::CaseInsensitive) == 0) {
      r.visible = true;
    }
  }
  r.identity = configWords.join(QLatin1Char(' '));
  r.identity.replace(QLatin1String("\\\""), QLatin1String("\""));
  return r;
}

QString TagValue(const QString &text, QChar tag) {
  const int n = int(text.size());
  int i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == tag) break;
    if (c == kQuote) {
      const int close = int(text.indexOf(kQuote, i + 1));
      if (close < 0) return {};
      i = close + 1;
      continue;
    }
    ++i;
  }
  if (i >= n) return {};
  const int start = i + 1;
  if (start < n && text.at(start) == kQuote) {
    const int close = int(text.indexOf(kQuote, start + 1));
    return close < 0 ? text.mid(start) : text.mid(start, close - start + 1);
  }
  int end = start;
  while (end < n && !isTagChar(text.at(end)))
    ++end;
  return text.mid(start, end - start);
}

QString StripQuotes(const QString &value) {
  if (value.size() >= 2 && value.startsWith(kQuote) && value.endsWith(kQuote))
    return value.mid(1, value.size() - 2);
  return value;
}

Catalog ReadCatalog(const QString &folder) {
  Catalog c;
  c.folder = folder;
  if (folder.trimmed().isEmpty()) {
    c.error = QStringLiteral("No template folder is set (the setting \"Template Path\" is empty)");
    return c;
  }
  const QFileInfo fi(folder);
  if (!fi.exists()) {
    c.error = QStringLiteral("The template folder ") + folder + QStringLiteral(" does not exist");
    return c;
  }
  QDir dir(folder);
  if (!fi.isDir() || !fi.isReadable() || !fi.isExecutable() || !dir.isReadable()) {
    c.error = QStringLiteral("The template folder ") + folder + QStringLiteral(" cannot be read");
    return c;
  }
  QStringList files;
  QDirIterator it(folder, {QStringLiteral("*.ini"), QStringLiteral("*.INI")}, QDir::Files,
                  QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
  while (it.hasNext() && files.size() < kMaxTemplates)
    files << it.next();
  files.removeDuplicates();
  std::sort(files.begin(), files.end());
  for (const QString &f : files)
    if (auto t = readTemplate(f, folder)) c.templates.append(*t);
  return c;
}

int CompareVersions(const QString &a, const QString &b) {
  const QStringList pa = a.split(QLatin1Char('.'));
  const QStringList pb = b.split(QLatin1Char('.'));
  for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
    const QString x = pa.value(i, QStringLiteral("0")).trimmed();
    const QString y = pb.value(i, QStringLiteral("0")).trimmed();
    bool okx = false, oky = false;
    const qlonglong nx = x.toLongLong(&okx), ny = y.toLongLong(&oky);
    const int c = okx && oky ? (nx < ny ? -1 : nx > ny ? 1 : 0)
                             : x.compare(y, Qt::CaseInsensitive);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

std::optional<TemplateInfo> ChooseTemplate(const Catalog &catalog, const QString &identity,
                                           bool configPagesOnly) {
  std::optional<TemplateInfo> best;
  for (const TemplateInfo &t : catalog.templates) {
    if (!fitsModel(t, identity, configPagesOnly)) continue;
    const QString own = instrumentGui(t, identity);
    // A template without a GUI version serves every version; one for a newer GUI does not
    // serve an older instrument.
    if (!t.guiVersion.isEmpty() && !own.isEmpty() && CompareVersions(t.guiVersion, own) > 0)
      continue;
    if (!best || CompareVersions(t.guiVersion, best->guiVersion) > 0) best = t;
  }
  return best;
}

QString NoTemplateText(const Catalog &catalog, const QString &identity, bool configPagesOnly) {
  if (!catalog.error.isEmpty()) return catalog.error;
  const QString model = modelOf(identity);
  if (model.isEmpty())
    return QStringLiteral("The instrument's identity names no model: ") + identity;
  // The GUI version as the model's templates read it, else as any template of the folder does.
  QString gui;
  for (const bool sameModel : {true, false})
    for (const TemplateInfo &t : catalog.templates)
      if (gui.isEmpty() && (!sameModel || t.model.compare(model, Qt::CaseInsensitive) == 0))
        gui = instrumentGui(t, identity);
  QString text = configPagesOnly ? QStringLiteral("No template with configuration pages for ")
                                 : QStringLiteral("No template for ");
  text += model;
  if (!gui.isEmpty()) text += QStringLiteral(" (GUI ") + gui + QLatin1Char(')');
  return text + QStringLiteral(" in ") + QDir::toNativeSeparators(catalog.folder);
}

QList<TemplateInfo> OfferedTemplates(const Catalog &catalog, bool configPagesOnly) {
  QList<TemplateInfo> out;
  for (const TemplateInfo &t : catalog.templates)
    if (!configPagesOnly || t.configPages) out.append(t);
  return out;
}

QString TemplateFolder() {
  return zerl::GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"),
                          QStringLiteral("Template Path"));
}

bool WriteAnswers(const QString &fileName, const QString &error) {
  return zerl::SetRegistryTexts(zerl::HKEY_CURRENT_USER,
                                QStringLiteral("Software\\Tavrick\\Patternist3"),
                                {{QStringLiteral("fName"), fileName},
                                 {QStringLiteral("error"), error}});
}

} // namespace patternist
