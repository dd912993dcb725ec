// The script interpreter without a bus: any text run as a script, through the line scanner, the
// labels of GOTO and GOSUB, the substitution of variables and parameters and the whole statement
// table. Every device is a serial port on a COM number mapped to nothing, so each bus statement
// fails at once, as with the instrument unplugged; nothing is ever sent.
//
// Time is a clock that jumps by days at every reading, so that the delays and waits of a script
// end at once; lines that wait for a reply that cannot come (RECEIVE, WAIT) are left out. A run
// stops after 2000 lines (a GOTO loop runs for ever) or 200 ms, whichever comes first.
#include "FuzzSupport.h"

#include "automation/LogFileTable.h"
#include "automation/ScriptEngine.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "platform/ComMap.h"
#include "platform/Pump.h"
#include "platform/SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QTimer>

using namespace zerl;

namespace {

bool waitsForAReply(const QString &line) {
  const QString first = line.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
  return first == QLatin1String("RECEIVE") || first == QLatin1String("WAIT");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  fuzz::silentDialogs().declining = true; // Retry boxes are cancelled: no endless retry
  // Opening an unmapped COM number first looks for new ports to number. The system's list is a
  // udev scan of every tty (milliseconds, redone each time here, where the clock jumps past its
  // half second cache at every reading): a folder standing in for /dev, with one serial-named
  // node kept unnumbered as init keeps the machine's own, takes its place.
  const QString dev = fuzz::scratchDir() + QStringLiteral("/dev");
  QDir().mkpath(dev);
  QFile node(dev + QStringLiteral("/ttyS0"));
  FUZZ_CHECK(node.open(QIODevice::WriteOnly));
  node.close();
  qputenv("ZERL_DEV_DIR", dev.toLocal8Bit());
  fuzz::keepMachinePortsUnnumbered();
  FUZZ_CHECK(ScanSerialPorts().size() == 1);
  // No COM number is mapped to a device: opening one fails before any device is touched.
  for (int com = 1; com <= kMaxComPort; ++com) FUZZ_CHECK(ComPortDevicePath(com).isEmpty());
  static quint32 ticks = 1000;
  setTickSource([] { return ticks += 0x3FFF0000u; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Lines as the script window keeps them: CR LF ends each.
  QStringList lines = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size))
                          .split(QLatin1Char('\n'));
  for (QString &l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  lines.removeIf(waitsForAReply);
  const QString text = lines.join(QStringLiteral("\r\n"));
  if (text.size() > ScriptEngine::kMaxScriptLength) return 0;

  resetCommsState();
  resetDeviceState();
  resetLogFileTable();
  commsState().ActiveRetries = 0;
  commsState().ShowErrorPauseMs = 0; // the pause before a comms error box
  fuzz::silentDialogs().clear();

  ScriptEngine engine;
  engine.PauseText = QStringLiteral("0");
  engine.beep = [](int, int) {};
  double day = 0;
  engine.secondsOfDay = [&day] { return day += 0.75; };
  QDateTime now(QDate(2026, 12, 31), QTime(23, 59, 0));
  engine.localNow = [&now] { return now = now.addSecs(1); };
  int lineCount = 0;
  QObject::connect(&engine, &ScriptEngine::selectRequested, [&](int, int) {
    if (++lineCount > 2000) engine.requestStop();
  });
  // The script may change the pause and the logging options: they stay off.
  QObject::connect(&engine, &ScriptEngine::pauseTextChanged, [&] { engine.PauseText = QStringLiteral("0"); });
  QObject::connect(&engine, &ScriptEngine::optionsChanged, [&] { engine.LogToFile = false; });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] { engine.requestStop(); });
  watchdog.start(200);

  engine.resetVariableTable();
  engine.resetOnceTable();
  engine.ScriptText = text;
  engine.RunScript();
  watchdog.stop();

  FUZZ_CHECK(!engine.running());
  FUZZ_CHECK(engine.GosubDepth >= 0 && engine.GosubDepth <= ScriptEngine::kMaxGosubDepth);
  FUZZ_CHECK(engine.ScreenLogText.size() <= ScriptEngine::kScreenLogMax);
  for (const ScriptVariable &v : engine.ScriptVariables) FUZZ_CHECK(v.VarName == v.VarName.toUpper());
  if (engine.ScriptError) FUZZ_CHECK(fuzz::silentDialogs().lastText.startsWith(QLatin1String("Script Error: ")));
  // The run closes what it opened, and nothing reached a port.
  LinkHost &host = linkHost();
  for (int i = 0; i < LinkHost::kSerialCount; ++i) FUZZ_CHECK(!host.MSComm1(i).PortOpen());
  FUZZ_CHECK(commsState().StatCommands == 0);

  // The substitution on its own, on every line.
  for (const QString &l : lines) {
    (void)engine.SubstituteVariables(l);
    (void)engine.SubstituteGosubParameters(l);
  }
  return 0;
}
