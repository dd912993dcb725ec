// What `cmake --install` puts under a prefix, and that the installed program runs from there.
#include "TempConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace zerl::test;

namespace {

QByteArray digest(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QString entryValue(const QString &entryFile, const QString &key) {
  QFile f(entryFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key.toUtf8() + '=')) return QString::fromUtf8(line.mid(key.size() + 1));
  return {};
}

} // namespace

TEST(Install, PutsTheProgramWithItsIniTheSimulatorADesktopEntryAndAnIconUnderThePrefix) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(QStringLiteral(ZERL_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(ZERL_BUILD_DIR),
                 QStringLiteral("--prefix"), prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  // The program is started through bin and reads zerl.ini from its own folder.
  const QFileInfo link(prefix.filePath(QStringLiteral("bin/zerl-utility")));
  ASSERT_TRUE(link.exists());
  const QFileInfo program(link.canonicalFilePath());
  ASSERT_TRUE(program.isExecutable());
  const QString ini = program.absolutePath() + QStringLiteral("/zerl.ini");
  EXPECT_EQ(digest(ini), digest(QStringLiteral(ZERL_SOURCE_DIR "/data/zerl.ini")));
  EXPECT_FALSE(digest(ini).isEmpty());
  EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("bin/zerl-sim"))).isExecutable());

  const QString entry = prefix.filePath(QStringLiteral("share/applications/zerl-utility.desktop"));
  ASSERT_TRUE(QFile::exists(entry));
  EXPECT_EQ(entryValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
  EXPECT_EQ(entryValue(entry, QStringLiteral("Name")), QStringLiteral("Zerl Utility"));
  EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")),
            QStringLiteral("\"") + link.absoluteFilePath() + QStringLiteral("\" %f"));
  const QString icon = entryValue(entry, QStringLiteral("Icon"));
  EXPECT_TRUE(icon.startsWith(prefix.path())) << icon.toStdString();
  EXPECT_TRUE(QFile::exists(icon)) << icon.toStdString();

  // The installed program starts from there and ends through its shut-down on SIGTERM.
  TempConfig config;
  QTemporaryDir runtime;
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ZERL_CONFIG_DIR"), config.path());
  env.insert(QStringLiteral("ZERL_DEV_DIR"), config.devDir());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  run.setProcessEnvironment(env);
  run.start(link.absoluteFilePath(), {});
  ASSERT_TRUE(run.waitForStarted(10000));
  const QString copyEntry =
      runtime.path() + QStringLiteral("/zerl-utility/%1.copy").arg(run.processId());
  for (int i = 0; i < 300 && !QFile::exists(copyEntry); ++i)
    QThread::msleep(50);
  EXPECT_TRUE(QFile::exists(copyEntry)) << "the installed program never came up";
  run.terminate();
  ASSERT_TRUE(run.waitForFinished(20000));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);
}
