// zerl-sim: the simulated instrument bus on loopback TCP and pseudo-terminals, controlled by
// text commands on stdin or from a script file.
#include "Control.h"
#include "Simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex g_out;

void say(const QString &line) {
  std::lock_guard g(g_out);
  std::fputs(line.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int usage(const QString &why) {
  std::fprintf(stderr, "zerl-sim: %s\n", why.toLocal8Bit().constData());
  std::fprintf(stderr,
               "usage: zerl-sim [--tcp PORT]... [--pty]... --instrument FILE[:BUSID]...\n"
               "                [--throttle] [--script FILE] [--no-stdin]\n"
               "Control commands come from stdin, whose end ends the program (unless --no-stdin).\n");
  return 2;
}

// Runs one command; false when it asked to quit.
std::mutex g_exec; // held by main() from the shut-down on, so no command runs on a stopped bus
bool g_stopping = false;

bool execute(zerlsim::Simulator &sim, const QString &line) {
  zerlsim::ControlResult r;
  {
    std::lock_guard g(g_exec);
    if (g_stopping) return false;
    r = zerlsim::runControlCommand(sim, line);
  }
  for (const QString &l : r.lines) say(l);
  if (r.sleepMs > 0) QThread::msleep(r.sleepMs);
  if (r.quit) {
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  zerlsim::Simulator sim;
  QList<int> tcp;
  int ptys = 0;
  bool throttle = false, useStdin = true;
  QString script;
  int instruments = 0;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    if (a == QLatin1String("--tcp")) {
      bool ok = false;
      const int port = value().toInt(&ok);
      if (!ok || port < 0 || port > 65535) return usage(QStringLiteral("--tcp needs a port (0 picks one)"));
      tcp << port;
    } else if (a == QLatin1String("--pty")) {
      ++ptys;
    } else if (a == QLatin1String("--throttle")) {
      throttle = true;
    } else if (a == QLatin1String("--no-stdin")) {
      useStdin = false;
    } else if (a == QLatin1String("--script")) {
      script = value();
      if (script.isEmpty()) return usage(QStringLiteral("--script needs a file"));
    } else if (a == QLatin1String("--instrument")) {
      QString file = value();
      int busId = -1;
      const int colon = file.lastIndexOf(QLatin1Char(':'));
      bool ok = false;
      if (colon > 0) {
        const int id = file.mid(colon + 1).toInt(&ok);
        if (ok) {
          busId = id;
          file = file.left(colon);
        }
      }
      if (file.isEmpty()) return usage(QStringLiteral("--instrument needs a file"));
      QString error;
      if (!sim.addInstrumentFile(file, busId, &error)) return usage(error);
      ++instruments;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      usage(QStringLiteral("simulated Zerl instruments"));
      std::fprintf(stderr, "control commands (stdin or --script):\n%s\n",
                   zerlsim::controlHelp().toLocal8Bit().constData());
      return 0;
    } else {
      return usage(QStringLiteral("unknown argument ") + a);
    }
  }
  if (instruments == 0) return usage(QStringLiteral("no instrument given"));
  if (tcp.isEmpty() && ptys == 0) return usage(QStringLiteral("give --tcp PORT and/or --pty"));
  sim.setThrottle(throttle);
  for (int port : tcp) {
    const quint16 p = sim.listenTcp(quint16(port));
    if (p == 0) {
      std::fprintf(stderr, "zerl-sim: cannot listen on 127.0.0.1:%d\n", port);
      return 1;
    }
    say(QStringLiteral("TCP 127.0.0.1:%1").arg(p));
  }
  for (int i = 0; i < ptys; ++i) {
    const QString path = sim.openPty();
    if (path.isEmpty()) {
      std::fprintf(stderr, "zerl-sim: cannot open a pseudo-terminal\n");
      return 1;
    }
    say(QStringLiteral("PTY ") + path);
  }

  QStringList scriptLines;
  if (!script.isEmpty()) {
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "zerl-sim: %s: %s\n", script.toLocal8Bit().constData(),
                   f.errorString().toLocal8Bit().constData());
      return 1;
    }
    scriptLines = QString::fromLocal8Bit(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  }
  say(QStringLiteral("READY"));

  // Commands run on their own threads: the simulator serves the bus on its thread meanwhile, and
  // a script's sleep holds up nothing but the script.
  if (!scriptLines.isEmpty()) {
    std::thread([&sim, scriptLines, useStdin] {
      for (const QString &l : scriptLines)
        if (!execute(sim, l)) return;
    }).detach();
  }
  if (useStdin) {
    std::thread([&sim] {
      std::string line;
      while (std::getline(std::cin, line))
        if (!execute(sim, QString::fromLocal8Bit(line.c_str()))) return;
      // End of input ends the program too, so that it never outlives the process driving it.
      QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }).detach();
  }
  const int rc = app.exec();
  g_exec.lock();
  g_stopping = true;
  sim.stop();
  std::fflush(stdout);
  std::_Exit(rc); // the control threads may still sit in a read
}
