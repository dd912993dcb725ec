// A second process for tests that need one:
//   zerl-test-helper settings-write <app> <section> <key prefix> <count>
//   zerl-test-helper hive-write <root hex> <key path> <name> <type> <value>
//   zerl-test-helper hive-read <root hex> <key path> <name>   (prints the value)
//   zerl-test-helper spew <megabytes>      (writes that much to stdout and stderr)
//   zerl-test-helper sleep <ms>
//   zerl-test-helper serial-open <path>    (as an ordinary user: drops root first; prints
//                                           the line naming why the port cannot be opened)
// The settings folder comes from ZERL_CONFIG_DIR, inherited from the test.
#include "platform/SerialPorts.h"
#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QSerialPort>
#include <cstdio>
#include <grp.h>
#include <unistd.h>

using namespace zerl;

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  const QString role = a.value(1);
  if (role == QLatin1String("settings-write") && a.size() == 6) {
    const int count = a.at(5).toInt();
    for (int i = 1; i <= count; ++i)
      if (!SaveSetting(a.at(2), a.at(3), a.at(4) + QString::number(i), QString::number(i)))
        return 2;
    return 0;
  }
  if (role == QLatin1String("hive-write") && a.size() == 7) {
    cRegistry reg;
    reg.ClassKey = a.at(2).toUInt(nullptr, 16);
    reg.SectionKey = a.at(3);
    reg.ValueKey = a.at(4);
    reg.ValueType = a.at(5).toInt();
    return reg.setValue(a.at(6)) ? 0 : 2;
  }
  if (role == QLatin1String("hive-read") && a.size() == 5) {
    cRegistry reg;
    reg.ClassKey = a.at(2).toUInt(nullptr, 16);
    reg.SectionKey = a.at(3);
    reg.ValueKey = a.at(4);
    printf("%s", reg.Value().toString().toUtf8().constData());
    return 0;
  }
  if (role == QLatin1String("spew") && a.size() == 3) {
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < a.at(2).toInt() * 16; ++i) {
      fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
      fwrite(chunk.constData(), 1, size_t(chunk.size()), stderr);
    }
    return 0;
  }
  if (role == QLatin1String("sleep") && a.size() == 3) {
    QThread::msleep(a.at(2).toULong());
    return 0;
  }
  if (role == QLatin1String("serial-open") && a.size() == 3) {
    if (::geteuid() == 0) {
      const gid_t nogroup = 65534;
      const uid_t nobody = 65534;
      if (::setgroups(1, &nogroup) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) {
        fprintf(stderr, "cannot drop root\n");
        return 3;
      }
    }
    QSerialPort port(a.at(2));
    if (port.open(QIODevice::ReadWrite)) {
      fprintf(stderr, "opened\n");
      return 2;
    }
    printf("%s", SerialOpenFailureText(a.at(2), port.error(), port.errorString()).toUtf8().constData());
    return 0;
  }
  fprintf(stderr, "unknown role\n");
  return 1;
}
