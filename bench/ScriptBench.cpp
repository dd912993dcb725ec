// The script interpreter's own cost per line (a counting loop with an expression, no bus), and
// a query loop against the simulated instrument on 127.0.0.1, where the exchange dominates.
#include "automation/ScriptEngine.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "platform/Dialogs.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"
#endif

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// No box may wait for a person during a benchmark.
class SilentDialogs : public zerl::IDialogs {
public:
  zerl::MsgResult messageBox(const QString &, zerl::MsgButtons, zerl::MsgIcon, const QString &) override {
    ++boxes;
    return zerl::MsgResult::Ok;
  }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return {}; }
  zerl::FileDialogResult openFile(const zerl::FileDialogRequest &) override { return {}; }
  zerl::FileDialogResult saveFile(const zerl::FileDialogRequest &) override { return {}; }
  int boxes = 0;
};

void runLoop(benchmark::State &state, const QString &body, int linesPerPass) {
  SilentDialogs dialogs;
  zerl::setDialogs(&dialogs);
  const int passes = int(state.range(0));
  zerl::ScriptEngine engine;
  engine.PauseText = QStringLiteral("0");
  engine.ScriptText = QStringLiteral("VAR N = 0\r\n:L\r\n") + body +
                      QStringLiteral("REPEAT L %1\r\n").arg(passes);
  for (auto _ : state) engine.RunScript();
  zerl::setDialogs(nullptr);
  if (dialogs.boxes) state.SkipWithError("the run showed a box");
  state.SetItemsProcessed(state.iterations() * passes * (linesPerPass + 1));
  state.counters["lines"] = double(passes * (linesPerPass + 1));
}

void BM_ScriptExpressionLoop(benchmark::State &state) {
  runLoop(state, QStringLiteral("VAR N = #N# + 1\r\n; a comment\r\nIF VAR N -1\r\nGOTO L\r\n"), 4);
}
BENCHMARK(BM_ScriptExpressionLoop)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZERL_HAVE_SIM
void BM_ScriptQueryLoopTcp(benchmark::State &state) {
  zerlsim::Simulator sim;
  zerlsim::Instrument inst;
  inst.busId = 1;
  inst.identity = "a\"ZT640\"";
  inst.setEntry("T001", "a12.5b3");
  sim.addInstrument(inst);
  const quint16 port = sim.listenTcp(0);
  zerl::resetDeviceState();
  zerl::resetCommsState();
  zerl::DeviceConfig &d = zerl::Devices()[0];
  d.UseTcp = true;
  d.IpAddress = QStringLiteral("127.0.0.1");
  d.TcpPort = port;
  runLoop(state, QStringLiteral("VAR T = T001 a\r\n"), 1);
  zerl::resetLinkHost();
}
BENCHMARK(BM_ScriptQueryLoopTcp)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir config;
  qputenv("ZERL_CONFIG_DIR", config.path().toLocal8Bit());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
