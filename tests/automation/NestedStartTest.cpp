// A script run asked for while another exchange waits for its reply (a Begin delivered by the
// event pump inside that wait, as when the status monitor polls a slow instrument): the run is
// not made inside that wait, where every exchange of it would be refused; it starts once the
// line is free, and its statements reach the instrument.
#include "ScriptFixture.h"

#include "automation/frmScript.h"
#include "common/AppState.h"
#include "comms/DeferredBusAction.h"
#include "diagnostics/frmStatusMonitor.h"
#include "editor/TemplateLauncher.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/cRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace zerl;
using zerl::test::scriptOf;

#ifdef ZERL_HAVE_SIM

namespace {

QString L(const char *s) { return QString::fromLatin1(s); }

class NestedStart : public zerl::test::ScriptFixture {
protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    resetTemplateProgramHooks();
    sim.setStoreEntry(1, "M000", "T21.5");
    commsState().CommsTimeoutMs = 2000;
  }
  void TearDown() override {
    delete monitor.data();
    resetTemplateProgramHooks();
    ScriptFixture::TearDown();
  }

  // The status monitor, loaded for the demo instrument on device 1.
  bool openMonitor() {
    templatePath = dir.filePath(L("status.ini"));
    QFile f(templatePath);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("[Status]\nT=Temperature\n[Status Units]\nT=\"degC\"\n");
    f.close();
    templateProgramHooks().run = [this](const QString &, const QStringList &) {
      cRegistry reg;
      reg.setValueEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrick\\Patternist3"),
                     QStringLiteral("fName"), REG_SZ, QString(), templatePath);
      return true;
    };
    monitor = new frmStatusMonitor();
    if (!monitor->Form_Load()) return false;
    monitor->Form_Activate();
    monitor->timerBlink().stop();
    return true;
  }

  // The instrument answers the next `command` only after `ms`.
  void slowReply(const char *command, int ms) {
    sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, command, -1, ms));
  }

  QTemporaryDir dir;
  QString templatePath;
  QPointer<frmStatusMonitor> monitor;
};

} // namespace

// The bench case: the status monitor's poll waits for a slow instrument and the user clicks
// Begin in the script window meanwhile. The poll ends as the monitor's own (no box, its value
// shown); the run starts after it, and every statement talks to the instrument.
TEST_F(NestedStart, BeginClickedWhileTheStatusMonitorsPollWaitsRunsOnceThePollHasEnded) {
  ASSERT_TRUE(openMonitor());
  frmScript w;
  w.show();
  w.txtPauseTime()->setText(L("0"));
  w.setScriptText(scriptOf({"VAR N = T001 b", "DISPLAY VAR N", "LOG D000", "LOG NEWLINE",
                            "IF T002 b 3", "DISPLAY COMMENT \"three\""}));
  sim.clearRecord();
  slowReply("I000", 300);
  bool clickedInside = false, ranInside = false;
  QTimer::singleShot(80, &w, [&] {
    clickedInside = commsState().ExchangeActive;
    w.button("cmdStart")->click();
    ranInside = !commands().filter(L("T001")).isEmpty() || !w.engine().ScreenLogText.isEmpty();
  });
  monitor->PollStatus();
  ASSERT_TRUE(clickedInside);
  EXPECT_FALSE(ranInside);
  EXPECT_TRUE(dialogs.calls.isEmpty()) << qPrintable(dialogs.messages().join(L(" | ")));
  ASSERT_FALSE(monitor.isNull());
  EXPECT_EQ(monitor->findChild<QLineEdit *>(L("Text1_0"))->text(), L("21.5 degC"));

  EXPECT_TRUE(pumpUntil([&] { return commands().size() >= 5 && !w.engine().running(); }, 10000));
  EXPECT_EQ(commands(), (QStringList{L("I000\x05"), L("M000\x05"), L("T001\x05"), L("D000\x05"),
                                     L("T002\x05")}));
  ASSERT_NE(w.engine().findVariable(L("N")), nullptr);
  EXPECT_EQ(w.engine().findVariable(L("N"))->VarValue.toText(QLatin1Char('.')), L("3"));
  EXPECT_EQ(w.engine().ScreenLogText, L("3\r\na123b45\r\nthree\r\n"));
  EXPECT_TRUE(dialogs.calls.isEmpty()) << qPrintable(dialogs.messages().join(L(" | ")));
  w.hide();
}

