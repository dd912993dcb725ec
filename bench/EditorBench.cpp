// A full-size template (25 tabs, one tab of 999 entries) and its data file: load the template,
// place the data lines, then load and store every entry of every tab as the editor's
// Check/Repair walk does.
#include "common/DataTab.h"
#include "common/Utilities.h"
#include "common/frmProgress.h"
#include "editor/DataLines.h"
#include "editor/EditorFiles.h"
#include "editor/EditorState.h"
#include "editor/EntryOps.h"
#include "editor/TemplateLauncher.h"
#include "platform/cRegistry.h"
#include "editor/ParamDefs.h"
#include "editor/TemplateModel.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace zerl;

namespace {

class SilentDialogs : public IDialogs {
public:
  int boxes = 0;
  MsgResult messageBox(const QString &text, MsgButtons, MsgIcon, const QString &) override {
    if (boxes++ < 3) std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
    return MsgResult::Ok;
  }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &) override {
    return {};
  }
  FileDialogResult openFile(const FileDialogRequest &) override { return {}; }
  FileDialogResult saveFile(const FileDialogRequest &) override { return {}; }
};

const char kTags[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$%&'()*";

struct Generated {
  QStringList ini;
  QStringList data;
};

// One parameter definition and a value for it, by position in its section.
struct Param {
  QString definition;
  QString value; // empty: a heading
};

Param paramFor(int k, const QString &section, bool isTestData) {
  const QString label = QStringLiteral("Parameter %1").arg(k);
  switch (k % 12) {
  case 0:
    return {label + QStringLiteral(",NoData"), QString()};
  case 1:
    return {label + QStringLiteral(",Select,Off,Low,High"), QStringLiteral("1")};
  case 2:
    return {label + QStringLiteral(",Text,16"), QStringLiteral("\"Item %1\"").arg(k)};
  case 3:
    return {label + QStringLiteral(",Scale,Setup,u,Temperature"), QStringLiteral("25.5")};
  case 4:
    return {label + QStringLiteral(",STime,0,86400"), QStringLiteral("3600")};
  case 5:
    return {label + QStringLiteral(",Bin8"), QStringLiteral("129")};
  case 6:
    return {label + QStringLiteral(",List,Off,0,On,1,Auto,2"), QStringLiteral("2")};
  case 7:
    return isTestData ? Param{label + QStringLiteral(",Lookup,Test Data,b,Rate Limits"),
                              QStringLiteral("5")}
                      : Param{label + QStringLiteral(",Enter,0,1000"), QStringLiteral("500")};
  case 8:
    return {label + QStringLiteral(",IdList,Test Data,c"), QStringLiteral("3")};
  case 9:
    return {label + QStringLiteral(",Bin4"), QStringLiteral("5")};
  case 10:
    return {label + QStringLiteral(",Enter,-100,100,") + section + QStringLiteral(",c"),
            QStringLiteral("1")};
  default:
    return {label + QStringLiteral(",Enter,-1000,1000"), QStringLiteral("-12.75")};
  }
}

Generated generate() {
  Generated g;
  QStringList tabs = {"Header=H000,Yes,Header,,0", "Setup=S000,Yes,Setup,,0",
                      "Test Data=T,Yes,Test Data,,999"};
  QStringList sections = {"Setup", "Test Data"};
  QStringList heads = {"S000", "T"};
  const char multiLetters[] = "ABCDEFG";
  for (int i = 0; i < 22; ++i) {
    const QString name = QStringLiteral("Section %1").arg(i + 3);
    if (i < 7) {
      heads << QString(QChar(multiLetters[i]));
      tabs << name + QStringLiteral("=") + heads.last() + QStringLiteral(",Yes,Page %1,,20").arg(i);
    } else {
      heads << QString(QChar('K' + i - 7)) + QStringLiteral("000");
      tabs << name + QStringLiteral("=") + heads.last() +
                  (i == 21 ? QStringLiteral(",Diagnostic,") : QStringLiteral(",Yes,")) +
                  QStringLiteral("Page %1,,0").arg(i);
    }
    sections << name;
  }
  g.ini << "[General]"
        << "zrVersion=1.0"
        << "TestType=b"
        << "LargeItems=d,Setup,lk"
        << "[Zerl]"
        << "Version=I000a\"BENCH-1\"b1.00c4"
        << "Description=Benchmark template"
        << "[Tabs]" << tabs << "[Header]";

  QStringList skip2 = {"[Skip2]"}, skip3 = {"[Skip3]"};
  for (int s = 0; s < sections.size(); ++s) {
    const QString &section = sections[s];
    const bool isTestData = section == QLatin1String("Test Data");
    const int keys = isTestData ? 50 : 40;
    QStringList defaults = {QStringLiteral("[Default ") + section + QLatin1Char(']')};
    g.ini << QLatin1Char('[') + section + QLatin1Char(']');
    QString line;
    QList<Param> params;
    for (int k = 0; k < keys; ++k) {
      const QString tag(QChar(kTags[k]));
      Param p = paramFor(k, section, isTestData);
      if (section == QLatin1String("Setup") && k == 20) p = {"Units,Select,C,F,K", "0"}; // tag u
      g.ini << tag + QLatin1Char('=') + p.definition;
      if (!p.value.isEmpty()) defaults << tag + QLatin1Char('=') + p.value;
      params << p;
      if (k % 10 == 5)
        skip2 << section + QLatin1Char('_') + tag + QStringLiteral("=Setup,d EQ 1,Setup,u:LT:3,3");
      if (k % 10 == 6)
        skip3 << section + QLatin1Char('_') + tag + QStringLiteral("=Version,c GT 5,1");
    }
    g.ini << defaults;
    const QString &head = heads[s];
    const int count = head.size() == 1 ? (isTestData ? 999 : 20) : 0;
    for (int j = (count ? 1 : 0); j <= count; ++j) {
      line = head.size() == 1 ? head + QStringLiteral("%1").arg(j, 3, 10, QLatin1Char('0')) : head;
      for (int k = 0; k < keys; ++k)
        if (!params[k].value.isEmpty()) line += QChar(kTags[k]) + params[k].value;
      g.data << line;
    }
  }
  g.ini << skip2 << skip3;
  g.ini << "[Temperature]"
        << "C=-50,150"
        << "F=-58,302,32"
        << "K=223.15,423.15,273.15";
  g.ini << "[Rate Limits]"
        << "Off=Setup,k,l"
        << "Low=Setup,k,l"
        << "High=Setup,k,l";
  g.ini << "[ID text]"
        << "Test Data=c";
  g.data.prepend("I000a\"BENCH-1\"b1.00c4");
  return g;
}

void writeLines(const QString &path, const QStringList &lines) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write((lines.join("\r\n") + "\r\n").toLatin1());
}

