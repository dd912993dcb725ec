#include "MainWindowFixture.h"
#include "CommaDecimalLocale.h"

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <sys/stat.h>
#include <QScreen>
#include <QUrl>
#include <csignal>
#include <iostream>

#include "mainwindow/Form1Controls.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/SignalHandOver.h"
#include "mainwindow/frmSetButtons.h"
#include "diagnostics/frmTerminal.h"
#include "setup/frmCfgOptions.h"
#include "platform/Colors.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "platform/ShellRoutines.h"
#include "platform/cRegistry.h"

using namespace zerl;
using namespace zerl::test;

QString MainWindowTest::setting(const QString &key, const QString &section, const QString &app) {
  return FindSetting(app, section, key).value_or(QStringLiteral("<absent>"));
}

// ---- Start-up and shut-down ----

TEST_F(MainWindowTest, NormalStartShowsTheWindowWithTheCaptionAndWritesTheTemplatePath) {
  SaveSetting("Zerl", "Startup", "DesignMode", "1");
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.windowTitle().startsWith("Zerl Utility v"));
  EXPECT_FALSE(f.windowTitle().endsWith(")"));
  EXPECT_EQ(appState().SettingsAppName, "Zerl");
  EXPECT_EQ(setting("DesignMode"), "<absent>");
  EXPECT_TRUE(setting("Template Path").endsWith("/Templates"));
  EXPECT_EQ(ended, 0);
}

TEST_F(MainWindowTest, InstanceWordNamesTheCopyAndItsSettings) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{"3", "2"}));
  EXPECT_TRUE(f.windowTitle().endsWith(" (2)"));
  f.close();
  EXPECT_NE(setting("btnOption", "Startup", "Zerl2"), "<absent>");
  EXPECT_EQ(setting("btnOption", "Startup", "Zerl"), "<absent>");
}

TEST_F(MainWindowTest, ShutDownWritesTheSettingsThatTheNextStartReadsBack) {
  const char *startupObsolete[] = {"Port", "Parity", "RateIndex", "InsertNo", "repeatRate"};
  const char *datalogObsolete[] = {"MultiDropEnable", "MultiDropAddresses", "MultiDropDevices"};
  for (const char *k : startupObsolete) SaveSetting("Zerl", "Startup", k, "3");
  for (const char *k : datalogObsolete) SaveSetting("Zerl", "Datalog", k, "1,2");
  SaveSetting("Zerl", "Datalog", "Interval", "10"); // a live key beside them stays
  SaveSetting("Zerl", "Startup", "ButtonSet", "7"); // out of range: set 1
  SaveSetting("Zerl", "Startup", "UserButton2", "\"Go, now\",B,C");
  // Written and read back under a comma-decimal locale, as on a German desktop.
  CommaDecimalLocale comma;
  if (!comma.active()) std::cout << "note: no comma-decimal C locale; only Qt's locale is German\n";
  {
    Form1 &f = makeForm();
    ASSERT_TRUE(f.Form_Load(QStringList{}));
    EXPECT_EQ(appState().UserButtonSet, 1);
    EXPECT_EQ(appState().UserButtons[1].ButtonCaption[1], "\"Go, now\"");
    f.cbDevice()->setCurrentIndex(5);
    appState().UserButtons[0].RepeatTime[2] = 0.5f;
    appState().UserButtons[3].RepeatTime[3] = 0.1f;
    appState().UserButtonMode = 2;
    f.close();
    EXPECT_EQ(ended, 1);
  }
  EXPECT_EQ(setting("CurrentDevice"), "5");
  EXPECT_EQ(setting("Repeat1"), "0,0.5,0");
  EXPECT_EQ(setting("Repeat4"), "0,0,0.1");
  EXPECT_EQ(setting("UserButton2"), "\"Go, now\",B,C");
  EXPECT_EQ(setting("UserCommand4"), "L001^E,K001^C,E001^E");
  EXPECT_EQ(setting("ButtonSet"), "1");
  EXPECT_EQ(setting("btnOption"), "2");
  for (const char *k : startupObsolete) EXPECT_EQ(setting(k), "<absent>") << k;
  for (const char *k : datalogObsolete) EXPECT_EQ(setting(k, "Datalog"), "<absent>") << k;
  EXPECT_EQ(setting("Interval", "Datalog"), "10");

  resetAppState();
  resetDeviceState();
  Form1 &g = makeForm();
  ASSERT_TRUE(g.Form_Load(QStringList{}));
  EXPECT_EQ(CurrentDevice(), 5);
  EXPECT_EQ(g.cbDevice()->currentIndex(), 5);
  EXPECT_FLOAT_EQ(appState().UserButtons[0].RepeatTime[2], 0.5f);
  EXPECT_FLOAT_EQ(appState().UserButtons[3].RepeatTime[3], 0.1f);
  EXPECT_EQ(appState().UserButtonMode, 2);
  EXPECT_EQ(appState().UserButtons[1].ButtonCaption[1], "\"Go, now\"");
}