// Begin kept for the end of the poll, and then the window closed or the program's end asked for
// inside that same wait: nothing of the run starts afterwards, and no box of it comes.
TEST_F(NestedStart, AKeptBeginIsDroppedWhenItsWindowClosesOrTheProgramEnds) {
  ASSERT_TRUE(openMonitor());
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit requested" : "window closed");
    frmScript w;
    w.show();
    w.txtPauseTime()->setText(L("0"));
    w.setScriptText(scriptOf({"CMD F005", "DISPLAY COMMENT \"ran\""}));
    sim.clearRecord();
    dialogs.calls.clear();
    slowReply("I000", 300);
    if (!quit) dialogs.messageAnswers.push_back(MsgResult::No); // closed without saving
    bool kept = false;
    QTimer::singleShot(80, &w, [&] {
      w.button("cmdStart")->click();
      kept = w.runPending();
      if (quit) MarkQuitFromSignal();
      else w.close();
    });
    monitor->PollStatus();
    ASSERT_TRUE(kept);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    resetQuitRequest();
    EXPECT_FALSE(w.engine().running());
    EXPECT_FALSE(w.runPending());
    EXPECT_TRUE(w.engine().ScreenLogText.isEmpty());
    EXPECT_TRUE(commands().filter(L("F005")).isEmpty()) << qPrintable(commands().join(L(" ")));
    EXPECT_EQ(dialogs.messages(),
              quit ? QStringList{} : QStringList{L("Do you want to save your changes first?")});
    w.hide();
  }
}

// The engine itself never starts a run inside another exchange's wait, and a statement whose
// exchange is refused there fails: the comms box, the run's end, and nothing of the running
// exchange's reply or result taken for its own (before, each read as that exchange's OK).
TEST_F(NestedStart, InsideAnotherExchangesWaitNoRunStartsAndARefusedStatementFails) {
  struct Case {
    const char *line;
    bool scriptError;
  } cases[] = {
      {"VAR N = T001 b", true}, {"LOG T001", false},      {"DISPLAY T001", false},
      {"IF T001 b 3", false},   {"WAIT T001 b 3", false}, {"ENQ T001", false},
      {"CMD F005", false},      {"PRODUCT 7", false},
  };
  // The outer exchange: device 1's answer to "D000" comes only after 250 ms.
  auto outer = [&](const std::function<void()> &inside) {
    slowReply("D000", 250);
    bool wasInside = false;
    QTimer::singleShot(60, [&] {
      wasInside = commsState().ExchangeActive;
      inside();
    });
    commsState().CommandText = L("D000\x05");
    const qint32 result = ZerlTransact(0);
    EXPECT_TRUE(wasInside);
    EXPECT_EQ(result, CommsOk);
    EXPECT_EQ(commsState().CommsError, CommsOk);
    EXPECT_EQ(commsState().ReplyText, L("a123b45"));
  };

  sim.clearRecord();
  engine->ScriptText = scriptOf({"CMD F005", "DISPLAY COMMENT \"ran\""});
  outer([&] { engine->RunScript(); });
  EXPECT_FALSE(engine->running());
  EXPECT_TRUE(engine->ScreenLogText.isEmpty());
  EXPECT_EQ(commands(), QStringList{L("D000\x05")});
  EXPECT_TRUE(dialogs.calls.isEmpty());

  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    sim.clearRecord();
    dialogs.calls.clear();
    engine->PrescanScript();
    engine->RegisterScriptName(L("VAR"), L("N"));
    engine->findVariable(L("N"))->VarValue = ScriptValue::integer(42);
    engine->StopRequested = engine->SkipNextLine = false;
    engine->ScreenLogText.clear();
    outer([&] { engine->ExecuteScriptLine(L(c.line)); });
    EXPECT_EQ(commands(), QStringList{L("D000\x05")});
    EXPECT_EQ(dialogs.messages(),
              QStringList{L("Communications port problem: Check settings and connections.")});
    EXPECT_TRUE(engine->StopRequested);
    EXPECT_EQ(engine->ScriptError, c.scriptError);
    EXPECT_FALSE(engine->SkipNextLine);
    EXPECT_EQ(engine->findVariable(L("N"))->VarValue.toText(QLatin1Char('.')), L("42"));
    EXPECT_TRUE(engine->ScreenLogText.trimmed().isEmpty()) << qPrintable(engine->ScreenLogText);
  }
}

