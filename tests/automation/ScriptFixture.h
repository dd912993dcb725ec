#pragma once
// A script engine on a clean link layer, device 1 talking to the simulated demo instrument on
// 127.0.0.1, with scripted dialogs and no pause after each line.
#include "../comms/CommsFixture.h"

#include "automation/LogFileTable.h"
#include "automation/ScriptEngine.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"
#endif

#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace zerl::test {

// Lines joined with CR LF, each ended by one.
inline QString scriptOf(std::initializer_list<const char *> lines) {
  QString s;
  for (const char *l : lines) s += QString::fromLatin1(l) + QStringLiteral("\r\n");
  return s;
}

class ScriptFixture : public CommsFixture {
protected:
  void SetUp() override {
    CommsFixture::SetUp();
    commsState().ActiveRetries = 0;
    resetLogFileTable();
#ifdef ZERL_HAVE_SIM
    ASSERT_TRUE(sim.addInstrumentFile(
        QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
    port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    tcpDevice(0, port, 1);
    tcpDevice(1, port, 1);
    tcpDevice(2, port, 1);
#endif
    engine = std::make_unique<ScriptEngine>();
    engine->PauseText = QStringLiteral("0");
    engine->Caption = QStringLiteral("Zerl Utility vTest");
    engine->beep = [this](int f, int d) { beeps.push_back({f, d}); };
    QObject::connect(engine.get(), &ScriptEngine::statusPanel,
                     [this](int panel, const QString &text) { panels.append(QString::number(panel) + QLatin1Char(':') + text); });
  }
  void TearDown() override {
    engine.reset();
    CommsFixture::TearDown();
#ifdef ZERL_HAVE_SIM
    sim.stop();
#endif
  }

  void run(const QString &script) {
    engine->ScriptText = script;
    engine->RunScript();
  }
  // The requests the instrument received, as command texts ("F005\x03").
  QStringList commands() {
    QStringList out;
#ifdef ZERL_HAVE_SIM
    for (const auto &f : sim.frames()) out << QString::fromLatin1(f.command);
#endif
    return out;
  }
  ScriptValue value(const char *name) {
    ScriptVariable *v = engine->findVariable(QString::fromLatin1(name));
    return v ? v->VarValue : ScriptValue();
  }

#ifdef ZERL_HAVE_SIM
  zerlsim::Simulator sim;
#endif
  quint16 port = 0;
  std::unique_ptr<ScriptEngine> engine;
  std::vector<std::pair<int, int>> beeps;
  QStringList panels;
};

} // namespace zerl::test