TEST_F(MainWindowTest, StoredPositionIsUsedAndSavedInTwips) {
  SaveSetting("Zerl", "Startup", "startupLeft", "1500");
  SaveSetting("Zerl", "Startup", "startupTop", "3000");
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  EXPECT_EQ(f.pos(), QPoint(100, 200));
  f.move(30, 40);
  f.close();
  EXPECT_EQ(setting("startupLeft"), "450");
  EXPECT_EQ(setting("startupTop"), "600");
}

TEST_F(MainWindowTest, SigtermRunsTheShutDownThroughTheEventLoop) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  SignalHandOver handOver([&f](int) { f.close(); });
  ASSERT_TRUE(handOver.installed());
  std::raise(SIGTERM);
  EXPECT_TRUE(pumpUntil([&] { return f.unloaded(); }, 5000));
  EXPECT_EQ(ended, 1);
  EXPECT_NE(setting("btnOption"), "<absent>");
}

TEST_F(MainWindowTest, SigtermWhileACommandLineToolRunsEndsTheWaitAndSavesTheSettings) {
  // The editor never clears its flag: only the shut-down can end the hidden wait.
  QPointer<FakeTool> editor;
  mainWindowState().tools.editor = [&](QWidget *) {
    editor = new FakeTool;
    editor->onShow = [](FakeTool *t) { QTimer::singleShot(50, t, [] { std::raise(SIGTERM); }); };
    return editor.data();
  };
  Form1 &f = makeForm();
  SignalHandOver handOver([&f](int) { f.close(); });
  ASSERT_TRUE(handOver.installed());
  EXPECT_FALSE(f.Form_Load(QStringList{"tvkcfg"}));
  EXPECT_TRUE(f.unloaded());
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_NE(setting("btnOption"), "<absent>");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(editor.isNull()) << "the tool was left behind";
}

// ---- Command-line tools ----

TEST_F(MainWindowTest, TvkcfgAloneOpensTheEditorAndEndsWhenItCloses) {
  QPointer<FakeTool> editor;
  bool mainShown = false;
  mainWindowState().tools.editor = [&](QWidget *) {
    editor = new FakeTool;
    editor->onShow = [&](FakeTool *t) {
      mainShown = form->isVisible();
      QTimer::singleShot(20, t, [t] {
        appState().ChildFormOpen = false; // as the editor's unload does
        t->close();
      });
    };
    return editor.data();
  };
  Form1 &f = makeForm();
  EXPECT_FALSE(f.Form_Load(QStringList{"tvkcfg"}));
  EXPECT_TRUE(appState().ConfigMode);
  EXPECT_FALSE(mainShown);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(f.unloaded());
}

TEST_F(MainWindowTest, TvkcfgWithDatalogOpensOnlyTheLogger) {
  int editorOpened = 0, loggerOpened = 0;
  mainWindowState().tools.editor = [&](QWidget *) {
    ++editorOpened;
    return new FakeTool;
  };
  mainWindowState().tools.dataLogger = [&](QWidget *) {
    ++loggerOpened;
    auto *t = new FakeTool;
    t->onShow = [](FakeTool *) { appState().ChildFormOpen = false; };
    return t;
  };
  Form1 &f = makeForm();
  EXPECT_FALSE(f.Form_Load(QStringList{"tvkcfg", "datalog"}));
  EXPECT_EQ(loggerOpened, 1);
  EXPECT_EQ(editorOpened, 0);
  EXPECT_TRUE(appState().ConfigMode);
  EXPECT_TRUE(appState().StartedForDatalog);
  EXPECT_EQ(ended, 1);
}

