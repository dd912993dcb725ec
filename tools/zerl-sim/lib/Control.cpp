#include "Control.h"
#include "Simulator.h"

#include <QThread>

namespace zerlsim {

namespace {

bool parseSwitch(const QString &w, bool *on) {
  if (w == QLatin1String("on")) *on = true;
  else if (w == QLatin1String("off")) *on = false;
  else return false;
  return true;
}

QString frameLine(const FrameRecord &f) {
  return QStringLiteral("FRAME %1 %2 %3 %4 %5")
      .arg(f.timeMs)
      .arg(f.transport, f.checkOk ? QStringLiteral("ok") : QStringLiteral("bad"),
           f.line.known ? f.line.text() : QStringLiteral("-"), encodeEscapes(f.bytes));
}

} // namespace

QString controlHelp() {
  return QStringLiteral(
      "fault KIND [count=N] [cmd=TEXT] [id=N] [value=N] [data=TEXT]\n"
      "  KIND: silence nak wrong-check no-check no-etx leading-nul char-delay late garbage\n"
      "        echo-request split close-after-request close-mid-reply stream; count=0: until cleared\n"
      "clear-faults | refuse on|off | mute on|off | echo on|off | loader on|off | throttle on|off\n"
      "flood on [rate=BYTES/S] [data=TEXT] | flood off\n"
      "drop | send TEXT | get ID HEAD | set ID LINE | settings ID | frames | clear-record | status\n"
      "wait-frames N [MS] | sleep MS | help | quit\n"
      "TEXT: \\r \\n \\t \\s \\\\ \\xHH and <ENQ>-style control names");
}

ControlResult runControlCommand(Simulator &sim, const QString &input) {
  ControlResult r;
  const QString line = input.trimmed();
  auto ok = [&]() -> ControlResult & { r.lines << QStringLiteral("OK"); return r; };
  auto err = [&](const QString &why) -> ControlResult & { r.lines << QStringLiteral("ERROR ") + why; return r; };
  if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) return r;
  const int sp = line.indexOf(QLatin1Char(' '));
  const QString cmd = sp < 0 ? line : line.left(sp);
  const QString rest = sp < 0 ? QString() : line.mid(sp + 1).trimmed();
  const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);

  if (cmd == QLatin1String("fault")) {
    Fault f;
    if (words.isEmpty() || !parseFaultKind(words[0], &f.kind)) return err(QStringLiteral("unknown fault kind"));
    for (int i = 1; i < words.size(); ++i) {
      const QString &w = words[i];
      const int eq = w.indexOf(QLatin1Char('='));
      const QString key = w.left(eq), value = eq < 0 ? QString() : w.mid(eq + 1);
      bool num = false;
      const int n = value.toInt(&num);
      if (key == QLatin1String("count") && num) f.count = n;
      else if (key == QLatin1String("id") && num) f.busId = n;
      else if (key == QLatin1String("value") && num) f.value = n;
      else if (key == QLatin1String("cmd") && eq > 0) f.command = decodeEscapes(value);
      else if (key == QLatin1String("data") && eq > 0) f.data = decodeEscapes(value);
      else return err(QStringLiteral("bad option ") + w);
    }
    sim.injectFault(f);
    return ok();
  }
  if (cmd == QLatin1String("clear-faults")) {
    sim.clearFaults();
    return ok();
  }
  bool on = false;
  if (cmd == QLatin1String("refuse") || cmd == QLatin1String("mute") || cmd == QLatin1String("echo") ||
      cmd == QLatin1String("loader") || cmd == QLatin1String("throttle")) {
    if (words.size() != 1 || !parseSwitch(words[0], &on)) return err(cmd + QStringLiteral(" on|off"));
    if (cmd == QLatin1String("refuse")) sim.setRefuseConnections(on);
    else if (cmd == QLatin1String("mute")) sim.setMute(on);
    else if (cmd == QLatin1String("echo")) sim.setEcho(on);
    else if (cmd == QLatin1String("loader")) sim.setLoaderMode(on);
    else sim.setThrottle(on);
    return ok();
  }
  if (cmd == QLatin1String("flood")) {
    if (words.isEmpty() || !parseSwitch(words[0], &on))
      return err(QStringLiteral("flood on [rate=N] [data=TEXT] | flood off"));
    qint64 rate = 0;
    QByteArray data;
    for (int i = 1; i < words.size(); ++i) {
      const QString &w = words[i];
      bool num = false;
      if (w.startsWith(QLatin1String("rate=")) && (rate = w.mid(5).toLongLong(&num), num) && rate >= 0)
        continue;
      if (w.startsWith(QLatin1String("data=")) && w.size() > 5) {
        data = decodeEscapes(w.mid(5));
        continue;
      }
      return err(QStringLiteral("bad option ") + w);
    }
    sim.setFlood(on, rate, data);
    return ok();
  }
  if (cmd == QLatin1String("drop")) {
    sim.dropConnections();
    return ok();
  }
  if (cmd == QLatin1String("send")) {
    sim.sendRaw(decodeEscapes(rest));
    return ok();
  }
  if (cmd == QLatin1String("get") || cmd == QLatin1String("set") || cmd == QLatin1String("settings")) {
    bool num = false;
    const int id = words.value(0).toInt(&num);
    if (!num) return err(QStringLiteral("bus ID expected"));
    if (cmd == QLatin1String("settings")) {
      QList<QByteArray> s;
      if (!sim.withInstrument(id, [&](Instrument &i) { s = i.otherSettings; }))
        return err(QStringLiteral("no instrument %1").arg(id));
      for (const QByteArray &b : s) r.lines << QStringLiteral("SETTING ") + encodeEscapes(b);
      return ok();
    }
    const QByteArray arg = decodeEscapes(rest.mid(rest.indexOf(QLatin1Char(' ')) + 1));
    if (words.size() < 2 || !isHead(arg)) return err(QStringLiteral("head expected"));
    bool found = false;
    QByteArray text;
    const bool present = sim.withInstrument(id, [&](Instrument &i) {
      if (cmd == QLatin1String("set")) {
        i.setEntry(arg.left(4), arg.mid(4));
        found = true;
      } else if (i.store.contains(arg.left(4))) {
        text = i.store.value(arg.left(4));
        found = true;
      }
    });
    if (!present) return err(QStringLiteral("no instrument %1").arg(id));
    if (!found) return err(QStringLiteral("no entry ") + QString::fromLatin1(arg.left(4)));
    if (cmd == QLatin1String("get")) r.lines << QStringLiteral("ENTRY ") + encodeEscapes(arg.left(4) + text);
    return ok();
  }
  if (cmd == QLatin1String("frames")) {
    for (const FrameRecord &f : sim.frames()) r.lines << frameLine(f);
    return ok();
  }
  if (cmd == QLatin1String("status")) {
    for (int id : sim.busIds()) {
      QByteArray identity;
      sim.withInstrument(id, [&](Instrument &i) { identity = i.identity; });
      r.lines << QStringLiteral("INSTRUMENT %1 %2").arg(id).arg(encodeEscapes(identity));
    }
    for (quint16 p : sim.tcpPorts()) r.lines << QStringLiteral("TCP 127.0.0.1:%1").arg(p);
    for (const QString &p : sim.ptyPaths())
      r.lines << QStringLiteral("PTY %1 %2").arg(p, sim.lineSettings(p).text());
    r.lines << QStringLiteral("ACCEPTED %1").arg(sim.tcpConnectionsAccepted());
    r.lines << QStringLiteral("TIME %1").arg(sim.clockMs());
    r.lines << QStringLiteral("FLOOD %1").arg(sim.floodSent());
    r.lines << QStringLiteral("CONNECTIONS %1").arg(sim.tcpConnections());
    r.lines << QStringLiteral("FAULTS %1").arg(sim.pendingFaults());
    return ok();
  }
  if (cmd == QLatin1String("clear-record")) {
    sim.clearRecord();
    return ok();
  }
  if (cmd == QLatin1String("wait-frames")) {
    bool num = false;
    const int n = words.value(0).toInt(&num);
    if (!num) return err(QStringLiteral("count expected"));
    const int ms = words.size() > 1 ? words[1].toInt() : 5000;
    if (!sim.waitForFrames(n, ms)) return err(QStringLiteral("timed out"));
    return ok();
  }
  if (cmd == QLatin1String("sleep")) {
    bool num = false;
    r.sleepMs = words.value(0).toInt(&num);
    if (!num || r.sleepMs < 0) return err(QStringLiteral("milliseconds expected"));
    return ok();
  }
  if (cmd == QLatin1String("help")) {
    r.lines << controlHelp().split(QLatin1Char('\n'));
    return ok();
  }
  if (cmd == QLatin1String("quit")) {
    r.quit = true;
    return ok();
  }
  return err(QStringLiteral("unknown command ") + cmd + QStringLiteral(" (try help)"));
}

} // namespace zerlsim