// Places the data file's lines into the tabs, as the editor's Open does.
void readData(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QStringList lines =
      QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  for (const QString &line : lines) {
    if (line[0] == QLatin1Char('I')) {
      editorState().InstrumentLine = line;
      continue;
    }
    const QString head = line.left(4);
    const int n = line.mid(1, 3).toInt();
    for (int t = 1; t < editorState().TabCount; ++t) {
      DataTab &tab = DataTabs()[t];
      if (tab.MenuCode.size() == 1 && line[0] == tab.MenuCode[0]) {
        tab.Entries[n] = line;
        if (tab.Count < n) tab.Count = qint16(n);
        break;
      }
      if (tab.MenuCode == head) {
        tab.Entries[0] = line;
        break;
      }
    }
  }
  RefreshAllScales();
}

void BM_LoadDefineAndStoreEveryEntry(benchmark::State &state) {
  QTemporaryDir dir;
  const Generated g = generate();
  const QString iniPath = dir.path() + "/bench.ini", dataPath = dir.path() + "/bench.tav";
  writeLines(iniPath, g.ini);
  writeLines(dataPath, g.data);
  SilentDialogs silent;
  setDialogs(&silent);

  int entries = 0;
  for (auto _ : state) {
    resetEditorState();
    resetDataTabs();
    if (!LoadTemplate(iniPath)) state.SkipWithError("template refused");
    readData(dataPath);
    EditorState &st = editorState();
    entries = 0;
    for (int t = 1; t < st.TabCount; ++t) {
      DataTab &tab = DataTabs()[t];
      st.ShownTab = qint16(t);
      const int first = tab.Count ? 1 : 0, last = tab.Count;
      for (int j = first; j <= last; ++j) {
        tab.Current = qint16(j);
        LoadParamDefs(tab.Section);
        storeData(tab.Section);
        ++entries;
      }
    }
    benchmark::DoNotOptimize(DataTabs()[2].Entries[999]);
  }
  state.counters["entries"] = entries;
  state.counters["boxes"] = silent.boxes;
  if (DataTabs()[2].Entries[999] != g.data[1 + 1 + 998]) state.SkipWithError("entry 999 changed");
  setDialogs(nullptr);
}
BENCHMARK(BM_LoadDefineAndStoreEveryEntry)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The template load and the placing of the data lines alone.
void BM_LoadTemplateAndData(benchmark::State &state) {
  QTemporaryDir dir;
  const Generated g = generate();
  const QString iniPath = dir.path() + "/bench.ini", dataPath = dir.path() + "/bench.tav";
  writeLines(iniPath, g.ini);
  writeLines(dataPath, g.data);
  SilentDialogs silent;
  setDialogs(&silent);
  for (auto _ : state) {
    resetEditorState();
    resetDataTabs();
    if (!LoadTemplate(iniPath)) state.SkipWithError("template refused");
    readData(dataPath);
  }
  state.counters["tabs"] = editorState().TabCount;
  setDialogs(nullptr);
}
BENCHMARK(BM_LoadTemplateAndData)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The editor's own file operations on the full-size file: Open (the template program answers at
// once), a Check/Repair walk of every entry, and the bytes that Save writes.
class NoProgress final : public ProgressSink {
public:
  void begin(int) override {}
  bool isShown() const override { return true; }
  void step() override {}
};

