// A script file run by the real program against the simulated instrument: a time stamp made
// with FormatDateTime, a random throw made with Rnd and a reply field compared with IF VAR
// land in the log file as the expression language gives them.
#include "Simulator.h"
#include "TempConfig.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zerl;

TEST(ScriptExpressionRun, StampThrowAndFieldComparisonReachTheLog) {
  zerl::test::TempConfig config;
  QTemporaryDir runtime, work;
  QFile::setPermissions(runtime.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  zerlsim::Simulator sim;
  ASSERT_TRUE(sim.addInstrumentFile(
      QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
  const quint16 port = sim.listenTcp(0);
  ASSERT_NE(port, 0);
  const QString app = QStringLiteral("Zerl"), section = QStringLiteral("Scripting");
  SaveSetting(app, QStringLiteral("Startup"), QStringLiteral("Device01"),
              QStringLiteral("Bench,1,1,3,0,0,True,127.0.0.1,%1").arg(port));
  SaveSetting(app, section, QStringLiteral("Script Delay"), QStringLiteral("0"));
  SaveSetting(app, section, QStringLiteral("Log To File"), QStringLiteral("1"));
  SaveSetting(app, section, QStringLiteral("SingleFile"), QStringLiteral("1"));
  SaveSetting(app, section, QStringLiteral("Log Path"), work.path());
  SaveSetting(app, section, QStringLiteral("Log File"), QStringLiteral("bench.txt"));

  const QString script = work.filePath(QStringLiteral("expressions.tavs"));
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("VAR STAMP = FormatDateTime(Now, vbGeneralDate)\r\n"
            "VAR THROW = Int(Rnd * 6) + 1\r\n"
            "VAR T = T001 a\r\n"
            "VAR WARM = #T# > 12 And TypeName(#T#) = \"Double\"\r\n"
            "LOG VAR STAMP\r\nLOG NEWLINE\r\n"
            "LOG VAR THROW\r\nLOG NEWLINE\r\n"
            "LOG VAR T\r\nLOG NEWLINE\r\n"
            "IFGT VAR T 12\r\nLOG COMMENT \"above 12\"\r\n"
            "IF VAR WARM True\r\nLOG COMMENT \"warm\"\r\n"
            "IFLT VAR T 12\r\nLOG COMMENT \"never\"\r\n"
            "LOG NEWLINE\r\n");
  }

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ZERL_CONFIG_DIR"), config.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  program.setProcessEnvironment(env);
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  program.start(QStringLiteral(ZERL_BUILD_DIR "/zerl-utility"), {script});
  ASSERT_TRUE(program.waitForStarted(10000));
  // The simulator lives in this process: keep answering while the program runs.
  const bool ended =
      pumpUntil([&program] { return program.state() == QProcess::NotRunning; }, 60000);
  if (!ended) {
    program.kill();
    program.waitForFinished(5000);
  }
  ASSERT_TRUE(ended) << "the run did not end (a box waiting?)";
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);

  QFile log(work.filePath(QStringLiteral("bench.txt")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no log file";
  const QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
  // The general date form of the C locale: month/day/year and the 12-hour clock.
  const QRegularExpressionMatch stamp =
      QRegularExpression(
          QStringLiteral("^\"(\\d{1,2}/\\d{1,2}/\\d{4} \\d{1,2}:\\d{2}:\\d{2} [AP]M)\"$"))
          .match(lines[0]);
  ASSERT_TRUE(stamp.hasMatch()) << lines[0].toStdString();
  const QDateTime logged =
      QDateTime::fromString(stamp.captured(1), QStringLiteral("M/d/yyyy h:mm:ss AP"));
  EXPECT_TRUE(logged >= before && logged <= after) << lines[0].toStdString();
  bool isNumber = false;
  const int thrown = lines[1].toInt(&isNumber);
  EXPECT_TRUE(isNumber && thrown >= 1 && thrown <= 6) << lines[1].toStdString();
  EXPECT_EQ(lines[2], QStringLiteral("12.5"));
  EXPECT_EQ(lines[3], QStringLiteral("\"above 12\",\"warm\""));
}