TEST_F(MainWindowTest, DataFileWordReachesTheEditorWithItsCase) {
  QString seen;
  mainWindowState().tools.editor = [&](QWidget *) {
    seen = appState().PendingDataFile;
    auto *t = new FakeTool;
    t->onShow = [](FakeTool *) { appState().ChildFormOpen = false; };
    return t;
  };
  Form1 &f = makeForm();
  EXPECT_FALSE(f.Form_Load(QStringList{"/home/Ann/My Data/Probe A.TAV"}));
  EXPECT_EQ(seen, "/home/Ann/My Data/Probe A.TAV");
}

TEST_F(MainWindowTest, AWordForAToolThatIsNotBuiltSaysSoAndEnds) {
  Form1 &f = makeForm();
  EXPECT_FALSE(f.Form_Load(QStringList{"script"}));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages().first().contains("not part of this build"));
  EXPECT_EQ(ended, 1);
}

// ---- Waiting for tools ----

TEST_F(MainWindowTest, ToolThatClearsItsFlagWhileBeingShownEndsTheWait) {
  struct Case {
    const char *name;
    std::function<void(FakeTool *)> onShow;
  };
  const Case cases[] = {
      {"clears the flag and deletes itself",
       [](FakeTool *t) {
         appState().ChildFormOpen = false;
         t->deleteLater();
       }},
      {"clears the flag and stays shown", [](FakeTool *) { appState().ChildFormOpen = false; }},
      {"closes without clearing the flag", [](FakeTool *t) { QTimer::singleShot(0, t, &QWidget::close); }},
      {"is deleted at once after its show", [](FakeTool *t) { QTimer::singleShot(0, [t] { delete t; }); }},
  };
  // The editor button and the multi-instrument sender's menu item await their tools each.
  for (const bool sender : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << (sender ? "sender: " : "editor: ") << c.name);
      resetMainWindowState();
      QPointer<FakeTool> tool;
      auto factory = [&](QWidget *) {
        tool = new FakeTool;
        tool->onShow = c.onShow;
        return tool.data();
      };
      (sender ? mainWindowState().tools.sendMulti : mainWindowState().tools.editor) = factory;
      Form1 &f = makeForm();
      ASSERT_TRUE(f.Form_Load(QStringList{}));
      // A tool that never ends the wait fails here rather than hanging the test.
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the wait did not end";
        if (tool) tool->hide();
      });
      guard.start(5000);
      if (sender) f.mnuSetupMulti_Click();
      else f.cmdEdit_Click();
      guard.stop();
      EXPECT_TRUE(f.isVisible());
      EXPECT_FALSE(appState().ChildFormOpen);
      EXPECT_FALSE(f.BusOperationRunning());
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(tool.isNull()) << "the tool was not released";
    }
  }
}

TEST_F(MainWindowTest, EditorButtonHidesTheMainWindowWhileTheEditorRuns) {
  bool hiddenMeanwhile = false;
  mainWindowState().tools.editor = [&](QWidget *) {
    auto *t = new FakeTool;
    t->onShow = [&](FakeTool *tool) {
      QTimer::singleShot(10, tool, [&, tool] {
        hiddenMeanwhile = !form->isVisible();
        appState().ChildFormOpen = false;
      });
    };
    return t;
  };
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  f.updateToolAvailability();
  EXPECT_TRUE(f.button("cmdEdit")->isEnabled());
  f.cmdEdit_Click();
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(f.isVisible());
}

