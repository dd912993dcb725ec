// The demo as a user meets it: the main window on the four simulated demo instruments, the real
// template program and the templates the build installs. Read an instrument, edit the file on
// its template, send it back; watch the status monitor light its lamps.
#include "MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include "Simulator.h"
#include "automation/DataLoggerRun.h"
#include "common/DataTab.h"
#include "common/frmProgress.h"
#include "comms/Identification.h"
#include "comms/LinkHost.h"
#include "diagnostics/frm62xEmu.h"
#include "diagnostics/frm64xEmu.h"
#include "diagnostics/frmStatusMonitor.h"
#include "editor/EditorState.h"
#include "editor/TemplateLauncher.h"
#include "editor/frmEdit.h"
#include "mainwindow/Form1Controls.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

using namespace zerl;
using namespace zerl::test;

namespace {

// Runs `action` on the shown top-level window of that object name as soon as it is up (from a
// timer, so that it works inside the main window's wait for the tool), then closes it.
class OnWindow : public QObject {
public:
  OnWindow(QString name, std::function<void(QWidget *)> action)
      : m_name(std::move(name)), m_action(std::move(action)) {
    m_clock.start();
    QTimer::singleShot(20, this, [this] { poll(); });
  }
  bool found = false;

private:
  void poll() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w->objectName() != m_name || !w->isVisible()) continue;
      found = true;
      const QPointer<QWidget> tool(w);
      m_action(w);
      if (tool && tool->isVisible()) tool->close();
      return;
    }
    if (m_clock.elapsed() < 20000) QTimer::singleShot(20, this, [this] { poll(); });
  }
  QString m_name;
  std::function<void(QWidget *)> m_action;
  QElapsedTimer m_clock;
};

const char *const kDemoInstruments[] = {"demo-zt640.zsim", "demo-t6450.zsim", "demo-t6230.zsim",
                                        "demo-zt670.zsim"};

class DemoSession : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    resetLinkHost();
    resetInstrumentState();
    resetProgressState();
    resetTemplateProgramHooks(); // the real template program
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
    for (const char *f : kDemoInstruments) {
      QString error;
      ASSERT_TRUE(sim.addInstrumentFile(
          QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/") + QLatin1String(f), -1,
          &error))
          << error.toStdString();
    }
    const quint16 port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    // The devices as scripts/run.sh writes them.
    const char *names[] = {"Demo ZT640 (zerl-sim)", "Demo T6450 64x panel (zerl-sim)",
                           "Demo T6230 62x panel (zerl-sim)", "Demo ZT670 logger (zerl-sim)"};
    for (int i = 0; i < 4; ++i)
      SaveSetting("Zerl", "Startup", QStringLiteral("Device%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                  QStringLiteral("%1,%2,1,3,0,%3,True,127.0.0.1,%4")
                      .arg(QLatin1String(names[i]))
                      .arg(i + 1)
                      .arg(i == 3 ? 1 : 0)
                      .arg(port));
    SaveSetting("Zerl", "Startup", "Template Path", QStringLiteral(ZERL_BUILD_DIR "/Templates"));
    SaveSetting("Zerl", "Startup", "timeout", "500");
    WireTools();
    ASSERT_TRUE(makeForm().Form_Load(QStringList{}));
    commsState().ShowErrorPauseMs = 0;
  }
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w != form.get() && w->isVisible()) w->hide();
    MainWindowTest::TearDown();
    resetProgressState();
    resetLinkHost();
    resetInstrumentState();
  }

  QStringList messages() {
    QStringList out = dialogs.messages();
    dialogs.calls.clear();
    return out;
  }
  // Read Instrument from the current device into `path`.
  void readInto(const QString &path) {
    dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
    form->button("cmdReadInstrument")->click();
  }
  // Every visible tab of the editor shown in turn, every entry of a tab of many; what the user
  // would see of each page. A message box on the way is a failure of the template.
  QStringList walkEveryTab(frmEdit &ed) {
    QStringList pages;
    const EditorState &st = editorState();
    for (int t = 1; t < st.TabCount; ++t) {
      if (!ed.SSTab1()->tabButton(t)->isVisible()) continue;
      ed.selectTab(t);
      const int count = DataTabs()[t].Count;
      for (int e = 1; e <= qMax(count, 1); ++e) {
        if (count > 0) ed.txtCopyFrom()->setText(QString::number(e));
        QString page = ed.SSTab1()->tabButton(t)->text() + QLatin1Char('/') + QString::number(e);
        for (int i = 0; i < st.ParamCount; ++i)
          page += QLatin1Char('|') + ed.Label1(i)->text() + QLatin1Char('=') + ed.Text1(i)->text();
        pages << page;
        // Outside configuration mode a diagnostic page's data stays a comment of the file.
        EXPECT_EQ(st.EntryEmpty, DataTabs()[t].IsDiagnostic && !appState().ConfigMode)
            << page.toStdString();
      }
    }
    return pages;
  }

  zerlsim::Simulator sim;
  QTemporaryDir dir;
};

} // namespace

