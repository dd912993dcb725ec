#include "editor/TemplateModel.h"

#include "common/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace zerl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isTagChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '#' && u <= '*');
}

// The value (start, length) of the field whose tag character stands at i.
std::pair<int, int> fieldValueSpan(const QString &line, int i) {
  const int n = int(line.size());
  if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
    const int close = int(line.indexOf(QLatin1Char('"'), i + 2));
    const int end = close < 0 ? n : close + 1;
    return {i + 1, end - (i + 1)};
  }
  int j = i + 1;
  while (j < n && !isTagChar(line[j]))
    ++j;
  return {i + 1, j - (i + 1)};
}

// The value of the first field of `tag` after the head, or start -1. Quoted texts are passed
// over whole so that tags inside them are not found.
std::pair<int, int> taggedFieldSpan(const QString &line, QChar tag) {
  const int n = int(line.size());
  for (int i = 4; i < n; ++i) {
    const QChar c = line[i];
    if (c == tag) return fieldValueSpan(line, i);
    if (c == QLatin1Char('"')) {
      const int close = int(line.indexOf(QLatin1Char('"'), i + 1));
      if (close < 0) break;
      i = close;
    }
  }
  return {-1, 0};
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The fields of a [Tabs] key, checked before anything of the previous template is replaced.
struct TabSpec {
  QString section;
  QString menuCode;
  QString kind; // field 2
  QString caption;
  qint16 count = 0;
  bool visible = false;
};

void templateError(const QString &detail) {
  MsgBox(QStringLiteral("Template error!") + kCrLf + detail, MsgButtons::Ok, MsgIcon::Critical);
}

bool knownTypeWord(const QString &w) {
  static const QStringList words = {
      QStringLiteral("Enter"),  QStringLiteral("Lookup"), QStringLiteral("IdList"),
      QStringLiteral("Select"), QStringLiteral("List"),   QStringLiteral("Bin4"),
      QStringLiteral("Bin8"),   QStringLiteral("NoData"), QStringLiteral("STime"),
      QStringLiteral("Text"),   QStringLiteral("Scale")};
  return words.contains(w);
}

// Entry counts come from a decimal field rounded half to even; the records hold 0 to 999.
std::optional<qint16> entryCount(const QString &text) {
  const double v = std::nearbyint(ReadLeadingNumber(text));
  if (v < 0 || v > kMaxEntries) return std::nullopt;
  return qint16(v);
}

// The words of a condition test: runs of characters other than white space and colons.
QStringList conditionWords(const QString &text) {
  QStringList words;
  int start = -1;
  for (int i = 0; i <= text.size(); ++i) {
    const ushort u = i < text.size() ? text[i].unicode() : ' ';
    const bool separator = u == ':' || u == ' ' || (u >= '\t' && u <= '\r');
    if (!separator && start < 0) start = i;
    if (separator && start >= 0) {
      words << text.mid(start, i - start);
      start = -1;
    }
  }
  return words;
}

void finishLoad() { editorState().view().templateLoaded(); }

TemplateSectionReads &readsOf(const QString &section) {
  return editorState().TemplateReads[section];
}

void registerScaleLink(int tab, const QString &selectorSection, const QString &selectorTag,
                       const QString &scaleSection) {
  EditorState &st = editorState();
  for (ScaleLink &link : st.ScaleLinks) {
    if (link.inUse()) {
      if (link.SelectorSection == selectorSection && link.SelectorTag == selectorTag &&
          link.ScaleSection == scaleSection) {
        link.UsedByTab[tab] = true;
        return;
      }
      continue;
    }
    QString notes;
    if (TemplateKeyCount(scaleSection) == 0)
      notes += kCrLf + QStringLiteral("Invalid scale section: ") + scaleSection;
    if (TemplateKeyCount(selectorSection) == 0)
      notes += kCrLf + QStringLiteral("Invalid units section: ") + selectorSection;
    if (!notes.isEmpty()) {
      MsgBox(QStringLiteral("Template error!") + kCrLf + notes);
      return;
    }
    link.SelectorSection = selectorSection;
    link.SelectorTag = selectorTag;
    link.ScaleSection = scaleSection;
    link.AppliedScale = 0;
    link.UsedByTab[tab] = true;
    return;
  }
  // Every link is taken by other selectors: the definition goes without one.
}

} // namespace