void BM_OpenCheckRepairAndSave(benchmark::State &state) {
  QTemporaryDir dir;
  qputenv("ZERL_CONFIG_DIR", dir.path().toLocal8Bit());
  const Generated g = generate();
  const QString iniPath = dir.path() + "/bench.ini", dataPath = dir.path() + "/bench.tav";
  writeLines(iniPath, g.ini);
  writeLines(dataPath, g.data);
  cRegistry reg;
  reg.setValueEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrick\\Patternist3"),
                 QStringLiteral("fName"), REG_SZ, QString(), iniPath);
  templateProgramHooks().run = [](const QString &, const QStringList &) { return true; };
  SilentDialogs silent;
  setDialogs(&silent);
  qint64 bytes = 0;
  double openMs = 0, checkMs = 0, saveMs = 0;
  for (auto _ : state) {
    resetEditorState();
    resetDataTabs();
    QElapsedTimer t;
    t.start();
    OpenDataFileAt(dataPath);
    openMs += t.nsecsElapsed() / 1e6;
    t.restart();
    NoProgress progress;
    WalkCheckRepair(progress, nullptr, nullptr);
    EndCheckRepair(false);
    checkMs += t.nsecsElapsed() / 1e6;
    t.restart();
    bytes = BuildEditorFile().size();
    saveMs += t.nsecsElapsed() / 1e6;
  }
  const double n = double(state.iterations());
  state.counters["open_ms"] = openMs / n;
  state.counters["check_ms"] = checkMs / n;
  state.counters["save_ms"] = saveMs / n;
  state.counters["file_bytes"] = double(bytes);
  state.counters["boxes"] = silent.boxes;
  resetTemplateProgramHooks();
  setDialogs(nullptr);
}
BENCHMARK(BM_OpenCheckRepairAndSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