TEST_F(DemoSession, ReadEditSaveAndSetTheChangedLine) {
  const QString path = dir.filePath("bench.tav");
  readInto(path);
  ASSERT_TRUE(messages().isEmpty());

  bool edited = false;
  {
    OnWindow editor(QStringLiteral("frmEdit"), [&](QWidget *w) {
      auto &ed = *static_cast<frmEdit *>(w);
      dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
      ed.cmdOpen_Click();
      ASSERT_FALSE(editorState().TemplateInvalid);
      EXPECT_EQ(ed.lblConfigInfo()->text(),
                QStringLiteral("Instrument: ZT640, GUI: 2.10, Serial No: 0004711\n"
                               "Template: ZT640 bench instrument"));
      const QStringList pages = walkEveryTab(ed);
      EXPECT_EQ(pages.size(), 1 + 1 + 8 + 3 + 1) << pages.join("\n").toStdString();
      EXPECT_TRUE(pages.contains(QStringLiteral(
          "Sequences/3|First test=3: \"Test 3\"|Second test=4: \"Test 4\"|Third test=5: \"Test 5\"")))
          << pages.join("\n").toStdString();
      EXPECT_TRUE(pages.contains(
          QStringLiteral("Range && Units/1|Range low (percent)=0|Range high (percent)=100|Units=percent")))
          << pages.join("\n").toStdString();
      EXPECT_TRUE(messages().isEmpty());

      // The baud rate of the setup page, typed and left.
      ed.selectTab(1);
      ASSERT_EQ(ed.Label1(2)->text(), QStringLiteral("Baud rate"));
      ed.openValueEditor(2);
      ed.Text1(2)->setText(QStringLiteral("19200"));
      EXPECT_TRUE(ed.leaveBox(2));
      dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
      ed.cmdSave_Click();
      EXPECT_FALSE(editorState().DataChanged);
      edited = true;
    });
    form->button("cmdEdit")->click();
    ASSERT_TRUE(editor.found);
  }
  ASSERT_TRUE(edited);
  EXPECT_TRUE(messages().isEmpty());
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray file = saved.readAll();
  EXPECT_TRUE(file.contains("\r\nC000a1b19200c\"Bench 1\"\r\n")) << file.toStdString();

  sim.clearRecord();
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  form->button("cmdSetInstrument")->click();
  EXPECT_TRUE(messages().isEmpty());
  QList<QByteArray> sent;
  for (const auto &f : sim.frames())
    if (f.address == "01") sent << f.command;
  EXPECT_TRUE(sent.contains(QByteArray("C000a1b19200c\"Bench 1\"\x03")))
      << sent.join(' ').toStdString();
  QByteArray stored;
  sim.withInstrument(1, [&](zerlsim::Instrument &i) { stored = i.store.value("C000"); });
  EXPECT_EQ(stored, QByteArray("a1b19200c\"Bench 1\""));

  // In configuration mode the template's service page edits the diagnostic line.
  appState().ConfigMode = true;
  QStringList pages;
  {
    OnWindow editor(QStringLiteral("frmEdit"), [&](QWidget *w) {
      auto &ed = *static_cast<frmEdit *>(w);
      dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
      ed.cmdOpen_Click();
      pages = walkEveryTab(ed);
    });
    form->button("cmdEdit")->click();
    ASSERT_TRUE(editor.found);
  }
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_EQ(pages.value(pages.size() - 1),
            QStringLiteral("Service/1|Hours run=123|Board temperature=45"));
}

TEST_F(DemoSession, StatusMonitorLightsItsLampsFromTheInstrument) {
  QAction *open = form->mnuTools()->findChild<QAction *>(QStringLiteral("CommsStatusMonitor"));
  ASSERT_NE(open, nullptr);
  open->trigger();
  PumpEvents();
  QPointer<frmStatusMonitor> monitor;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmStatusMonitor") && w->isVisible())
      monitor = static_cast<frmStatusMonitor *>(w);
  ASSERT_TRUE(monitor);
  EXPECT_TRUE(messages().isEmpty());
  auto shown = [&](const char *name) {
    QWidget *c = monitor->findChild<QWidget *>(QLatin1String(name));
    return c && c->isVisibleTo(monitor);
  };
  auto box = [&](int i) {
    return monitor->findChild<QLineEdit *>(QStringLiteral("Text1_%1").arg(i))->text();
  };
  // Polls run while the monitor is the active window.
  monitor->activateWindow();
  pumpUntil([&] { return monitor && shown("ImgPassOn"); }, 10000);
  ASSERT_TRUE(monitor);
  EXPECT_TRUE(shown("frameLeds"));
  EXPECT_TRUE(shown("ImgPassOn"));
  EXPECT_FALSE(shown("ImgNfailOn"));
  EXPECT_FALSE(shown("ImgPfailOn"));
  EXPECT_EQ(monitor->monitorCaption().mid(1), QStringLiteral(" ZT640  Serial No 4711"));
  EXPECT_EQ(box(0), QStringLiteral("Running"));
  EXPECT_EQ(box(1), QStringLiteral("50.5 percent"));
  EXPECT_EQ(box(2), QStringLiteral("31.0 degC"));

  // The instrument's lamps change: the monitor follows.
  sim.setStoreEntry(1, "M100", "A5");
  pumpUntil([&] { return monitor && shown("ImgPfailOn"); }, 10000);
  ASSERT_TRUE(monitor);
  EXPECT_TRUE(shown("ImgNfailOn"));
  EXPECT_TRUE(shown("ImgPfailOn"));
  EXPECT_FALSE(shown("ImgPassOn"));
  EXPECT_TRUE(messages().isEmpty());
  monitor->close();
}