TEST_F(MainWindowTest, AwaitedToolsHideTheMainWindowAndBringItBackUnlessStartedForThem) {
  // Each tool records whether the main window was hidden while it ran; those that choose devices
  // of their own leave another device current.
  bool hiddenMeanwhile = false;
  bool changesDevice = false;
  auto tool = [&](bool clearsFlag) {
    return [&, clearsFlag](QWidget *) -> QWidget * {
      auto *t = new FakeTool;
      t->onShow = [&, clearsFlag](FakeTool *w) {
        QTimer::singleShot(10, w, [&, w, clearsFlag] {
          hiddenMeanwhile = !form->isVisible();
          if (changesDevice) CurrentDevice() = 7;
          if (clearsFlag) appState().ChildFormOpen = false;
          else w->hide(); // the record download only hides itself
        });
      };
      return t;
    };
  };
  QStringList terminalRuns;
  ToolOpeners &t = mainWindowState().tools;
  t.dataLogger = tool(true);
  t.scriptTool = tool(true);
  t.recordDownload = tool(false);
  t.runCommsTerminal = [&](int mode) {
    terminalRuns << setting("TMode");
    hiddenMeanwhile = true;
    form->hide(); // the terminal's launcher hides the main window itself
    CurrentDevice() = 7;
    (void)mode;
  };
  struct Case {
    const char *name;
    std::function<void(Form1 &)> open;
    bool startedForIt;  // the command-line flag that keeps the main window hidden afterwards
    bool changesDevice; // the tool leaves device 7 current
    int deviceAfter;    // 7: the list follows the tool's device; 3: the list's row is current again
  };
  const Case cases[] = {
      {"data logger", [](Form1 &f) { f.cmdDlog_Click(); }, false, false, 3},
      {"data logger from the command line", [](Form1 &f) { f.cmdDlog_Click(); }, true, false, 3},
      {"script tool", [](Form1 &f) { f.mnuScript_Click(); }, false, true, 3},
      {"record download", [](Form1 &f) { f.cmd64xLog_Click(); }, false, true, 7},
      {"terminal", [](Form1 &f) { f.mnuTerminal_Click(2); }, false, true, 7},
      {"flash update from the command line", [](Form1 &f) { f.mnuTerminal_Click(1); }, true, true, 7},
  };
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    f.show();
    f.cbDevice()->setCurrentIndex(3);
    const bool flash = QString::fromLatin1(c.name).contains("flash");
    appState().StartedForDatalog = c.startedForIt && !flash;
    appState().StartedForFlash = c.startedForIt && flash;
    hiddenMeanwhile = false;
    changesDevice = c.changesDevice;
    c.open(f);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_EQ(f.isVisible(), !c.startedForIt);
    EXPECT_FALSE(appState().ChildFormOpen);
    EXPECT_EQ(CurrentDevice(), c.deviceAfter);
    EXPECT_EQ(f.cbDevice()->currentIndex(), c.deviceAfter) << "the list and the current device disagree";
  }
  EXPECT_EQ(terminalRuns, (QStringList{"2", "1"}));
}

// ---- Controls, busy state and menus ----

TEST_F(MainWindowTest, ControlsStayDisabledUntilTheOutermostOperationEnds) {
  mainWindowState().tools.editor = [](QWidget *) { return new FakeTool; };
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  MyButton *edit = f.button("cmdEdit");
  MyButton *logger = f.button("cmdDlog"); // not built
  ASSERT_TRUE(edit->isEnabled());
  f.DisableControls();
  f.DisableControls();
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(f.cbDevice()->isEnabled());
  f.EnableControls();
  EXPECT_FALSE(edit->isEnabled()) << "the inner end re-enabled early";
  EXPECT_TRUE(f.BusOperationRunning());
  f.EnableControls();
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(f.cbDevice()->isEnabled());
  EXPECT_FALSE(logger->isEnabled()) << "a tool that is not built stays disabled";
  EXPECT_FALSE(f.BusOperationRunning());
}

TEST_F(MainWindowTest, MenusCarryTheirItemsAndOnlyWiredToolsAreEnabled) {
  mainWindowState().tools.stats = [](QWidget *) { return new FakeTool; };
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  QStringList tools, help;
  for (QAction *a : f.mnuTools()->actions()) tools << a->objectName() + "=" + a->text();
  for (QAction *a : f.mnuHelp()->actions()) help << a->objectName() + "=" + a->text();
  EXPECT_EQ(tools, (QStringList{"Stats=&Comms Stats", "CommsTerminal=Comms &Terminal",
                                "commsFlash=&Flash Update", "CalcSum=Chec&ksum Calculator",
                                "commsScript=&Script Tool", "RemoteUI=Remote User Interface",
                                "CommsStatusMonitor=Instrument Status &Monitor",
                                "SetupMulti=Setup Multiple Instruments"}));
  EXPECT_EQ(help, (QStringList{"HelpAbout=&About", "HelpContents=&Contents", "GetUpdate=Get Latest &Version"}));
  for (QAction *a : f.mnuTools()->actions()) EXPECT_EQ(a->isEnabled(), a->objectName() == "Stats") << a->objectName().toStdString();
  for (QAction *a : f.mnuHelp()->actions()) EXPECT_TRUE(a->isEnabled());
}

