// The checksum calculator's window and the terminal's review window (scripts/pictures.sh also
// takes their pictures here).
#include "Pictures.h"
#include "../comms/CommsFixture.h"

#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/TerminalScreen.h"
#include "diagnostics/frmChkSum.h"
#include "diagnostics/frmRichText.h"
#include "diagnostics/frmTerminal.h"
#include "platform/Colors.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPixmap>
#include <QRadioButton>
#include <QTcpServer>
#include <QTextEdit>

using namespace zerl;

namespace {

QString L1(const char *s) { return QString::fromLatin1(s); }

void grab(QWidget &w, const char *name) {
  w.show();
  zerl::test::savePicture(w, QLatin1String(name));
}

class ToolWindows : public test::CommsFixture {};

} // namespace

TEST_F(ToolWindows, ChecksumCalculatorShowsTheFrameAndRefusesShortInput) {
  frmChkSum w;
  w.show();
  w.input()->setText(QStringLiteral("01F002"));
  w.Command1_Click();
  EXPECT_EQ(w.outputText(2), L1("76 hex,    118 Decimal,     ASCII  'v'"));
  EXPECT_EQ(w.outputText(4), L1("<EOT>01F002<ETX>v"));
  EXPECT_EQ(w.outputText(5), L1("04 30 31 46 30 30 32 03 76 "));
  // A change of the option clears every output.
  w.selectOption(1);
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(w.outputText(i).isEmpty()) << i;
  w.Command1_Click();
  EXPECT_EQ(w.outputText(5), L1("04 30 31 46 30 30 32 05 70 "));
  w.input()->setText(QStringLiteral("01F00"));
  EXPECT_TRUE(w.outputText(2).isEmpty());
  w.Command1_Click();
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, L1("Too few characters"));
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Exclamation);
  EXPECT_TRUE(w.outputText(2).isEmpty());
  w.selectOption(2);
  w.input()->setText(QStringLiteral("abc"));
  w.Command1_Click();
  EXPECT_TRUE(w.outputText(3).isEmpty());
  EXPECT_EQ(w.outputText(5), L1("61 62 63 "));
  EXPECT_GE(w.width(), 503);
}

TEST_F(ToolWindows, TheHexStringOfALongFrameWrapsInABoxToTheWindowsFoot) {
  frmChkSum w;
  w.resize(700, 520);
  w.show();
  w.selectOption(2);
  w.input()->setText(QString(150, QLatin1Char('A')));
  w.Command1_Click();
  EXPECT_EQ(w.outputText(5), L1("41 ").repeated(150));
  QPlainTextEdit *hex = w.hexString();
  EXPECT_EQ(hex->geometry().bottom() + 1, w.height() - twipsToPx(640));
  EXPECT_EQ(hex->geometry().right() + 1, w.width() - twipsToPx(340));
  // Wrapped: no sideways scrolling, several lines, all of them inside the box.
  EXPECT_EQ(hex->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(hex->verticalScrollBar()->maximum(), 0);
  EXPECT_GT(hex->document()->firstBlock().layout()->lineCount(), 2);
}

TEST_F(ToolWindows, TerminalShowsItsReviewAndTheChecksumWindowAFrame) {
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