TEST_F(DemoSession, EveryDemoInstrumentOpensOnItsTemplate) {
  struct Case {
    int device;
    const char *info;
    int pages;
    const char *somePage;
  };
  for (const Case &c : {
           Case{1, "Instrument: T6450, GUI: 3.02, Serial No: 0002201\nTemplate: T6450 pressure calibrator",
                1 + 1 + 4 + 1,
                "Test Steps/3|Step name=\"Leak\"|Step type=Leak|Target=0.5|Dwell=00:05:00|"
                "Valves open=0 0 0 0|Step flags=1 1 1 1 1 1 1 1"},
           Case{2, "Instrument: T6230, GUI: 1.15, Serial No: 0003307\nTemplate: T6230 panel meter",
                1 + 1 + 3, "Range/1|Units=bar|Range low (bar)=0|Range high (bar)=10"},
           Case{3, "Instrument: ZT670, GUI: 1.40, Serial No: 0005150\nTemplate: ZT670 data logger",
                1 + 4 + 1, "Setup/1|Log interval=00:01:00|When full=Wrap around|Site name=\"Cold store\""},
       }) {
    SCOPED_TRACE(c.device);
    form->cbDevice()->setCurrentIndex(c.device);
    PumpEvents();
    const QString path = dir.filePath(QStringLiteral("device%1.tav").arg(c.device));
    readInto(path);
    ASSERT_TRUE(messages().isEmpty());
    QStringList pages;
    OnWindow editor(QStringLiteral("frmEdit"), [&](QWidget *w) {
      auto &ed = *static_cast<frmEdit *>(w);
      dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
      ed.cmdOpen_Click();
      EXPECT_EQ(ed.lblConfigInfo()->text(), QString::fromLatin1(c.info));
      pages = walkEveryTab(ed);
      editorState().DataChanged = false;
    });
    form->button("cmdEdit")->click();
    EXPECT_TRUE(editor.found);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(pages.size(), c.pages) << pages.join("\n").toStdString();
    EXPECT_TRUE(pages.contains(QString::fromLatin1(c.somePage))) << pages.join("\n").toStdString();
  }
}

TEST_F(DemoSession, BothFrontPanelsShowTheirInstrumentsScreens) {
  QAction *open = form->mnuTools()->findChild<QAction *>(QStringLiteral("RemoteUI"));
  ASSERT_NE(open, nullptr);
  struct Case {
    int device;
    const char *window;
    std::function<QString(QWidget *)> screen;
    const char *shown;
  };
  for (const Case &c : {
           Case{1, "frm64xEmu",
                [](QWidget *w) { return static_cast<frm64xEmu *>(w)->screen().line(3); },
                "  Step 2 of 4: Hold"},
           Case{2, "frm62xEmu",
                [](QWidget *w) { return static_cast<frm62xEmu *>(w)->lcdLine1(); },
                "P=   4.85 bar"},
       }) {
    SCOPED_TRACE(c.window);
    form->cbDevice()->setCurrentIndex(c.device);
    PumpEvents();
    QString seen;
    OnWindow panel(QString::fromLatin1(c.window), [&](QWidget *w) {
      const QPointer<QWidget> p(w);
      const QString want = QString::fromLatin1(c.shown);
      pumpUntil([&] { return !p || c.screen(w).startsWith(want); }, 10000);
      if (p) seen = c.screen(w);
    });
    open->trigger();
    EXPECT_TRUE(panel.found);
    EXPECT_TRUE(seen.startsWith(QString::fromLatin1(c.shown))) << seen.toStdString();
    EXPECT_TRUE(messages().isEmpty());
  }
}

TEST_F(DemoSession, TheDataLoggerCollectsTheLoggersResults) {
  // The run as the window's defaults start it: the start command, results read, nothing
  // written to a file. The logger (device 4) is the one device with its log flag set.
  DataLoggerRun run;
  run.options.Start = true;
  run.options.LogResult = true;
  run.setStatusPanel = [&](int panel, const QString &) {
    if (panel == 2 && (run.LogCount >= 2 || run.PollCount >= 40)) run.cmdStop_Click();
  };
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] { run.cmdStop_Click(); });
  watchdog.start(30000);
  run.RunLogging();
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_GE(run.LogCount, 2) << run.DisplayBuffer.toStdString();
  EXPECT_TRUE(run.DisplayBuffer.contains(QStringLiteral("n1r4.2t-18.5")))
      << run.DisplayBuffer.toStdString();
}