TEST_F(MainWindowTest, AboutBoxShowsTheVersionAndTheTemplateUpdateWhenKnown) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  f.mnuHelpAbout_Click();
  QWidget *about = f.findChild<QWidget *>("frmAbout");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->windowTitle(), "About The Zerl Utility");
  EXPECT_TRUE(about->findChild<QLabel *>("lblVersion")->text().startsWith("Version 3."));
  EXPECT_FALSE(about->findChild<QLabel *>("lblTmVer")->isVisible());
  about->close();
  PumpEvents();
  SaveSetting("Zerl", "Startup", "TemplateUpdate", "2026-11 B");
  f.mnuHelpAbout_Click();
  about = f.findChild<QWidget *>("frmAbout");
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->findChild<QLabel *>("lblTmVer")->isVisible());
  EXPECT_EQ(about->findChild<QLabel *>("lblTmVer")->text(), "2026-11 B");
  EXPECT_TRUE(about->findChild<QLabel *>("lblTemplates")->isVisible());
}

TEST_F(MainWindowTest, DeviceListShowsTwoDigitNumbersAndKeepsTheCurrentDevice) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  Devices()[6].Description = "Oven, left";
  Devices()[31].Description = "A description far longer than the list is wide, cut by the list";
  CurrentDevice() = 9;
  f.RefreshDeviceDisplay();
  ASSERT_EQ(f.cbDevice()->count(), 32);
  EXPECT_EQ(f.cbDevice()->itemText(6), "07: Oven, left");
  EXPECT_EQ(f.cbDevice()->itemText(31), "32: " + Devices()[31].Description);
  EXPECT_EQ(CurrentDevice(), 9) << "filling the list changed the current device";
  EXPECT_EQ(f.cbDevice()->currentIndex(), 9);
  EXPECT_EQ(setting("CurrentDevice"), "9");
  f.cbDevice()->setCurrentIndex(2);
  EXPECT_EQ(CurrentDevice(), 2);
  EXPECT_EQ(setting("CurrentDevice"), "2");
}

TEST_F(MainWindowTest, StoredCurrentDeviceOutsideTheTableBecomesTheFirst) {
  struct Case {
    const char *stored;
    int current;
  };
  const Case cases[] = {{"31", 31}, {"32", 0}, {"40", 0}, {"-1", 0}, {"70000", 0}, {"Oven", 0}, {"", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    resetAppState();
    resetDeviceState();
    SaveSetting("Zerl", "Startup", "currentDevice", c.stored);
    Form1 &f = makeForm();
    ASSERT_TRUE(f.Form_Load(QStringList{}));
    EXPECT_EQ(CurrentDevice(), c.current);
    EXPECT_EQ(f.cbDevice()->currentIndex(), c.current);
    EXPECT_EQ(f.txtCurrentPort()->text(), "Com1:9600,N,8,1");
    f.close();
    EXPECT_EQ(setting("CurrentDevice"), QString::number(c.current));
  }
}

// ---- Layout ----

TEST_F(MainWindowTest, LayoutFollowsTheButtonModeAndTheWidth) {
  struct Case {
    int mode;
    int requestedWidthPx;
  };
  const Case cases[] = {{0, 448}, {1, 448}, {2, 448}, {1, 300}, {2, 700}, {0, 620}, {7, 500}};
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " width " << c.requestedWidthPx);
    appState().UserButtonMode = qint16(c.mode);
    f.Form_Resize();
    f.resize(c.requestedWidthPx, 900);
    PumpEvents();
    const bool buttons = c.mode != 0;
    const bool arrows = c.mode == 2;
    EXPECT_EQ(f.height(), twipsToPx(buttons ? 5695 : 4660));
    EXPECT_EQ(f.width(), qMax(c.requestedWidthPx, twipsToPx(6720)));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.btnUser(i)->isVisible(), buttons);
    EXPECT_EQ(f.findChild<QWidget *>("cmdSelUpDn0")->isVisible(), arrows);
    EXPECT_EQ(f.findChild<QWidget *>("UBLine")->isVisible(), arrows);
    EXPECT_EQ(f.findChild<QWidget *>("Line13")->isVisible(), buttons);
    EXPECT_EQ(f.btnUser(1)->x(), twipsToPx(arrows ? 2040 : 2190));
    EXPECT_EQ(f.btnUser(2)->x(), twipsToPx(arrows ? 3720 : 3570));
    QWidget *frame = f.findChild<QWidget *>("Frame1");
    EXPECT_NEAR(frame->x() + frame->width() / 2.0, f.width() / 2.0, 1.0) << "button area not centred";
    EXPECT_EQ(frame->height(), twipsToPx(buttons ? 4935 : 3900));
    EXPECT_EQ(f.txtTx()->width(), f.width());
    EXPECT_EQ(f.txtTx()->y(), twipsToPx((buttons ? 4935 : 3900) + 30));
    EXPECT_EQ(f.txtCurrentPort()->x() + f.txtCurrentPort()->width(), f.width());
    EXPECT_EQ(f.txtRx()->width(), f.width() - f.txtCurrentPort()->width());
  }
}

