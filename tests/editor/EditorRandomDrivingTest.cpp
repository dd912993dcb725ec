// The editor window driven at random, as a user would: edits of every kind, box leaves, tab
// switches, entry changes, page flips, Check/Repair (completed and aborted at random points, at
// tab boundaries too), Copy To, Set Default Data, Delete Data, Export and Save. Beside the window
// runs a model of the file the user's own edits make; after every Save each data line of the file
// must equal the model's. A failure names its seed: ZERL_EDITOR_SEED=n runs that one seed alone,
// ZERL_EDITOR_SEEDS=n runs n seeds.
#include "EditorWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeEdit>
#include <map>
#include <random>

using namespace zerl;
using namespace zerl::test;

namespace {

// The sanitizer build runs about seven times slower: fewer seeds keep it near 20 s there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultSeeds = 30;
#else
constexpr int kDefaultSeeds = 48;
#endif
constexpr int kStepsPerSeed = 80;

enum Kind { Typed, Text, Pick, Digits, Picker };
struct Param {
  char tag;
  Kind kind;
  int bits = 0;     // Digits: 4 or 8; Text: the maximum length
  int pickBase = 0; // Pick: the value of the list's first row
};

struct Section {
  const char *name;
  int tab;
  bool multi;
  QString keys; // the section's keys in order (headings included)
  std::vector<Param> editable;
};

// The parts of the fixture template the driver edits. Selectors, limits that other values depend
// on and the test type stay as they are, so that no value ever leaves its limits and the model
// needs no rescaling or repair of its own.
const std::vector<Section> &sections() {
  static const std::vector<Section> s = [] {
    std::vector<Section> v;
    v.push_back({"Setup", 1, false, QStringLiteral("uabxgimkopq"),
                 {{'a', Typed}, {'b', Typed}, {'i', Pick, 0, 0}, {'m', Digits, 4},
                  {'k', Typed}, {'o', Text, 16}}});
    v.push_back({"Test Data", 2, true, QStringLiteral("tnlhdsrcw"),
                 {{'n', Text, 12}, {'l', Typed}, {'h', Typed}, {'d', Picker}, {'s', Typed},
                  {'c', Pick, 0, 1}, {'w', Digits, 8}}});
    v.push_back({"Channels", 3, true, QStringLiteral("nyfqj"),
                 {{'n', Text, 10}, {'y', Pick, 0, 0}, {'f', Typed}, {'j', Pick, 0, 0}}});
    Section longTab{"Long", 6, false, QString(), {}};
    for (int i = 0; i < 30; ++i) {
      const char tag = char(i < 26 ? 'a' + i : 'A' + i - 26);
      longTab.keys += QLatin1Char(tag);
      longTab.editable.push_back({tag, Typed});
    }
    v.push_back(longTab);
    return v;
  }();
  return s;
}
const Section *sectionOfTab(int tab) {
  for (const Section &s : sections())
    if (s.tab == tab) return &s;
  return nullptr;
}

bool isTagChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '#' && u <= '*');
}

// A data line's fields, as the file holds them: a tag, then a quoted text or the characters up
// to the next tag.
std::vector<std::pair<QChar, QString>> fieldsOf(const QString &line) {
  std::vector<std::pair<QChar, QString>> out;
  int i = 4;
  while (i < line.size()) {
    const QChar tag = line[i++];
    int j = i;
    if (j < line.size() && line[j] == QLatin1Char('"')) {
      j = int(line.indexOf(QLatin1Char('"'), j + 1));
      j = j < 0 ? int(line.size()) : j + 1;
    } else {
      while (j < line.size() && !isTagChar(line[j]))
        ++j;
    }
    out.emplace_back(tag, line.mid(i, j - i));
    i = j;
  }
  return out;
}
QString valueOf(const QString &line, QChar tag) {
  for (const auto &[t, v] : fieldsOf(line))
    if (t == tag) return v;
  return QString();
}
QString withValue(const QString &line, QChar tag, const QString &value) {
  QString out = line.left(4);
  for (const auto &[t, v] : fieldsOf(line))
    out += t + (t == tag ? value : v);
  return out;
}

