// The built zerl-sim program: where it listens, a hand-made frame, and its control channel.
#include "SimClients.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace simtest;

namespace {

const QString kProgram = QStringLiteral(ZERL_BUILD_DIR "/zerl-sim");
const QString kDemo = QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim");
const QString kDemo2 = QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo2.zsim");

// The demo identity query, written out byte by byte, and its answer.
const QByteArray kQuery = bytes({0x04, '0', '1', 'I', '0', '0', '0', 0x05, 0x7D});
const QByteArray kAnswer = QByteArray("a\"ZT640\"b\"2.10\"c4711d1e0t8s3") + char(0x03) + char(0x4D);

class Program : public ::testing::Test {
protected:
  void TearDown() override {
    if (proc.state() != QProcess::NotRunning) {
      proc.kill();
      proc.waitForFinished(3000);
    }
  }
  // Reads stdout lines up to READY.
  QStringList start(const QStringList &args) {
    proc.start(kProgram, args);
    QStringList lines;
    if (!proc.waitForStarted(5000)) return lines;
    while (!lines.contains(QStringLiteral("READY"))) {
      if (!proc.canReadLine() && !proc.waitForReadyRead(5000)) break;
      while (proc.canReadLine()) lines << QString::fromLocal8Bit(proc.readLine()).trimmed();
    }
    return lines;
  }
  // The output of one control command, through its closing OK or ERROR line.
  QString reply(const QString &command) {
    proc.write(command.toLocal8Bit() + "\n");
    QStringList out;
    for (;;) {
      while (!proc.canReadLine())
        if (!proc.waitForReadyRead(5000)) return out.join('\n') + "<timeout>";
      out << QString::fromLocal8Bit(proc.readLine()).trimmed();
      if (out.last() == "OK" || out.last().startsWith("ERROR")) return out.join('\n');
    }
  }
  QProcess proc;
};

} // namespace

TEST_F(Program, PrintsWhereItListensAndAnswersOnBoth) {
  const QStringList lines = start({"--tcp", "0", "--pty", "--instrument", kDemo, "--instrument", kDemo2 + ":5"});
  ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
  const auto tcp = QRegularExpression(QStringLiteral("^TCP 127\\.0\\.0\\.1:(\\d+)$")).match(lines[0]);
  const auto pty = QRegularExpression(QStringLiteral("^PTY (/dev/pts/\\d+)$")).match(lines[1]);
  ASSERT_TRUE(tcp.hasMatch()) << lines[0].toStdString();
  ASSERT_TRUE(pty.hasMatch()) << lines[1].toStdString();

  TcpClient c(quint16(tcp.captured(1).toUInt()));
  ASSERT_TRUE(c.send(kQuery));
  EXPECT_EQ(c.collect().data, kAnswer);

  PtyClient line(pty.captured(1));
  ASSERT_TRUE(line.ok());
  ASSERT_TRUE(line.send(kQuery));
  EXPECT_EQ(line.collect().data, kAnswer);
  // The second instrument was moved to bus ID 5: "05", query "S001".
  ASSERT_TRUE(line.send(bytes({0x04, '0', '5', 'S', '0', '0', '1', 0x05, '0' ^ '5' ^ 'S' ^ '0' ^ '0' ^ '1' ^ 0x05})));
  EXPECT_EQ(line.collect().data, QByteArray("a1b2c3") + char(0x03) + char('a' ^ '1' ^ 'b' ^ '2' ^ 'c' ^ '3' ^ 0x03));

  EXPECT_EQ(reply("fault nak count=1 cmd=I000"), "OK");
  ASSERT_TRUE(c.send(kQuery));
  EXPECT_EQ(c.collect().data, QByteArray(1, 0x15));
  EXPECT_EQ(reply("set 1 C000a2b19200c\"Bench\\s9\""), "OK");
  EXPECT_EQ(reply("get 1 C000"), "ENTRY C000a2b19200c\"Bench 9\"\nOK");
  EXPECT_EQ(reply("get 1"), "ERROR head expected");
  EXPECT_TRUE(reply("bogus").startsWith("ERROR unknown command"));
  const QString status = reply("status");
  EXPECT_TRUE(status.contains("INSTRUMENT 1 a\"ZT640\"b\"2.10\"c4711d1e0t8s3\n")) << status.toStdString();
  EXPECT_TRUE(status.contains("INSTRUMENT 5 a\"ZT640\"b\"2.10\"c4712")) << status.toStdString();
  EXPECT_TRUE(status.contains("\nCONNECTIONS 1\nFAULTS 0\nOK")) << status.toStdString();
  const QStringList frames = reply("frames").split('\n');
  ASSERT_EQ(frames.size(), 5);
  EXPECT_TRUE(frames[0].startsWith("FRAME ")) << frames[0].toStdString();
  EXPECT_TRUE(frames[0].endsWith(" ok - <EOT>01I000<ENQ>}")) << frames[0].toStdString();
  EXPECT_TRUE(frames[2].contains(" ok 9600,N,8,1 <EOT>05S001<ENQ>")) << frames[2].toStdString();

  proc.write("quit\n");
  ASSERT_TRUE(proc.waitForFinished(5000));
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
}

TEST_F(Program, EndOfStdinEndsIt) {
  ASSERT_EQ(start({"--pty", "--instrument", kDemo}).size(), 2);
  proc.closeWriteChannel();
  ASSERT_TRUE(proc.waitForFinished(5000));
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
}

TEST_F(Program, RunsAScriptAndRejectsBadArguments) {
  const QString script = QDir::temp().filePath(QStringLiteral("zerl-sim-test-script.txt"));
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Faults that match an exchange together apply together.
    f.write("# faults for the first two exchanges\r\nfault nak count=1\r\nfault garbage count=2 data=<CR>!\r\n");
  }
  const QStringList lines = start({"--tcp", "0", "--no-stdin", "--script", script, "--instrument", kDemo});
  ASSERT_FALSE(lines.isEmpty());
  const quint16 port = quint16(lines[0].section(':', 1).toUInt());
  // Let the script run.
  int oks = int(lines.count("OK"));
  for (int i = 0; i < 50 && oks < 2; ++i) {
    proc.waitForReadyRead(100);
    oks += int(proc.readAll().count("OK"));
  }
  ASSERT_EQ(oks, 2);
  TcpClient c(port);
  ASSERT_TRUE(c.send(kQuery));
  EXPECT_EQ(c.collect().data, "\x15\r!");
  ASSERT_TRUE(c.send(kQuery));
  EXPECT_EQ(c.collect().data, kAnswer + "\r!");
  proc.kill();
  proc.waitForFinished(3000);
  QFile::remove(script);

  struct Case {
    QStringList args;
    const char *message;
  } cases[] = {
      {{"--tcp", "0"}, "no instrument"},
      {{"--instrument", kDemo}, "--tcp PORT and/or --pty"},
      {{"--tcp", "x", "--instrument", kDemo}, "--tcp needs a port"},
      {{"--tcp", "0", "--instrument", "/nonexistent.zsim"}, "/nonexistent.zsim"},
      {{"--frobnicate"}, "unknown argument --frobnicate"},
  };
  for (const Case &k : cases) {
    QProcess p;
    p.start(kProgram, k.args);
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2) << k.message;
    EXPECT_TRUE(p.readAllStandardError().contains(k.message)) << k.message;
  }
}
