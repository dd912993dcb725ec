#include "DialogInput.h"
#include "TempConfig.h"

#include "setup/PortManager.h"
#include "setup/frmPortManager.h"
#include "platform/ComMap.h"
#include "platform/Pump.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zerl;
using namespace zerl::test;

namespace {
// A folder standing for /dev: two "devices", one of them with a stable by-id link.
class PortManager : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dev.isValid());
    ASSERT_TRUE(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
    for (const char *name : {"ttyS0", "ttyUSB7"}) {
      QFile f(dev.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB7"), stable()));
  }
  QString byId() const { return dev.filePath(QStringLiteral("serial/by-id")); }
  QString stable() const { return byId() + QStringLiteral("/usb-Bench_Adapter_A1-if00-port0"); }
  QString path(const char *name) const { return dev.filePath(QString::fromLatin1(name)); }
  QList<SerialPortRecord> detected() const {
    return {{path("ttyUSB7"), QStringLiteral("USB serial adapter")},
            {path("ttyS0"), QStringLiteral("Built-in port")}};
  }
  TempConfig config;
  QTemporaryDir dev;
};
} // namespace

TEST_F(PortManager, RowsShowPortsStableNamesAndTheirComNumbers) {
  SetComPortDevicePath(3, path("ttyS0"));
  SetComPortDevicePath(12, QStringLiteral("/nonexistent/ttyACM9"));
  SetComPortDevicePath(6, stable()); // the adapter mapped by its stable name
  const auto rows = PortManagerRows(detected(), byId());
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].path, path("ttyS0"));
  EXPECT_EQ(rows[0].com, 3);
  EXPECT_EQ(rows[0].stableName, QString());
  EXPECT_EQ(rows[1].path, path("ttyUSB7"));
  EXPECT_EQ(rows[1].description, "USB serial adapter");
  EXPECT_EQ(rows[1].stableName, stable());
  EXPECT_EQ(rows[1].com, 6);
  EXPECT_EQ(rows[2].path, "/nonexistent/ttyACM9"); // mapped, not there: still listed
  EXPECT_FALSE(rows[2].present);
  EXPECT_EQ(rows[2].com, 12);
}

TEST_F(PortManager, AssigningWritesTheComMapAndMovesATakenNumber) {
  auto rowOf = [&](const char *name) {
    for (const auto &r : PortManagerRows(detected(), byId()))
      if (r.path == path(name)) return r;
    return PortManagerRow{};
  };
  AssignComNumber(rowOf("ttyUSB7"), 5);
  EXPECT_EQ(ComPortDevicePath(5), stable()); // the stable name, so the number stays with it
  AssignComNumber(rowOf("ttyS0"), 3);
  EXPECT_EQ(ComPortDevicePath(3), path("ttyS0"));

  // COM3 to the adapter: it gives up COM5, the built-in port loses COM3.
  AssignComNumber(rowOf("ttyUSB7"), 3);
  EXPECT_EQ(ComPortMap(), (QMap<int, QString>{{3, stable()}}));
  EXPECT_EQ(rowOf("ttyS0").com, 0);
  EXPECT_EQ(rowOf("ttyUSB7").com, 3);

  AssignComNumber(rowOf("ttyUSB7"), 0);
  EXPECT_TRUE(ComPortMap().isEmpty());
  // Taken away by the user: the adapter is not numbered again by itself, until the user
  // gives it a number.
  EXPECT_EQ(PortsKeptUnnumbered(), QStringList{stable()});
  AssignComNumber(rowOf("ttyUSB7"), 4);
  EXPECT_TRUE(PortsKeptUnnumbered().isEmpty());
  EXPECT_EQ(ComPortDevicePath(4), stable());
}

TEST_F(PortManager, WindowListsThePortsAndAssignsFromItsBoxes) {
  SetComPortDevicePath(2, path("ttyS0"));
  frmPortManager w(nullptr, [&] { return detected(); }, byId());
  auto *table = child<QTableWidget>(&w, "lstPorts");
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(1, 1)->text(), path("ttyUSB7"));
  EXPECT_EQ(table->item(1, 3)->text(), stable());
  auto *com0 = qobject_cast<QComboBox *>(table->cellWidget(0, 0));
  auto *com1 = qobject_cast<QComboBox *>(table->cellWidget(1, 0));
  ASSERT_TRUE(com0 && com1);
  EXPECT_EQ(com0->currentText(), "COM2");
  EXPECT_EQ(com1->currentText(), "-");
  ASSERT_EQ(com1->count(), 17);

  com1->setCurrentIndex(2);
  emit com1->activated(2); // the user picks COM2 for the adapter
  ASSERT_TRUE(pumpUntil([&] { return ComPortDevicePath(2) == stable(); }, 2000));
  EXPECT_EQ(w.rows()[0].com, 0);
  EXPECT_EQ(qobject_cast<QComboBox *>(table->cellWidget(0, 0))->currentText(), "-");
  EXPECT_EQ(qobject_cast<QComboBox *>(table->cellWidget(1, 0))->currentText(), "COM2");
}
