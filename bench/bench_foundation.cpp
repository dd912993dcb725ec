// Costs of the helpers that run on every poll or every template lookup.
#include "config/clsIni.h"
#include "platform/ComMap.h"
#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zerl;

namespace {

QString makeTemplate(const QTemporaryDir &dir) {
  // 20 sections of 25 keys: the size of a large template.
  QByteArray text;
  for (int s = 0; s < 20; ++s) {
    text += "[Section" + QByteArray::number(s) + "]\r\n; comment\r\n";
    for (int k = 0; k < 25; ++k)
      text += "Key" + QByteArray::number(k) + "=value " + QByteArray::number(k) + "\r\n";
  }
  const QString path = dir.filePath("template.ini");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}

void BM_IniLoad(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = makeTemplate(dir);
  for (auto _ : state) {
    clsIni ini;
    benchmark::DoNotOptimize(ini.iniLoad(path, true));
  }
}
BENCHMARK(BM_IniLoad);

void BM_IniLookupLastSection(benchmark::State &state) {
  QTemporaryDir dir;
  clsIni ini;
  ini.iniLoad(makeTemplate(dir), true);
  for (auto _ : state)
    benchmark::DoNotOptimize(ini.iniGetKeyValue("section19", QStringLiteral("Key24")));
}
BENCHMARK(BM_IniLookupLastSection);

// What the setup dialog's 100 ms poll does: list the serial ports and read each one.
void BM_RegistrySerialPortList(benchmark::State &state) {
  for (int n = 1; n <= 8; ++n)
    SetComPortDevicePath(n, QStringLiteral("/dev/ttyUSB%1").arg(n));
  for (auto _ : state) {
    cRegistry reg;
    reg.ClassKey = HKEY_LOCAL_MACHINE;
    reg.SectionKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    QStringList names;
    qint32 count = 0;
    reg.EnumerateValues(names, count);
    for (const QString &n : names) {
      reg.ValueKey = n;
      benchmark::DoNotOptimize(reg.Value());
    }
  }
}
BENCHMARK(BM_RegistrySerialPortList);

void BM_GetSetting(benchmark::State &state) {
  for (int k = 0; k < 100; ++k)
    SaveSetting("Zerl", "Startup", QStringLiteral("key%1").arg(k), QString::number(k));
  for (auto _ : state)
    benchmark::DoNotOptimize(GetSetting("Zerl", "startup", "KEY99"));
}
BENCHMARK(BM_GetSetting);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir config;
  qputenv("ZERL_CONFIG_DIR", config.path().toLocal8Bit());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
