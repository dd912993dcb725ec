// The device setup dialog's two recurring costs: one tick of the serial-port watch (every
// 100 ms while the dialog is open) and filling the 32 rows when it is shown.
#include "config/DeviceTable.h"
#include "setup/SetCommsLogic.h"
#include "setup/frmSetComms.h"
#include "platform/ComMap.h"

#include <QApplication>
#include <QFile>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zerl;

static void mapFourPorts(QTemporaryDir &dev) {
  for (int n : {1, 3, 7, 12}) {
    const QString p = dev.filePath(QStringLiteral("tty%1").arg(n));
    QFile f(p);
    (void)f.open(QIODevice::WriteOnly);
    SetComPortDevicePath(n, p);
  }
}

static void BM_PortWatchTick(benchmark::State &state) {
  QTemporaryDir dev;
  mapFourPorts(dev);
  PortWatch watch;
  for (auto _ : state) benchmark::DoNotOptimize(watch.poll(SystemSerialPortNames()));
}
BENCHMARK(BM_PortWatchTick)->Unit(benchmark::kMicrosecond);

static void BM_SerialPortScan(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(QSerialPortInfo::availablePorts());
}
BENCHMARK(BM_SerialPortScan)->Unit(benchmark::kMicrosecond);

static void BM_FillDeviceRows(benchmark::State &state) {
  QTemporaryDir dev;
  mapFourPorts(dev);
  frmSetComms dialog;
  for (auto _ : state) dialog.refreshDeviceDetails();
}
BENCHMARK(BM_FillDeviceRows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("ZERL_CONFIG_DIR", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