// A raw SEND's reply belongs to the RECEIVE that follows it, and a RECEIVE's wait to the bytes
// it collects: a status monitor poll due meanwhile (in the pause after the SEND, or inside the
// wait) is left to a later tick, as during any exchange, rather than sent on the same line,
// where its request and its clearing of the receiver took the script's reply.
TEST_F(NestedStart, APollDueWhileAScriptWaitsForItsRawReplyIsLeftToALaterTick) {
  ASSERT_TRUE(openMonitor());
  struct Case {
    const char *name;
    QString script;
    QString shown;
  } cases[] = {
      {"SEND then RECEIVE", scriptOf({"SEND ID?", "RECEIVE TIMEOUT 2000", "DISPLAY LAST"}),
       L("ZT640\r\n")},
      {"RECEIVE", scriptOf({"RECEIVE TIMEOUT 2000", "DISPLAY LAST"}), L("ZT640\r\n")},
      // The burst is shown whole, its own line end included.
      {"WAIT RECEIVE", scriptOf({"WAIT RECEIVE TIMEOUT 300", "DISPLAY LAST"}),
       L("ZT640\r\n\r\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sim.clearRecord();
    dialogs.calls.clear();
    engine->PauseText = L("150");
    QStringList sentDuringTheRun;
    // Polls due in the pause after the first line and inside the receive wait; the reply
    // comes after both.
    // (A poll that took the script's reply can close the monitor.)
    for (int at : {60, 220})
      QTimer::singleShot(at, [&] {
        if (monitor) monitor->PollStatus();
      });
    QTimer::singleShot(300, [&] { sim.sendRaw("ZT640\r\n"); });
    run(c.script);
    for (const QString &f : commands())
      if (f.startsWith(L("I000")) || f.startsWith(L("M000"))) sentDuringTheRun << f;
    EXPECT_TRUE(sentDuringTheRun.isEmpty()) << qPrintable(sentDuringTheRun.join(L(" ")));
    EXPECT_TRUE(dialogs.calls.isEmpty()) << qPrintable(dialogs.messages().join(L(" | ")));
    EXPECT_EQ(engine->ScreenLogText, c.shown);
    EXPECT_FALSE(ExchangeWaiting());

    // Once the run has ended the monitor polls again.
    sim.clearRecord();
    ASSERT_FALSE(monitor.isNull());
    monitor->PollStatus();
    EXPECT_FALSE(commands().filter(L("M000")).isEmpty());
    EXPECT_EQ(monitor->findChild<QLineEdit *>(L("Text1_0"))->text(), L("21.5 degC"));
  }
}

// The line a raw SEND holds is let go by the engine that took it, also when that engine goes
// before its run has ended; the line then serves an exchange again.
TEST_F(NestedStart, TheLineARawSendHoldsGoesWithItsEngine) {
  engine->ExecuteScriptLine(L("SEND ID?"));
  ASSERT_FALSE(engine->ScriptError);
  EXPECT_TRUE(ExchangeWaiting());
  qint16 device = 0;
  commsState().CommandText = L("M000\x05");
  EXPECT_EQ(ZerlTransact(device), CommsPortError); // refused: the script's reply comes first
  engine.reset();
  EXPECT_FALSE(ExchangeWaiting());
  commsState().CommandText = L("M000\x05");
  EXPECT_EQ(ZerlTransact(device), CommsOk);
  EXPECT_EQ(commsState().ReplyText, L("T21.5"));
}

#endif
