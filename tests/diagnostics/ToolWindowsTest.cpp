// The checksum calculator's window, and pictures of the diagnostics windows for looking at
// their layout (build/normal/screens).
#include "../comms/CommsFixture.h"

#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/TerminalScreen.h"
#include "diagnostics/frmChkSum.h"
#include "diagnostics/frmRichText.h"
#include "diagnostics/frmTerminal.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QTcpServer>
#include <QTextEdit>

using namespace zerl;

namespace {

QString L1(const char *s) { return QString::fromLatin1(s); }

void grab(QWidget &w, const char *name) {
  const QString dir = QStringLiteral(ZERL_BUILD_DIR "/screens");
  QDir().mkpath(dir);
  w.show();
  const QPixmap p = w.grab();
  EXPECT_FALSE(p.isNull()) << name;
  EXPECT_TRUE(p.save(dir + QLatin1Char('/') + QLatin1String(name))) << name;
}

class ToolWindows : public test::CommsFixture {};

} // namespace

TEST_F(ToolWindows, ChecksumCalculatorShowsTheFrameAndRefusesShortInput) {
  frmChkSum w;
  w.show();
  w.input()->setText(QStringLiteral("01F002"));
  w.Command1_Click();
  EXPECT_EQ(w.output(2)->text(), L1("76 hex,    118 Decimal,     ASCII  'v'"));
  EXPECT_EQ(w.output(4)->text(), L1("<EOT>01F002<ETX>v"));
  EXPECT_EQ(w.output(5)->text(), L1("04 30 31 46 30 30 32 03 76 "));
  // A change of the option clears every output.
  w.selectOption(1);
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(w.output(i)->text().isEmpty()) << i;
  w.Command1_Click();
  EXPECT_EQ(w.output(5)->text(), L1("04 30 31 46 30 30 32 05 70 "));
  w.input()->setText(QStringLiteral("01F00"));
  EXPECT_TRUE(w.output(2)->text().isEmpty());
  w.Command1_Click();
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, L1("Too few characters"));
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Exclamation);
  EXPECT_TRUE(w.output(2)->text().isEmpty());
  w.selectOption(2);
  w.input()->setText(QStringLiteral("abc"));
  w.Command1_Click();
  EXPECT_TRUE(w.output(3)->text().isEmpty());
  EXPECT_EQ(w.output(5)->text(), L1("61 62 63 "));
  EXPECT_GE(w.width(), 503);
}

TEST_F(ToolWindows, GrabsOfTheTerminalChecksumAndReviewWindows) {
  resetDiagnosticsState();
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  tcpDevice(0, server.serverPort(), 1);
  Devices()[0].Description = QStringLiteral("Bench unit over TCP");
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("LocalEcho"), QStringLiteral("1"));
  appState().ChildFormOpen = true;
  {
    frmTerminal t;
    t.Form_Load();
    ASSERT_TRUE(appState().ChildFormOpen);
    t.Timer2().stop();
    t.QueueForDisplay(L1("Zerl terminal\r\n<EOT>01I000<ENQ>}\r\n\"ZT640\",\"1.02\",\"123456\"\r\n> "));
    t.Timer2_Timer();
    grab(t, "frmTerminal.png");
    t.showReview();
    ASSERT_TRUE(diagnosticsState().review);
    grab(*diagnosticsState().review, "frmRichText.png");
    t.Form_Unload();
  }
  frmChkSum c;
  c.input()->setText(QStringLiteral("01F002"));
  c.Command1_Click();
  grab(c, "frmChkSum.png");
  resetDiagnosticsState();
}
