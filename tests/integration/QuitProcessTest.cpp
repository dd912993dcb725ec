// The real program ended while each of its long loops runs, against the real simulator process:
// by SIGTERM, or by closing its main window. It must end at once (exit status 0), send and
// connect nothing more, save its settings in one write of a whole file, show no box after the
// request, and leave every log or capture file ending in a complete line.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kBuild = QStringLiteral(ZERL_BUILD_DIR);
const QString kInstruments = QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/");

// Notes the moment a process ends, as the system sees it, on a thread of its own: the test's
// own work meanwhile (asking the simulator, draining a flood) is not counted as the program's.
class ExitWatch {
public:
  explicit ExitWatch(qint64 pid) {
#ifdef SYS_pidfd_open
    m_fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
    m_start = std::chrono::steady_clock::now();
    if (m_fd < 0) return;
    m_thread = std::thread([this] {
      pollfd p{m_fd, POLLIN, 0};
      while (!m_stop.load()) {
        if (::poll(&p, 1, 20) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
          m_endMs.store(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - m_start)
                            .count());
          return;
        }
      }
    });
  }
  ~ExitWatch() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  // Milliseconds from the watch's start to the end of the process; `fallbackMs` where the system
  // cannot watch a process (then the caller's own measure is all there is).
  qint64 endedAfterMs(qint64 fallbackMs) {
    if (m_fd < 0) return fallbackMs;
    if (m_thread.joinable()) m_thread.join();
    const qint64 ms = m_endMs.load();
    return ms < 0 ? fallbackMs : ms;
  }

private:
  int m_fd = -1;
  std::chrono::steady_clock::time_point m_start;
  std::atomic<bool> m_stop{false};
  std::atomic<qint64> m_endMs{-1};
  std::thread m_thread;
};

// Reads whole lines from a process's standard output as they come.
class LineReader {
public:
  explicit LineReader(QProcess &p) : m_p(p) {}
  // The next line, or an empty optional after `ms`.
  std::optional<QString> next(int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      m_buffer += m_p.readAllStandardOutput();
      const qsizetype nl = m_buffer.indexOf('\n');
      if (nl >= 0) {
        const QString line = QString::fromLocal8Bit(m_buffer.left(nl)).trimmed();
        m_all << line;
        m_buffer.remove(0, nl + 1);
        return line;
      }
      if (t.elapsed() >= ms || m_p.state() == QProcess::NotRunning) {
        if (m_p.state() == QProcess::NotRunning && !m_buffer.isEmpty()) {
          m_buffer += '\n';
          continue;
        }
        return std::nullopt;
      }
      m_p.waitForReadyRead(qMax<qint64>(1, qMin<qint64>(50, ms - t.elapsed())));
    }
  }
  QStringList drain() {
    while (next(0)) {
    }
    return m_all;
  }

private:
  QProcess &m_p;
  QByteArray m_buffer;
  QStringList m_all;
};