const QList<TemplateDefinition> &SectionDefinitions(const QString &section) {
  TemplateSectionReads &r = readsOf(section);
  if (!r.HaveDefinitions) {
    clsIni &ini = *editorState().TemplateIni;
    // One pass over the section: the name and the value of key k as iniGetKeyName(section, k)
    // and iniGetKeyValue(section, qint16(k)) give them.
    const QStringList keyLines = ini.iniGetKeyLines(section);
    const int n = int(keyLines.size());
    auto nameOf = [](const QString &line) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      return eq < 0 ? line : line.left(eq);
    };
    auto valueOf = [](const QString &line) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      return eq < 0 ? line : line.mid(eq + 1);
    };
    r.Definitions.reserve(n);
    for (int k = 1; k <= n; ++k) {
      // Past 32767 a key has no name, and its 16-bit number wraps.
      const qint16 wrapped = qint16(k);
      TemplateDefinition d{k <= 32767 ? nameOf(keyLines.at(k - 1)) : QString(),
                           wrapped >= 1 ? valueOf(keyLines.at(wrapped - 1)) : QString(),
                           {}};
      GetCsvFields(d.Definition, d.Fields.data(), TemplateDefinition::kKeptFields, false);
      if (d.Name.size() == 1 && d.Name[0].unicode() < 128) r.KeyTags[d.Name[0].unicode()] = true;
      r.SortedNames << d.Name;
      r.Definitions.append(d);
    }
    r.SortedNames.sort(Qt::CaseSensitive);
    r.HaveDefinitions = true;
  }
  return r.Definitions;
}

int TemplateKeyCount(const QString &section) { return int(SectionDefinitions(section).size()); }

QString TemplateValue(const QString &section, const QString &key) {
  SectionDefinitions(section);
  TemplateSectionReads &r = readsOf(section);
  auto it = r.Values.constFind(key);
  if (it != r.Values.constEnd()) return *it;
  // A key line matches when it begins with the key's text; when no key name does (and the text
  // holds no "=" that could reach into a value), the reader has nothing to find.
  const auto at = std::lower_bound(r.SortedNames.cbegin(), r.SortedNames.cend(), key);
  const bool mayMatch =
      key.contains(QLatin1Char('=')) || (at != r.SortedNames.cend() && at->startsWith(key));
  const QString value =
      mayMatch ? editorState().TemplateIni->iniGetKeyValue(section, key) : QString();
  r.Values.insert(key, value);
  return value;
}

const TemplateDefinition &TemplateEntry(const QString &section, int ordinal) {
  static const TemplateDefinition none;
  const QList<TemplateDefinition> &defs = SectionDefinitions(section);
  if (ordinal < 1 || ordinal > defs.size()) return none;
  return defs[ordinal - 1];
}

void ForgetTemplateReads() { editorState().TemplateReads.clear(); }

QString EntryTagValue(const QString &line, const QString &tag) {
  if (tag.size() != 1) return QString();
  return GetTaggedValue(line, tag[0], 5);
}

LineTags::LineTags(const QString &line) : m_line(line) {
  m_spans.fill({-1, 0});
  const int n = int(line.size());
  for (int i = 4; i < n; ++i) {
    const QChar c = line[i];
    if (c == QLatin1Char('"')) {
      const int close = int(line.indexOf(QLatin1Char('"'), i + 1));
      if (close < 0) break;
      i = close;
      continue;
    }
    if (!isTagChar(c) || m_spans[c.unicode()].first >= 0) continue;
    // The first field of a tag counts; a following quoted value is passed over by the loop.
    m_spans[c.unicode()] = fieldValueSpan(line, i);
  }
}

QString LineTags::value(const QString &tag) const {
  if (tag.size() != 1 || tag[0].unicode() >= 128) return QString();
  const auto [start, length] = m_spans[tag[0].unicode()];
  return start < 0 ? QString() : m_line.mid(start, length);
}