TEST_F(MainWindowTest, MaximizingReturnsToTheNormalStateAtTheDesignWidth) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  f.showMaximized();
  EXPECT_TRUE(pumpUntil([&] { return !f.isMaximized(); }, 2000));
  PumpEvents();
  EXPECT_EQ(f.width(), twipsToPx(6720));
}

// ---- Drop ----

namespace {

bool dragAccepted(Form1 &f, const QList<QUrl> &urls) {
  QMimeData mime;
  mime.setUrls(urls);
  QWidget *frame = f.findChild<QWidget *>("Frame1");
  QDragEnterEvent e(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                    Qt::LeftButton, Qt::NoModifier);
  e.setAccepted(false);
  QCoreApplication::sendEvent(frame, &e);
  return e.isAccepted() && e.dropAction() == Qt::CopyAction;
}

} // namespace

TEST_F(MainWindowTest, DragOverAcceptsExactlyOneSettingsOrDataFile) {
  QStringList imported;
  mainWindowState().tools.importSettingsFile = [&](const QString &p) { imported << p; };
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  QTemporaryDir dir;
  auto file = [&](const QString &name) {
    QFile fl(dir.filePath(name));
    fl.open(QIODevice::WriteOnly);
    fl.write("x");
    return QUrl::fromLocalFile(dir.filePath(name));
  };
  QDir(dir.path()).mkdir("folder.ini");
  // A FIFO opened to be read blocks until a writer comes: never offered to the readers.
  const QUrl fifo = QUrl::fromLocalFile(dir.filePath("x.ini"));
  const QUrl fifoTav = QUrl::fromLocalFile(dir.filePath("x.tav"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("x.ini")).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("x.tav")).constData(), 0600), 0);
  const bool files = f.button("cmdSetInstrument")->available();
  struct Case {
    const char *name;
    QList<QUrl> urls;
    bool accepted;
  };
  const Case cases[] = {
      {"one .ini", {file("settings.ini")}, true},
      {"one .tav", {file("probe.tav")}, files},
      {"one .tavc", {file("probe.tavc")}, files},
      {"capital extension", {file("PROBE.TAV")}, false},
      {"capital ini", {file("s.INI")}, false},
      {"other kind", {file("notes.txt")}, false},
      {"no extension", {file("README")}, false},
      {"two files", {file("a.ini"), file("b.ini")}, false},
      {"a folder named like a file", {QUrl::fromLocalFile(dir.filePath("folder.ini"))}, false},
      {"a FIFO named like a settings file", {fifo}, false},
      {"a FIFO named like a data file", {fifoTav}, false},
      {"not a local file", {QUrl("https://127.0.0.1/x.ini")}, false},
      {"nothing", {}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(dragAccepted(f, c.urls), c.accepted) << c.name;

  f.DisableControls();
  EXPECT_FALSE(dragAccepted(f, {file("settings.ini")})) << "a drop while the bus is busy";
  f.EnableControls();

  // The drop's work runs after the drop event has returned.
  QMimeData mime;
  mime.setUrls({file("settings.ini")});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.findChild<QWidget *>("Frame1"), &drop);
  EXPECT_TRUE(imported.isEmpty());
  PumpEvents();
  EXPECT_EQ(imported, QStringList{dir.filePath("settings.ini")});
}

// ---- Help and the framework check ----