// A typed text as the box fits it: its own surrounding quotes dropped, quotes inside made
// apostrophes, ". " closed up when too long, then cut (from the end when it ends in a digit).
QString fitted(QString t, int max) {
  if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
    t = t.mid(1, t.size() - 2);
  t.replace(QLatin1Char('"'), QLatin1Char('\''));
  if (t.size() > max) t.replace(QStringLiteral(". "), QStringLiteral("."));
  if (t.size() > max) t = t.back().isDigit() ? t.right(max) : t.left(max);
  return QLatin1Char('"') + t + QLatin1Char('"');
}

QStringList fixtureTemplate() {
  QFile f(editorFixture("recorder.ini"));
  f.open(QIODevice::ReadOnly);
  QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
  if (lines.size() == 1) lines = lines.first().split(QLatin1Char('\n'));
  const qsizetype factory = lines.indexOf(QStringLiteral("Factory=F000,No,Factory,,0"));
  lines.insert(factory + 1, QStringLiteral("Long=L000,Yes,Long,,0"));
  lines << QStringLiteral("[Long]");
  for (int i = 0; i < 30; ++i)
    lines << QStringLiteral("%1=P%2,Enter,0,100")
                 .arg(QLatin1Char(char(i < 26 ? 'a' + i : 'A' + i - 26)))
                 .arg(i + 1);
  return lines;
}

QStringList fixtureFile() {
  QString longLine = QStringLiteral("L000");
  for (int i = 0; i < 30; ++i)
    longLine += QLatin1Char(char(i < 26 ? 'a' + i : 'A' + i - 26)) + QString::number(i);
  return {";Zerl Editor v3.1.27",
          "[Description]=Driven at random",
          "I000a\"DL-40\"b2.10c4v\"1.3\"s1234",
          "S000u0a-10b90g1i1m5k7o\"Lab 2\"p1q50",
          "T001t0n\"Warm up\"l-20h120d600s25r5c1w3",
          "T002t1n\"Ramp\"l0h100d3600s80r0c2w0",
          "T003t2n\"Hold\"l10h90d1200s50r1c1w255",
          "C001n\"Inlet\"y0f50q0j1",
          "C002n\"Outlet\"y1f3q1j2",
          ";D000h1234v24.5",
          "F000k1c0",
          longLine};
}

// What the file must hold: the entries the user's edits made, by tab and entry.
struct FileModel {
  std::map<int, std::map<int, QString>> entries; // tab -> entry -> line (empty: no data)
  QString instrument;

  void load(const QStringList &file) {
    for (const QString &l : file) {
      if (l.startsWith(QLatin1Char('I'))) instrument = l;
      else if (l.startsWith(QLatin1Char('S'))) entries[1][0] = l;
      else if (l.startsWith(QLatin1Char('T'))) entries[2][l.mid(1, 3).toInt()] = l;
      else if (l.startsWith(QLatin1Char('C'))) entries[3][l.mid(1, 3).toInt()] = l;
      else if (l.startsWith(QLatin1Char('F'))) entries[5][0] = l;
      else if (l.startsWith(QLatin1Char('L'))) entries[6][0] = l;
    }
  }
  // The data lines in the editor's order: the instrument line, single-entry tabs, then every
  // entry of the tabs of many entries.
  QStringList lines() const {
    QStringList out{instrument};
    for (int t : {1, 5, 6})
      if (entries.count(t) && entries.at(t).count(0)) out << entries.at(t).at(0);
    for (int t : {2, 3})
      if (entries.count(t))
        for (const auto &[e, line] : entries.at(t))
          if (line.size() > 4) out << line;
    return out;
  }
  QString &at(int tab, int entry) { return entries[tab][entry]; }
};

QString defaultLine(int tab, int entry) {
  const QString n = QString::number(entry);
  const QString head = QStringLiteral("%1").arg(entry, 3, 10, QLatin1Char('0'));
  if (tab == 2)
    return QStringLiteral("T") + head + QStringLiteral("t0n\"Step ") + n +
           QStringLiteral("\"l-20h120d600s25r1c1w0");
  return QStringLiteral("C") + head + QStringLiteral("n\"Input ") + n +
         QStringLiteral("\"y0f10q0j1");
}

int entryCount(int tab) { return tab == 2 ? 6 : tab == 3 ? 4 : 0; }

} // namespace

