// Pictures of the setup, options, statistics and serial-port windows, for looking at the layout.
#include "Pictures.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "config/DeviceTable.h"
#include "setup/frmCfgOptions.h"
#include "setup/frmPortManager.h"
#include "setup/frmSetComms.h"
#include "setup/frmStats.h"
#include "platform/ComMap.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace zerl;

namespace {
void grab(QWidget &w, const char *name) {
  w.show();
  zerl::test::savePicture(w, QString::fromLatin1(name));
  w.hide();
}
} // namespace

TEST(PicturesSetup, GrabsOfTheFourWindows) {
  test::TempConfig config;
  resetAppState();
  resetCommsState();
  resetDeviceState();
  for (int i = 0; i < kDeviceCount; ++i)
    Devices()[size_t(i)].Description = QStringLiteral("Device %1").arg(i + 1);
  Devices()[1].Description = QStringLiteral("Bench meter");
  Devices()[1].BusId = 7;
  Devices()[1].ComPort = 3;
  Devices()[3].UseTcp = true;
  Devices()[3].IpAddress = QStringLiteral("127.0.0.1");
  Devices()[3].Description = QStringLiteral("Network unit");
  CurrentDevice() = 1;
  {
    QStringList ports{QStringLiteral("COM3")};
    frmSetComms d(nullptr, [&] { return ports; });
    d.show();
    d.pollSerialPorts();
    ports << QStringLiteral("COM9"); // an adapter plugged in: the indicator shows it in green
    d.pollSerialPorts();
    grab(d, "frmSetComms.png");
  }
  {
    frmCfgOptions d;
    grab(d, "frmCfgOptions.png");
  }
  {
    SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("ZerlLogFile"), QStringLiteral("1"));
    commsState().StatCommands = 128;
    commsState().TxnCount = 128;
    commsState().TxnLastMs = 14;
    commsState().TxnMinMs = 11;
    commsState().TxnMaxMs = 52;
    commsState().TxnAverageMs = 16;
    commsState().FileTransferMs = 2345;
    frmStats w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    grab(w, "frmStats.png");
  }
  {
    SetComPortDevicePath(4, QStringLiteral("/dev/serial/by-id/usb-Bench_Adapter_A1-if00-port0"));
    frmPortManager w(nullptr, [] {
      return QList<SerialPortRecord>{{QStringLiteral("/dev/ttyS0"), QStringLiteral("Built-in port")},
                                     {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB serial adapter")}};
    });
    grab(w, "frmPortManager.png");
  }
}