TEST_F(MainWindowTest, HelpOpensTheInstalledFileAtItsContextAndOtherwiseSaysItIsMissing) {
  QStringList opened;
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  shellHooks().openUrl = [&](const QUrl &u) {
    opened << u.toLocalFile();
    return true;
  };
  const QString dir = QCoreApplication::applicationDirPath();
  const QString helpDir = dir + "/help";
  QDir(helpDir).removeRecursively();
  f.mnuHelpContents_Click();
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(dialogs.messages().size(), 1);
  // The box names every place the help is looked for.
  const QString box = dialogs.messages()[0];
  EXPECT_TRUE(box.startsWith("Help is not installed")) << box.toStdString();
  for (const QString &place : {helpDir + "/1.html", helpDir + "/index.html", dir + "/zerl.chm"})
    EXPECT_TRUE(box.contains(place)) << place.toStdString();
  ASSERT_TRUE(QDir().mkpath(helpDir));
  for (const char *name : {"1.html", "index.html"}) {
    QFile page(helpDir + "/" + name);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  }
  dialogs.calls.clear();
  f.mnuHelpContents_Click();
  ShowHelp(21); // a context without a page of its own opens the index
  EXPECT_EQ(opened, (QStringList{helpDir + "/1.html", helpDir + "/index.html"}));
  EXPECT_TRUE(dialogs.calls.isEmpty());
  // A file the desktop cannot open is named.
  shellHooks().openUrl = [](const QUrl &) { return false; };
  ShowHelp(1);
  EXPECT_EQ(dialogs.messages(), QStringList{"The help file " + helpDir + "/1.html could not be opened."});
  QDir(helpDir).removeRecursively();
  resetShellHooks();
}

// Sends a key as the keyboard does, so that the window's shortcuts see it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false,
                                               ushort count = 1);

// F1 anywhere in a window, and its Help button, open the help at the window's context; with no
// help installed the box names the context's page.
TEST_F(MainWindowTest, EveryWindowOpensItsOwnHelpContext) {
  QDir(QCoreApplication::applicationDirPath() + "/help").removeRecursively();
  WireTools();
  Form1 &main = makeForm();
  ASSERT_TRUE(main.Form_Load(QStringList{}));
  const ToolOpeners &t = mainWindowState().tools;
  struct Window {
    const char *name;
    std::function<QWidget *()> make;
    int context;
    const char *helpButton; // "" when the window has none
    const char *focus;      // a child that has the focus when F1 is pressed, or ""
  };
  const Window windows[] = {
      {"main window", [&]() -> QWidget * { return &main; }, 1, "", ""},
      {"status monitor", [&] { return t.statusMonitor(nullptr); }, 2, "", ""},
      {"script tool", [&] { return t.scriptTool(nullptr); }, 6, "cmdHelp", ""},
      {"data logger", [&] { return t.dataLogger(nullptr); }, 7, "cmdHelp", ""},
      {"record download", [&] { return t.recordDownload(nullptr); }, 8, "cmdHelp", ""},
      {"user-button dialog", [] { return new frmSetButtons(nullptr); }, 9, "", ""},
      {"editor", [&] { return t.editor(nullptr); }, 11, "cmdHelp", ""},
      {"statistics", [&] { return t.stats(nullptr); }, 14, "", ""},
      {"terminal", [] { return new frmTerminal(nullptr); }, 15, "cmdHelp", ""},
      {"multi-instrument sender", [&] { return t.sendMulti(nullptr); }, 16, "cmdHelp", ""},
      {"checksum calculator", [&] { return t.checksumCalc(nullptr); }, 18, "", "Command1"},
      {"options", [] { return new frmCfgOptions(nullptr); }, 19, "", ""},
      {"setup", [&] { return t.setupDialog(nullptr); }, 21, "cmdHelp", ""},
  };
  for (const Window &w : windows) {
    SCOPED_TRACE(w.name);
    QWidget *win = w.make();
    ASSERT_NE(win, nullptr);
    win->show();
    QApplication::setActiveWindow(win);
    QWidget *focus = *w.focus ? win->findChild<QWidget *>(w.focus) : win;
    ASSERT_NE(focus, nullptr);
    focus->setFocus();
    const QString page = QString("/help/%1.html").arg(w.context);
    dialogs.calls.clear();
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(focus, 0, Qt::Key_F1, Qt::NoModifier));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(page)) << dialogs.messages()[0].toStdString();
    if (*w.helpButton) {
      auto *b = win->findChild<QAbstractButton *>(w.helpButton);
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->isEnabled());
      dialogs.calls.clear();
      b->click();
      ASSERT_EQ(dialogs.messages().size(), 1);
      EXPECT_TRUE(dialogs.messages()[0].contains(page)) << dialogs.messages()[0].toStdString();
    }
    win->hide();
    if (win != &main) delete win;
  }
}

