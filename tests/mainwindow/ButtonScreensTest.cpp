// The user-button dialog's caption and the multi-instrument sender in mid-send (a failed device
// marked); scripts/pictures.sh also takes their pictures here.
#include "common/AppState.h"
#include "common/frmProgress.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "mainwindow/frmSendMulti.h"
#include "mainwindow/frmSetButtons.h"
#include "Pictures.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace zerl;

namespace {
void save(QWidget &w, const char *name) { zerl::test::savePicture(w, QString::fromLatin1(name)); }
} // namespace

TEST(ButtonScreens, DialogCaptionAndSenderMarksTheFailedDevice) {
  test::TempConfig config;
  test::ScriptedDialogs boxes;
  resetAppState();
  resetDeviceState();
  resetLinkHost();
  resetProgressState();
  AppState &st = appState();
  st.UserButtonIndex = 3;
  st.UserButtonSet = 1;
  st.UserButtons[2].ButtonCaption[1] = QStringLiteral("Status");
  st.UserButtons[2].ButtonCommand[1] = QStringLiteral("M00^N^E");
  st.UserButtons[2].RepeatTime[1] = 0.25f;
  st.UserButtons[2].InsertValue[1] = QStringLiteral("12.34");
  {
    frmSetButtons d;
    d.showFor();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Define User Button3"));
    save(d, "frmSetButtons.png");
  }
  for (int i = 0; i < kDeviceCount; ++i)
    Devices()[size_t(i)].Description = QStringLiteral("Bench station %1").arg(i + 1);
  {
    frmSendMulti w;
    w.Check1(0)->setChecked(false); // ticked by default as the current device
    for (int i : {2, 5, 19, 30}) w.Check1(i)->setChecked(true);
    w.SendFilePath = QStringLiteral("/benches/line2/oven-profile.tav");
    w.lblFileName()->setText(QStringLiteral("oven-profile.tav"));
    w.show();
    bool grabbed = false;
    // The picture is taken while device 20 is being sent: 3 done, 6 failed, 31 still to come.
    w.setInstrument = [&](const QString &) {
      const int d = CurrentDevice();
      if (d == 19) {
        w.ProgressBar1()->setRange(0, 10);
        w.ProgressBar1()->setValue(4);
        w.ProgressBar1()->show();
        save(w, "frmSendMulti.png");
        grabbed = true;
      }
      return d != 5;
    };
    w.SendFileToDevices();
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(w.rowColor(5), frmSendMulti::kFailed);
  }
}