class EditorRandomDriving : public EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    tpl = std::make_unique<TempTemplate>(fixtureTemplate());
    templatePath = tpl->path();
  }

  // One run: a fresh window on the fixture and `steps` random actions.
  void drive(unsigned seed, int steps) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    auto chance = [&](int percent) { return pick(100) < percent; };

    const QString dataFile = writeFile(QStringLiteral("driven.tav"), crlfLines(fixtureFile()));
    const QString target = scratch.path() + QStringLiteral("/driven-saved.tav");
    frmEdit &w = openWindow(dataFile);
    ASSERT_FALSE(editorState().TemplateInvalid);
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    FileModel model;
    model.load(fixtureFile());
    int shownTab = 0;
    QStringList trail;
    auto say = [&](const QString &what) { trail << what; };

    auto currentEntry = [&](int tab) {
      return entryCount(tab) ? w.txtCopyFrom()->text().toInt() : 0;
    };
    auto checkSaved = [&](const char *how) {
      ++counts.saves;
      const QStringList saved = dataLinesOf(readFile(target));
      ASSERT_EQ(saved, model.lines()) << "seed " << seed << ", after " << how << "; actions:\n  "
                                      << trail.join(QStringLiteral("\n  ")).toStdString();
    };
    auto save = [&] {
      dialogs.fileAnswers.push_back(ScriptedDialogs::accept(target));
      w.cmdSave_Click();
      dialogs.fileAnswers.clear();
    };

    for (int step = 0; step < steps; ++step) {
      const Section *sec = sectionOfTab(shownTab);
      const int entry = sec ? currentEntry(shownTab) : 0;
      const bool noData = sec && w.pageCaption()->text().contains(QLatin1String("NO DATA"));
      const int roll = pick(100);
      dialogs.calls.clear();

      if (roll < 30 && sec && !noData) {
        // An edit of a box the page shows and lets the user change.
        const int offset = w.pageCaption()->text() == QLatin1String("Page 2 of 2") ? 28 : 0;
        std::vector<std::pair<int, Param>> usable;
        for (int i = 0; i < 28; ++i) {
          const int k = offset + i;
          if (k >= sec->keys.size()) break;
          if (!w.Text1(i)->isVisible() || !w.Text1(i)->isEnabled()) continue;
          for (const Param &p : sec->editable)
            if (QLatin1Char(p.tag) == sec->keys[k]) usable.emplace_back(i, p);
        }
        if (usable.empty()) continue;
        const auto [box, p] = usable[size_t(pick(int(usable.size())))];
        QString &line = model.at(shownTab, entry);
        ++counts.edits;
        w.Text1(box)->setFocus();
        switch (p.kind) {
        case Typed: {
          // Within the limits the box's tooltip gives.
          const QStringList lim = w.Text1(box)->toolTip().split(QStringLiteral(" to "));
          const int lo = int(std::ceil(lim.value(0).toDouble()));
          const int hi = int(std::floor(lim.value(1).toDouble()));
          const int x = lo + pick(hi - lo + 1);
          w.Text1(box)->setText(QString::number(x));
          line = withValue(line, QLatin1Char(p.tag), QString::number(x));
          say(QStringLiteral("type %1 into %2 (%3 %4)").arg(x).arg(p.tag).arg(shownTab).arg(entry));
          break;
        }
        case Text: {
          static const QString alphabet = QStringLiteral("abcXYZ 0189.");
          QString t;
          for (int n = pick(p.bits + 5); n > 0; --n)
            t += alphabet[pick(int(alphabet.size()))];
          w.Text1(box)->setText(t);
          line = withValue(line, QLatin1Char(p.tag), fitted(t, p.bits));
          say(QStringLiteral("type '%1' into %2 (%3 %4)").arg(t).arg(p.tag).arg(shownTab).arg(entry));
          break;
        }
        case Pick: {
          if (!w.List1()->isVisible() || w.List1()->count() == 0) break;
          const int row = pick(w.List1()->count());
          w.pickListRow(row);
          line = withValue(line, QLatin1Char(p.tag), QString::number(row + p.pickBase));
          say(QStringLiteral("pick row %1 of %2 (%3 %4)").arg(row).arg(p.tag).arg(shownTab).arg(entry));
          break;
        }
        case Digits: {
          const int j = pick(p.bits);
          w.toggleBinaryDigit(j);
          const int v = valueOf(line, QLatin1Char(p.tag)).toInt() ^ (1 << j);
          line = withValue(line, QLatin1Char(p.tag), QString::number(v));
          say(QStringLiteral("digit %1 of %2 (%3 %4)").arg(j).arg(p.tag).arg(shownTab).arg(entry));
          break;
        }
        case Picker: {
          w.DTPicker1()->setFocus(); // the user clicks into the picker
          const int h = pick(24), m = pick(60), s = pick(60);
          w.setPickerTime(h, m, s);
          const int secs = std::clamp(h * 3600 + m * 60 + s, 10, 86400);
          line = withValue(line, QLatin1Char(p.tag), QString::number(secs));
          say(QStringLiteral("picker %1 for %2 (%3 %4)").arg(secs).arg(p.tag).arg(shownTab).arg(entry));
          break;
        }
        }
      } else if (roll < 44) {
        static const int tabs[] = {0, 1, 2, 3, 4, 6};
        shownTab = tabs[pick(6)];
        w.selectTab(shownTab);
        say(QStringLiteral("tab %1").arg(shownTab));
      } else if (roll < 52 && sec && sec->multi) {
        const int n = 1 + pick(entryCount(shownTab));
        w.txtCopyFrom()->setFocus();
        w.txtCopyFrom()->setText(QString::number(n));
        say(QStringLiteral("entry %1").arg(n));
      } else if (roll < 57 && shownTab == 6) {
        w.cmdPage_Click();
        say(QStringLiteral("page flip"));
      } else if (roll < 60) {
        w.findChild<QCheckBox *>(QStringLiteral("chkShowTags"))->toggle();
        w.chkShowTags_Click();
        say(QStringLiteral("show tags"));
      } else if (roll < 67) {
        // Check/Repair: its save question answered either way, the walk completed or stopped at
        // a tab boundary or at an entry.
        const bool yes = chance(50);
        dialogs.messageAnswers = {yes ? MsgResult::Yes : MsgResult::No};
        dialogs.fileAnswers.push_back(ScriptedDialogs::accept(target));
        const bool changed = editorState().DataChanged;
        QString how = QStringLiteral("completed");
        if (chance(60)) {
          static const int walked[] = {1, 2, 3, 4, 6};
          const int t = walked[pick(5)];
          const int e = chance(50) ? -1 : (entryCount(t) ? 1 + pick(entryCount(t)) : 0);
          closeCheckingAt(t, e);
          how = QStringLiteral("stopped at tab %1 entry %2").arg(t).arg(e);
        }
        const int closesBefore = progressState().Window ? progressState().Window->closeCount() : 0;
        w.cmdRepair_Click();
        dialogs.fileAnswers.clear();
        ++counts.repairs;
        if (progressState().Window && progressState().Window->closeCount() > closesBefore)
          ++counts.stopped;
        say(QStringLiteral("check/repair %1, %2").arg(how, changed ? (yes ? "saved" : "not saved") : "no question"));
        if (changed && yes) checkSaved("the save of Check/Repair");
        ASSERT_TRUE(w.repairLogVisible()) << "seed " << seed;
        EXPECT_FALSE(w.txtRepair()->toPlainText().contains(QLatin1String(" -> ")))
            << "seed " << seed << ": the fixture needs no repair\n"
            << w.txtRepair()->toPlainText().toStdString() << "\n  "
            << trail.join(QStringLiteral("\n  ")).toStdString();
        w.btnRepairExit_Click();
        for (QTimer *t : w.findChildren<QTimer *>())
          if (t->objectName().isEmpty() && t->interval() == 0) t->deleteLater();
        shownTab = editorState().ShownTab;
        w.activateWindow();
        QApplication::setActiveWindow(&w);
      } else if (roll < 72) {
        dialogs.fileAnswers.push_back(
            ScriptedDialogs::accept(scratch.path() + QStringLiteral("/driven.csv")));
        w.cmdExport_Click();
        say(QStringLiteral("export"));
      } else if (roll < 84) {
        save();
        say(QStringLiteral("save"));
        checkSaved("Save");
      } else if (roll < 89 && sec && sec->multi) {
        const int to = 1 + pick(entryCount(shownTab));
        const bool yes = chance(70);
        dialogs.messageAnswers = {yes ? MsgResult::Yes : MsgResult::No};
        w.txtCopyTo()->setFocus();
        w.txtCopyTo()->setText(QString::number(to));
        const QString from = model.at(shownTab, entry);
        const bool asked = !model.at(shownTab, to).isEmpty();
        w.cmdCopy_Click();
        if (!from.isEmpty() && (!asked || yes)) {
          QString copy = from;
          copy.replace(1, 3, QStringLiteral("%1").arg(to, 3, 10, QLatin1Char('0')));
          QString id = valueOf(copy, QLatin1Char('n'));
          if (id.size() > 3) {
            id[1] = QLatin1Char('*');
            copy = withValue(copy, QLatin1Char('n'), id);
          }
          model.at(shownTab, to) = copy;
        }
        say(QStringLiteral("copy %1 to %2 (%3)").arg(entry).arg(to).arg(yes ? "yes" : "no"));
      } else if (roll < 93 && sec && sec->multi) {
        const bool yes = chance(60);
        dialogs.messageAnswers = {yes ? MsgResult::Yes : MsgResult::No};
        w.cmdDeleteData_Click();
        if (yes && entry > 1) model.at(shownTab, entry).clear();
        say(QStringLiteral("delete %1 (%2)").arg(entry).arg(yes ? "yes" : "no"));
      } else if (roll < 96 && sec && sec->multi) {
        const bool yes = chance(60);
        dialogs.messageAnswers = {yes ? MsgResult::Yes : MsgResult::No};
        const bool asked = !noData;
        w.cmdDefData_Click();
        if (!asked || yes) model.at(shownTab, entry) = defaultLine(shownTab, entry);
        say(QStringLiteral("set default %1 (%2)").arg(entry).arg(yes ? "yes" : "no"));
      } else {
        // The box is left for the tab strip.
        w.SSTab1()->setFocus();
        say(QStringLiteral("leave"));
      }
      // Between Saves too: every entry but the one on show (whose edits may wait in the page
      // until the next store) holds what the model says.
      const int shownEntry = sectionOfTab(shownTab) ? currentEntry(shownTab) : -1;
      for (const auto &[t, list] : model.entries)
        for (int e = 0; e <= 6; ++e) {
          if (t == shownTab && e == shownEntry) continue;
          const QString want = list.count(e) ? list.at(e) : QString();
          ASSERT_EQ(DataTabs()[t].Entries[e], want)
              << "seed " << seed << ", tab " << t << " entry " << e << "; actions:\n  "
              << trail.join(QStringLiteral("\n  ")).toStdString();
        }
      for (const QString &m : dialogs.messages())
        ASSERT_TRUE(m == QLatin1String("ARE YOU SURE?") ||
                    m.startsWith(QLatin1String("Overwrite Data")) ||
                    m == QLatin1String("Do you want to save your changes first?") ||
                    m.startsWith(QLatin1String("00:00:10 to "))) // the picker's limits
            << "seed " << seed << ": unexpected box " << m.toStdString() << "\n  "
            << trail.join(QStringLiteral("\n  ")).toStdString();
    }
    save();
    say(QStringLiteral("final save"));
    checkSaved("the final Save");
    editorState().DataChanged = false;
    window->close();
    window.reset();
  }

  std::unique_ptr<TempTemplate> tpl;
  struct {
    int edits = 0, saves = 0, repairs = 0, stopped = 0;
  } counts;
};

TEST_F(EditorRandomDriving, EverySavedLineIsWhatTheUsersEditsMadeOfIt) {
  if (qEnvironmentVariableIsSet("ZERL_EDITOR_SEED")) {
    drive(unsigned(qEnvironmentVariableIntValue("ZERL_EDITOR_SEED")), kStepsPerSeed);
    return;
  }
  const int seeds = qEnvironmentVariableIsSet("ZERL_EDITOR_SEEDS")
                        ? qEnvironmentVariableIntValue("ZERL_EDITOR_SEEDS")
                        : kDefaultSeeds;
  for (int s = 1; s <= seeds && !HasFatalFailure(); ++s) {
    SCOPED_TRACE(testing::Message() << "seed " << s << " (ZERL_EDITOR_SEED=" << s << ")");
    drive(unsigned(s), kStepsPerSeed);
  }
  std::printf("%d seeds: %d edits, %d saves checked, %d Check/Repair runs (%d stopped)\n", seeds,
              counts.edits, counts.saves, counts.repairs, counts.stopped);
}