// The simulator process with its control commands on standard input.
class SimProcess {
public:
  bool start(const QString &zsim) {
    m_p.setProgram(kBuild + QStringLiteral("/zerl-sim"));
    m_p.setArguments({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--instrument"), zsim});
    m_p.setProcessChannelMode(QProcess::SeparateChannels);
    m_p.start();
    if (!m_p.waitForStarted(10000)) return false;
    for (;;) {
      const auto line = m_out.next(15000);
      if (!line) return false;
      if (line->startsWith(QLatin1String("TCP 127.0.0.1:"))) port = line->mid(14).toUShort();
      if (*line == QLatin1String("READY")) return port != 0;
    }
  }
  ~SimProcess() {
    if (m_p.state() == QProcess::NotRunning) return;
    m_p.write("quit\n");
    m_p.closeWriteChannel();
    if (!m_p.waitForFinished(3000)) {
      m_p.kill();
      m_p.waitForFinished(3000);
    }
  }
  // The lines a command answered, the last one "OK" or "ERROR ...".
  QStringList command(const QString &line, int ms = 15000) {
    m_p.write(line.toLocal8Bit() + '\n');
    m_p.waitForBytesWritten(5000);
    QStringList out;
    while (const auto l = m_out.next(ms)) {
      out << *l;
      if (*l == QLatin1String("OK") || l->startsWith(QLatin1String("ERROR"))) break;
    }
    return out;
  }
  // Writes `lines` and reads every line up to the "OK" after the first line that starts with
  // `last` (or until 20 s have gone).
  QStringList through(const QString &lines, const QString &last) {
    m_p.write(lines.toLocal8Bit());
    m_p.waitForBytesWritten(5000);
    QStringList out;
    bool seen = false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
      const auto l = m_out.next(int(20000 - t.elapsed()));
      if (!l) break;
      out << *l;
      if (l->startsWith(last)) seen = true;
      else if (seen && *l == QLatin1String("OK")) break;
    }
    return out;
  }
  // Only writes: for a flood, whose answers are left unread.
  void send(const QByteArray &lines) {
    m_p.write(lines);
    m_p.waitForBytesWritten(100);
  }
  void skipAnswers() { m_out.drain(); }
  qint64 value(const QStringList &status, const char *key) {
    for (const QString &l : status)
      if (l.startsWith(QLatin1String(key) + QLatin1Char(' '))) return l.mid(int(qstrlen(key)) + 1).toLongLong();
    return -1;
  }
  // The status block. It ends in "FAULTS n" and "OK", so it is told from the plain "OK"s that
  // answer a flood's sends, however many of those are still on their way.
  QStringList status() { return through(QStringLiteral("status\n"), QStringLiteral("FAULTS ")); }
  // The times of the frames recorded so far. The list is asked for just before a status block,
  // so every FRAME line read up to that block's end belongs to it, even under a flood.
  QList<qint64> frameTimes() {
    QList<qint64> times;
    for (const QString &l : through(QStringLiteral("frames\nstatus\n"), QStringLiteral("FAULTS ")))
      if (l.startsWith(QLatin1String("FRAME "))) times << l.section(QLatin1Char(' '), 1, 1).toLongLong();
    return times;
  }
  quint16 port = 0;

private:
  QProcess m_p;
  LineReader m_out{m_p};
};

// Counts the replacements of one file in a folder from now on.
class FileWrites {
public:
  FileWrites(const QString &dir, QString name) : m_name(std::move(name)) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~FileWrites() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int count() {
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(m_fd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n;) {
        const auto *e = reinterpret_cast<const inotify_event *>(buf + i);
        if (e->len > 0 && QString::fromLocal8Bit(e->name) == m_name) ++m_count;
        i += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return m_count;
  }
  bool ok() const { return m_fd >= 0; }

private:
  QString m_name;
  int m_fd = -1;
  int m_count = 0;
};

enum class Ending { Sigterm, CloseMainWindow };

struct Case {
  const char *name;
  QStringList zsim;                       // the instrument's description lines
  QStringList simSetUp;                   // control commands before the program starts
  QStringList settings;                   // extra lines of Zerl.ini, "[Section]" lines included
  QStringList args;                       // the program's command line ({dir} is the folder)
  QStringList control;                    // commands to the program's test seam
  int framesBeforeEnd;                    // the loop runs once this many frames have arrived
  QStringList logs;                       // files that must end in a complete line
  Ending ending = Ending::Sigterm;
  bool flood = false;                     // the instrument floods the link meanwhile
  bool terminalConnected = false;         // ready once the terminal has its connection
};

QString fill(QString s, const QString &dir) { return s.replace(QStringLiteral("{dir}"), dir); }

} // namespace

TEST(QuitProcess, EveryLongLoopEndsAtOnceAndCleanly) {
  const QString zt640 = QStringLiteral("store = ") + kInstruments + QStringLiteral("demo.tav");
  const QString status = QStringLiteral("entry = M000a0b1c0d0f1");
  const std::vector<Case> cases = {
      {"Read Instrument, silent instrument", {zt640}, {"mute on"}, {}, {},
       {"click cmdReadInstrument"}, 1, {}},
      {"Read Instrument, silent instrument, main window closed", {zt640}, {"mute on"}, {}, {},
       {"click cmdReadInstrument"}, 1, {}, Ending::CloseMainWindow},
      {"Set Instrument, silent instrument", {zt640}, {"mute on"}, {}, {},
       {"file " + kInstruments + "demo.tav", "click cmdSetInstrument"}, 1, {}},
      {"Repeating user button, main window closed", {zt640, status}, {},
       {"UserCommand1=M000^E,M000^E,M000^E", "Repeat1=0.2,0.2,0.2"}, {},
       {"click btnUser0"}, 3, {}, Ending::CloseMainWindow},
      {"Terminal under a flood, capturing", {zt640}, {}, {}, {},
       {"trigger CommsTerminal", "file {dir}/capture.txt", "click cmdCapture"}, 0,
       {"{dir}/capture.txt"}, Ending::Sigterm, true, true},
      {"Logging run", {zt640, status}, {},
       {"[Datalog]", "Start=0", "Log Status=1", "Status Rate=0.2", "Log Result=0", "Log To File=1",
        "Log Path={dir}", "Log File=run.csv"},
       {"datalog", "begin"}, {}, 3, {"{dir}/run_01.csv"}},
      {"Script in DELAY", {zt640, status}, {},
       {"[Scripting]", "Log Path={dir}", "Log File=script.csv", "Log To File=1", "Script Delay=0"},
       {"{dir}/delay.tavs"}, {}, 1, {"{dir}/script_01.csv"}},
      {"Script in WAIT", {zt640, status}, {},
       {"[Scripting]", "Log Path={dir}", "Log File=script.csv", "Log To File=1", "Script Delay=0"},
       {"{dir}/wait.tavs"}, {}, 4, {"{dir}/script_01.csv"}},
      {"Record download", {zt640, "records = 400"}, {"fault late value=40 count=0 cmd=U001"}, {}, {},
       {"click cmd64xLog", "file {dir}/records.csv", "click cmdDnload"}, 8, {"{dir}/records.csv"}},
      {"Front panel", {"identity = a\"T640\"b\"2.10\"c4711", "panel = 64x"}, {}, {}, {},
       {"trigger RemoteUI"}, 6, {}},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    QDir().mkpath(d + QStringLiteral("/runtime"));
    QFile::setPermissions(d + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
    {
      QFile f(d + QStringLiteral("/sim.zsim"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QStringList({"bus-id = 1", "unknown-query = nak"}).join('\n').toUtf8() + '\n');
      f.write(c.zsim.join('\n').toUtf8() + '\n');
    }
    {
      QFile f(d + QStringLiteral("/delay.tavs"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("LOG STATUS\r\nDELAY 30\r\nLOG STATUS\r\n");
    }
    {
      QFile f(d + QStringLiteral("/wait.tavs"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("LOG STATUS\r\nWAIT RESULT\r\nLOG STATUS\r\n");
    }
    SimProcess sim;
    ASSERT_TRUE(sim.start(d + QStringLiteral("/sim.zsim")));
    for (const QString &line : c.simSetUp) ASSERT_EQ(sim.command(line).value(0), "OK") << line.toStdString();
    {
      QFile f(d + QStringLiteral("/Zerl.ini"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      QStringList lines = {"[Startup]",
                           QStringLiteral("Device01=Simulated,1,1,3,0,1,True,127.0.0.1,%1").arg(sim.port),
                           "timeout=3000", "ZerlRetries=2", "TcpConnectTimeout=1000"};
      // Extra lines before any section heading belong to [Startup].
      for (const QString &l : c.settings) lines << fill(l, d);
      f.write(lines.join("\r\n").toUtf8() + "\r\n");
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZERL_CONFIG_DIR", d);
    env.insert("ZERL_TEST_CONTROL", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", d + QStringLiteral("/runtime"));
    env.insert("HOME", d);
    program.setProcessEnvironment(env);
    program.setProgram(kBuild + QStringLiteral("/zerl-utility"));
    QStringList args;
    for (const QString &a : c.args) args << fill(a, d);
    program.setArguments(args);
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    for (const QString &line : c.control) program.write(fill(line, d).toLocal8Bit() + '\n');
    program.waitForBytesWritten(5000);

    // Until the loop is running.
    if (c.terminalConnected) {
      QElapsedTimer t;
      t.start();
      while (sim.value(sim.command("status"), "CONNECTIONS") < 1 && t.elapsed() < 20000) QThread::msleep(50);
      ASSERT_GE(sim.value(sim.command("status"), "CONNECTIONS"), 1) << "the terminal never connected";
    }
    if (c.framesBeforeEnd > 0) {
      const QStringList r = sim.command(QStringLiteral("wait-frames %1 20000").arg(c.framesBeforeEnd), 25000);
      ASSERT_EQ(r.value(0), "OK") << "the loop never started: " << r.join(" | ").toStdString()
                                  << "\nprogram: " << program.readAllStandardOutput().toStdString()
                                  << program.readAllStandardError().toStdString();
    }
    // The reply to the last frame seen has arrived and been handled: the loop is in its wait.
    QThread::msleep(300);
    QByteArray flood;
    for (int i = 0; i < 40; ++i)
      flood += "send " + QByteArray(96, char('a' + i % 26)) + "\\r\\n\n";
    if (c.flood) {
      // Flooding until the capture has something in it.
      QElapsedTimer t;
      t.start();
      while (QFileInfo(fill("{dir}/capture.txt", d)).size() == 0 && t.elapsed() < 20000) {
        sim.send(flood);
        QThread::msleep(5);
      }
      ASSERT_GT(QFileInfo(fill("{dir}/capture.txt", d)).size(), 0) << "nothing was captured";
    }
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();

    FileWrites settingsWrites(d, QStringLiteral("Zerl.ini"));
    ASSERT_TRUE(settingsWrites.ok());
    ExitWatch exitWatch(program.processId());
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    if (c.ending == Ending::Sigterm) ::kill(pid_t(program.processId()), SIGTERM);
    else {
      program.write("close Form1\n");
      program.waitForBytesWritten(5000);
    }
    // Everything the simulator records from here on came after the request.
    if (c.flood) sim.skipAnswers();
    const QStringList atRequest = sim.status();
    const qint64 requestTime = sim.value(atRequest, "TIME");
    const qint64 acceptedAtRequest = sim.value(atRequest, "ACCEPTED");

    while (program.state() != QProcess::NotRunning && sinceRequest.elapsed() < 10000) {
      if (c.flood) sim.send(flood);
      program.waitForFinished(c.flood ? 5 : 50);
    }
    ASSERT_EQ(program.state(), QProcess::NotRunning) << "still running 10 s after the request";
    ASSERT_GE(requestTime, 0) << "the simulator's status at the request was never read";
    const qint64 tookMs = exitWatch.endedAfterMs(sinceRequest.elapsed());
    std::cout << c.name << ": ended " << tookMs << " ms after the request (seen by the test after "
              << sinceRequest.elapsed() << " ms)\n";
    EXPECT_LT(tookMs, 2000) << "the program took " << tookMs << " ms to end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(err.contains("did not end")) << "a wait held the process: " << err.toStdString();

    // Nothing reached the instrument after the request, not even a new connection.
    if (c.flood) sim.skipAnswers();
    QThread::msleep(300);
    // The frames the loop was seen to send before the request are in the list: an empty or cut
    // list (a status block never read to its end) would let any late frame pass unseen.
    const QList<qint64> frames = sim.frameTimes();
    EXPECT_GE(frames.size(), c.framesBeforeEnd) << "the simulator's frame list was not read whole";
    for (qint64 t : frames) EXPECT_LE(t, requestTime) << "a frame arrived after the request";
    ASSERT_GE(acceptedAtRequest, 0) << "the simulator's connection count at the request was never read";
    EXPECT_EQ(sim.value(sim.status(), "ACCEPTED"), acceptedAtRequest);

    // No box after the request.
    LineReader out(program);
    const QStringList said = out.drain();
    const qsizetype quitAt = said.indexOf(QStringLiteral("QUIT"));
    EXPECT_GE(quitAt, 0) << "the quit request was never raised";
    for (qsizetype i = quitAt + 1; quitAt >= 0 && i < said.size(); ++i)
      EXPECT_FALSE(said[i].startsWith(QLatin1String("BOX "))) << said[i].toStdString();

    // The settings: written once, whole.
    EXPECT_EQ(settingsWrites.count(), 1) << "the settings file was written more than once, or never";
    QFile ini(d + QStringLiteral("/Zerl.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_TRUE(text.contains("\r\nbtnOption=1\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\nUserCommand4=")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Device01=Simulated,1,1,3,0,1,True,127.0.0.1,%1").arg(sim.port).toUtf8()));

    for (const QString &log : c.logs) {
      QFile f(fill(log, d));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
      const QByteArray bytes = f.readAll();
      EXPECT_FALSE(bytes.isEmpty()) << log.toStdString();
      EXPECT_TRUE(bytes.endsWith('\n')) << log.toStdString() << " ends in a cut line: ..."
                                        << bytes.right(40).toStdString();
    }
  }
}

// A signal that comes while the program is still starting: before its handler could be in place
// it would end the process on the signal's default, with nothing saved and a failure status.
// Held from the very start (the child's signal mask passes to the program, as a parent's does),
// the signal is sure to arrive before the program could act on it, however fast the machine is.
TEST(QuitProcess, ASignalDuringStartUpEndsTheProgramCleanly) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    QDir().mkpath(d + QStringLiteral("/runtime"));
    QFile::setPermissions(d + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
    // Nothing listens on this port, and nothing should try it.
    const QByteArray settings = "[Startup]\r\nDevice01=Nowhere,1,1,3,0,1,True,127.0.0.1,1\r\n"
                                "startupLeft=1500\r\nstartupTop=1500\r\nPort=3\r\n";
    {
      QFile f(d + QStringLiteral("/Zerl.ini"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(settings);
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZERL_CONFIG_DIR", d);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", d + QStringLiteral("/runtime"));
    env.insert("HOME", d);
    program.setProcessEnvironment(env);
    program.setProgram(kBuild + QStringLiteral("/zerl-utility"));
    program.setChildProcessModifier([sig] {
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, sig);
      ::sigprocmask(SIG_BLOCK, &held, nullptr);
    });
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    ::kill(pid_t(program.processId()), sig);
    if (!program.waitForFinished(20000)) {
      program.kill();
      program.waitForFinished(5000);
      FAIL() << "the program never ended: the signal stayed held";
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal's default";
    EXPECT_EQ(program.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(err.contains("did not end")) << err.toStdString();
    // Ended before it had read its settings: the file is left as it was, not replaced by defaults.
    QFile ini(d + QStringLiteral("/Zerl.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), settings);
  }
}