TEST_F(MainWindowTest, FrameworkCheckPassesUnlessTheRegistrySaysItIsMissing) {
  QStringList urls;
  shellHooks().openUrl = [&](const QUrl &u) {
    urls << u.toString();
    return true;
  };
  EXPECT_TRUE(Form1::CheckFramework4());
  EXPECT_TRUE(dialogs.calls.isEmpty());
  cRegistry reg;
  ASSERT_TRUE(reg.setValueEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client",
                             "Install", REG_DWORD, QVariant(), 0));
  dialogs.messageAnswers = {MsgResult::No, MsgResult::Yes};
  EXPECT_FALSE(Form1::CheckFramework4());
  EXPECT_FALSE(Form1::CheckFramework4());
  ASSERT_EQ(dialogs.calls.size(), 2);
  EXPECT_TRUE(dialogs.calls[0].text.startsWith("Microsoft .NET Framework 4 must be installed to use this "
                                               "feature.\r\n\r\nThis can be found on the Tavrick"));
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  EXPECT_EQ(urls.size(), 1) << "only Yes opens the download page";
  resetShellHooks();
}

TEST_F(MainWindowTest, PortFieldShowsTheNetworkAddressOrTheSerialSettings) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  DeviceConfig &net = Devices()[4];
  net.UseTcp = true;
  net.IpAddress = "127.0.0.1";
  net.TcpPort = 10001;
  DeviceConfig &serial = Devices()[2];
  serial.UseTcp = false;
  serial.ComPort = 3;
  serial.BaudIndex = 4;       // 19200
  serial.DataParityIndex = 1; // 7 data bits, even parity
  struct Case {
    int row;
    bool twoWire;
    const char *text;
  };
  const Case cases[] = {{4, false, "127.0.0.1:10001"}, {2, false, "Com3:19200,E,7,1"}, {2, true, "Com3:19200,E,7,1 2W"}};
  for (const Case &c : cases) {
    commsState().Rs485TwoWire = c.twoWire;
    f.cbDevice()->setCurrentIndex(0);
    f.cbDevice()->setCurrentIndex(c.row);
    EXPECT_EQ(f.txtCurrentPort()->text(), QString::fromLatin1(c.text));
    // Just wide enough for its text, at the right edge, with txtRx beside it.
    const int textWidth = f.txtCurrentPort()->fontMetrics().horizontalAdvance(f.txtCurrentPort()->text());
    EXPECT_GE(f.txtCurrentPort()->width(), textWidth);
    EXPECT_LE(f.txtCurrentPort()->width(), textWidth + 12);
    EXPECT_EQ(f.txtCurrentPort()->x() + f.txtCurrentPort()->width(), f.width());
    EXPECT_EQ(f.txtRx()->width(), f.txtCurrentPort()->x());
  }
}

TEST_F(MainWindowTest, UserButtonModulePlugsInAndItsDialogIsUnloadedAtShutDown) {
  Form1 &f = makeForm();
  int setups = 0;
  QPointer<QWidget> dialog = new QWidget;
  f.setUserButtonModule([&] { ++setups; }, [&] { return dialog.data(); });
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(f.btnUser(0)->isEnabled());
  dialog->show();
  f.close();
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(MainWindowTest, UserButtonsArePluggedInAndFollowTheBusyState) {
  // The user-button module is part of the window: its buttons take part in the busy state.
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  EXPECT_EQ(f.btnUser(3)->text(), "Last Result");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.btnUser(i)->isEnabled());
  f.DisableControls();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(f.btnUser(i)->isEnabled());
  EXPECT_TRUE(f.button("cmdEndRepeat")->isEnabled());
  f.EnableControls();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.btnUser(i)->isEnabled());
}

TEST_F(MainWindowTest, EndingBeforeTheSettingsWereReadWritesNothing) {
  SaveSetting("Zerl", "Startup", "startupLeft", "4500");
  SaveSetting("Zerl", "Startup", "UserButton1", "Go,Go,Go");
  Form1 &f = makeForm();
  f.close(); // a signal before the start-up read the settings
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(setting("startupLeft"), "4500");
  EXPECT_EQ(setting("UserButton1"), "Go,Go,Go");
  EXPECT_EQ(setting("btnOption"), "<absent>");
}