bool ReplaceEntryTagValue(QString &line, const QString &tag, const QString &value) {
  if (tag.size() != 1) return false;
  const auto [start, length] = taggedFieldSpan(line, tag[0]);
  if (start < 0) return false;
  line.replace(start, length, value);
  return true;
}

std::optional<qint16> ReadWholeNumber(const QString &text) {
  int b = 0, e = int(text.size());
  while (b < e && isBlank(text[b]))
    ++b;
  while (e > b && isBlank(text[e - 1]))
    --e;
  // Sign, digits with an optional point, an optional exponent: nothing else may stand there.
  int i = b;
  if (i < e && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  bool digits = false;
  while (i < e && text[i].unicode() >= '0' && text[i].unicode() <= '9')
    ++i, digits = true;
  if (i < e && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < e && text[i].unicode() >= '0' && text[i].unicode() <= '9')
      ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < e && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    ++i;
    if (i < e && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    bool expDigits = false;
    while (i < e && text[i].unicode() >= '0' && text[i].unicode() <= '9')
      ++i, expDigits = true;
    if (!expDigits) return std::nullopt;
  }
  if (i != e) return std::nullopt;
  const double r = std::nearbyint(ReadLeadingNumber(text.mid(b, e - b)));
  if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
    return std::nullopt;
  return qint16(r);
}

float ReadSingle(const QString &text) {
  // Plain decimal numbers, by far the most common, are read directly; anything else (blanks,
  // a "+", letters) goes through the general reader.
  char buf[64];
  const int n = int(std::min<qsizetype>(text.size(), sizeof buf));
  int i = 0;
  for (; i < n; ++i) {
    const ushort u = text[i].unicode();
    if (u >= 128) break;
    buf[i] = char(u);
  }
  const int first = i > 0 && buf[0] == '-' ? 1 : 0;
  if (i > first && ((buf[first] >= '0' && buf[first] <= '9') || buf[first] == '.') &&
      i < int(sizeof buf)) {
    double v = 0;
    const auto r = std::from_chars(buf, buf + i, v);
    if (r.ec == std::errc()) return float(v);
  }
  return float(ReadLeadingNumber(text));
}

TabStripLayout TabStripLayoutFor(int n) {
  if (n < 7) return TabStripLayout{n, 7580, 900, 660, 1520, 600};
  if (n <= 12) return TabStripLayout{int(std::nearbyint(n / 2.0 + 0.5)), 7700, 840, 760, 1680, 530};
  return TabStripLayout{int(std::nearbyint(n / 3.0 + 0.5)), 7820, 780, 1000, 1850, 480};
}

bool TemplateVersionAccepted(const QString &required, const QString &program) {
  return !(ReadLeadingNumber(required) > ReadLeadingNumber(program));
}

QString ProgramMajorMinor() {
  return QString::number(ZERL_VERSION_MAJOR) + QLatin1Char('.') +
         QString::number(ZERL_VERSION_MINOR);
}

void ResetTabStrip() {
  EditorState &st = editorState();
  const int previous = st.ShownTab;
  st.ShownTab = 0;
  for (TabView &t : st.Tabs)
    t.Enabled = false;
  st.PageVisible = false;
  st.PageOffset = 0;
  st.view().tabStripReset(previous);
}

DataTab *TabAt(int index) {
  if (index < 0 || index >= editorState().TabCount || index >= kDataTabCount) return nullptr;
  return &DataTabs()[index];
}

QString CurrentEntryOf(int index) {
  const DataTab *t = TabAt(index);
  if (!t || t->Current < 0 || t->Current > kMaxEntries) return QString();
  return t->Entries[t->Current];
}

qint16 FindTabIndex(const QString &section) {
  const EditorState &st = editorState();
  const int n = std::min<int>(st.TabCount, kDataTabCount);
  for (int m = 0; m < n; ++m)
    if (DataTabs()[m].Section == section) return qint16(m);
  templateError(QStringLiteral("Invalid section name: ") + section);
  return st.TabCount;
}

bool LoadTemplate(const QString &path) {
  EditorState &st = editorState();
  st.TemplateInvalid = false;
  ResetTabStrip();

  st.TemplateIni = std::make_unique<clsIni>();
  ForgetTemplateReads();
  clsIni &ini = *st.TemplateIni;
  if (!ini.iniLoad(path, true) || ini.iniNumSections() <= 4) {
    MsgBox(QStringLiteral("Could not find valid INI File"));
    st.TemplateInvalid = true;
    finishLoad();
    return false;
  }

  const QString required = ini.iniGetKeyValue(QStringLiteral("General"),
                                              QStringLiteral("zrVersion"), QStringLiteral("0.0"));
  if (!TemplateVersionAccepted(required, ProgramMajorMinor())) {
    MsgBox(
        QStringLiteral("The Zerl Utility must be updated to use this template or data.\rVersion ") +
            required + QStringLiteral(" or newer is required."),
        MsgButtons::Ok, MsgIcon::Critical);
    st.TemplateInvalid = true;
    finishLoad();
    return false;
  }

  // Read and check every tab first, so that a refused template leaves the previous tabs alone.
  const QList<TemplateDefinition> &tabKeys = SectionDefinitions(QStringLiteral("Tabs"));
  const int tabCount = int(tabKeys.size());
  auto refuse = [&](const QString &detail) {
    templateError(detail);
    st.TemplateInvalid = true;
    finishLoad();
    return false;
  };
  if (tabCount > kDataTabCount)
    return refuse(QStringLiteral("Too many tabs: ") + QString::number(tabCount) +
                  QStringLiteral(" (at most ") + QString::number(kDataTabCount) + QLatin1Char(')'));

  std::vector<TabSpec> specs(tabCount);
  for (int m = 0; m < tabCount; ++m) {
    TabSpec &s = specs[m];
    s.section = tabKeys[m].Name;
    s.menuCode = tabKeys[m].field(1);
    s.kind = tabKeys[m].field(2);
    s.caption = tabKeys[m].field(3);
    s.visible = s.kind == QLatin1String("Yes") || s.kind == QLatin1String("Diagnostic");
    const QString countText = tabKeys[m].field(5);
    std::optional<qint16> count = entryCount(countText);
    if (!count)
      return refuse(QStringLiteral("Invalid entry count: ") + s.section + QLatin1Char(',') +
                    countText);
    if (*count == 0 && s.section == QLatin1String("Test Data")) {
      const QString t = ini.iniGetKeyValue(QStringLiteral("General"), QStringLiteral("MaxTest"),
                                           QStringLiteral("1"));
      count = entryCount(t);
      if (!count) return refuse(QStringLiteral("Invalid entry count: MaxTest=") + t);
    } else if (*count == 0 && s.section == QLatin1String("Sequence Data")) {
      const QString t = ini.iniGetKeyValue(QStringLiteral("General"), QStringLiteral("MaxSeq"),
                                           QStringLiteral("0"));
      count = entryCount(t);
      if (!count) return refuse(QStringLiteral("Invalid entry count: MaxSeq=") + t);
    }
    s.count = *count;

    // The pages the editor can show must fit the parameter table and name known types; an
    // unknown type word found later, with edits made, would cost the user those edits.
    if (m == 0 || !s.visible) continue;
    const QList<TemplateDefinition> &defs = SectionDefinitions(s.section);
    const int keys = int(defs.size());
    if (keys > kParamSlots)
      return refuse(QStringLiteral("Too many parameters in section ") + s.section +
                    QStringLiteral(": ") + QString::number(keys) + QStringLiteral(" (at most ") +
                    QString::number(kParamSlots) + QLatin1Char(')'));
    for (const TemplateDefinition &d : defs) {
      if (!knownTypeWord(d.field(2))) {
        MsgBox(QStringLiteral("Error in template file: unknown data type: \r") + d.Definition);
        st.TemplateInvalid = true;
        finishLoad();
        return false;
      }
    }
  }

  for (ScaleLink &link : st.ScaleLinks)
    link = ScaleLink{};

  st.TabCount = qint16(tabCount);
  int visible = 0;
  for (int m = 0; m < kDataTabCount; ++m) {
    TabView &view = st.Tabs[m];
    if (m >= tabCount) {
      view = TabView{};
      continue;
    }
    const TabSpec &s = specs[m];
    DataTab &tab = DataTabs()[m];
    tab.Section = s.section;
    tab.MenuCode = s.menuCode;
    tab.IsDiagnostic = s.kind == QLatin1String("Diagnostic");
    tab.Count = s.count;
    tab.Current = s.count != 0 ? 1 : 0;
    view.Caption = QString(s.caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (s.visible) {
      ++visible;
      for (const TemplateDefinition &d : SectionDefinitions(s.section))
        if (d.field(2) == QLatin1String("Scale"))
          registerScaleLink(m, d.field(3), d.field(4), d.field(5));
    }
    view.Visible = s.visible;
    view.Enabled = s.visible;
  }

  for (ScaleLink &link : st.ScaleLinks) {
    if (!link.inUse()) break;
    link.SelectorTab = 0;
    for (int m = 0; m < tabCount; ++m)
      if (DataTabs()[m].Section == link.SelectorSection) {
        link.SelectorTab = qint16(m);
        break;
      }
  }

  st.VisibleTabCount = visible;
  st.StripLayout = TabStripLayoutFor(visible);
  finishLoad();
  return true;
}

void RefreshAllScales() {
  for (ScaleLink &link : editorState().ScaleLinks) {
    if (!link.inUse()) break;
    const DataTab *tab = TabAt(link.SelectorTab);
    if (!tab || tab->Count != 0) continue;
    link.AppliedScale =
        ReadWholeNumber(EntryTagValue(tab->Entries[0], link.SelectorTag)).value_or(0);
  }
}

void RefreshTabScales() {
  EditorState &st = editorState();
  for (ScaleLink &link : st.ScaleLinks) {
    if (!link.inUse()) break;
    if (link.SelectorTab != st.ShownTab) continue;
    const DataTab *tab = TabAt(link.SelectorTab);
    if (!tab || tab->Count <= 0) continue;
    const QString entry = CurrentEntryOf(link.SelectorTab);
    if (entry.isEmpty()) {
      link.AppliedScale = 0;
      continue;
    }
    if (const auto v = ReadWholeNumber(EntryTagValue(entry, link.SelectorTag)))
      link.AppliedScale = *v;
  }
}

bool EvalCondition(const QString &list) {
  EditorState &st = editorState();
  QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
  const int n = int(items.size());
  int i = 0;
  quint16 mask = 0;
  int tests = 0;
  while (i + 2 < n) {
    const QString &first = items[i];
    if (!first.isEmpty() && first[0].unicode() >= '0' && first[0].unicode() <= '9') break;
    // A mask of more tests than it can hold cannot be compared: the list is false.
    if (tests == kMaxConditionTests) return false;
    const QString line =
        first == QLatin1String("Version") ? st.InstrumentLine : CurrentEntryOf(FindTabIndex(first));
    const QStringList words = conditionWords(items[i + 1]);
    if (words.size() < 3) return false;
    const float v = ReadSingle(EntryTagValue(line, words[0]));
    const QString &op = words[1];
    bool result = false;
    if (op == QLatin1String("EQ")) {
      for (int w = 2; w < words.size() && !result; ++w)
        result = ReadSingle(words[w]) == v;
    } else if (op == QLatin1String("NE")) {
      result = v != ReadSingle(words[2]);
    } else if (op == QLatin1String("LT")) {
      result = v < ReadSingle(words[2]);
    } else if (op == QLatin1String("GT")) {
      result = v > ReadSingle(words[2]);
    }
    if (result) mask |= quint16(1u << tests);
    ++tests;
    i += 2;
  }
  // The accepted values; one that is not a number matches no mask.
  for (; i < n; ++i) {
    bool found = false;
    const QString t = items[i].trimmed();
    const double accepted = ReadLeadingNumber(t, &found);
    if (found && ReadWholeNumber(t) && accepted == double(mask)) return true;
  }
  return false;
}

} // namespace zerl
