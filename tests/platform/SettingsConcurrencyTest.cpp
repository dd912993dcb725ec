#include "TempConfig.h"
#include "platform/SettingsStore.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace zerl;

TEST(SettingsStore, TwoProcessesWritingOneFileLoseNothing) {
  test::TempConfig cfg;
  constexpr int kEach = 60;
  QList<QProcess *> writers;
  for (const char *prefix : {"a", "b"}) {
    auto *p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QStringLiteral(ZERL_TEST_HELPER),
             {"settings-write", "Zerl", "Shared", prefix, QString::number(kEach)});
    writers << p;
  }
  // This process writes a third set meanwhile.
  for (int i = 1; i <= kEach; ++i)
    ASSERT_TRUE(SaveSetting("Zerl", "Shared", "c" + QString::number(i), QString::number(i)));
  for (QProcess *p : writers) {
    EXPECT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    delete p;
  }
  const auto all = GetAllSettings("Zerl", "Shared");
  EXPECT_EQ(all.size(), 3 * kEach);
  for (const char *prefix : {"a", "b", "c"})
    for (int i = 1; i <= kEach; ++i)
      EXPECT_EQ(GetSetting("Zerl", "Shared", prefix + QString::number(i)), QString::number(i))
          << prefix << i;
}
