// The instrument status monitor: what a template makes of the status replies (tables), and the
// window against the simulated instrument over loopback TCP.
#include "Pictures.h"
#include "../comms/CommsFixture.h"

#include "comms/ZerlRoutines.h"
#include "common/AppState.h"
#include "config/clsIni.h"
#include "diagnostics/StatusMonitorModel.h"
#include "diagnostics/frmStatusMonitor.h"
#include "editor/TemplateLauncher.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"
#endif

using namespace zerl;

namespace {

QString L1(const char *s) { return QString::fromLatin1(s); }

QString writeTemplate(const QTemporaryDir &dir, const QString &text) {
  static int n = 0;
  const QString path = dir.filePath(QStringLiteral("status%1.ini").arg(++n));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text.toLatin1());
  return path;
}

struct ModelCase {
  const char *name;
  const char *templ;
  const char *reply;
  std::vector<std::pair<const char *, const char *>> rows; // label, box; "" label = empty place
};

class StatusModelTest : public ::testing::Test {
protected:
  StatusMonitorModel load(const char *templ, bool threeLamps = false) {
    clsIni ini;
    EXPECT_TRUE(ini.iniLoad(writeTemplate(dir, L1(templ)), true));
    StatusMonitorModel m;
    m.load(ini, threeLamps);
    return m;
  }
  QTemporaryDir dir;
  test::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(StatusModelTest, RowsCaptionsValueTextsAndUnits) {
  const ModelCase cases[] = {
      {"quoted units", "[Status]\nT=Temperature\n[Status Units]\nT=\"degC\"\n", "T23.5",
       {{"Temperature", "23.5 degC"}}},
      {"units from a value-text item, which gets no row",
       "[Status]\nU=Units,mbar,psi\nP=Pressure\n[Status Units]\nP=U\n", "P1013U1", {{"Pressure", "1013 psi"}}},
      {"units item at 0 and absent from the reply",
       "[Status]\nU=Units,mbar,psi\nP=Pressure\n[Status Units]\nP=U\n", "P7", {{"Pressure", "7 mbar"}}},
      {"units as the other item's value", "[Status]\nU=Units\nP=Pressure\n[Status Units]\nP=U'\n",
       "P1013U\"bar\"", {{"Pressure", "1013 bar"}}},
      {"value texts", "[Status]\nS=State,Idle,Running,Done\n", "S2", {{"State", "Done"}}},
      {"value texts, value missing counts 0", "[Status]\nS=State,Idle,Running\n", "X1", {{"State", "Idle"}}},
      {"value beyond the texts", "[Status]\nS=State,Idle\n", "S5", {{"State", ""}}},
      {"quoted value keeps its quotes", "[Status]\nn=Name\n", "n\"AB\"", {{"Name", "\"AB\""}}},
      {"order with a tag without item",
       "[Status]\nA=Alpha\nB=Beta\n[Zerl Status Monitor]\norder=B,Q,A\n", "A1B2",
       {{"Beta", "2"}, {"", ""}, {"Alpha", "1"}}},
      {"order shows a units item too",
       "[Status]\nU=Units,mbar,psi\nP=Pressure\n[Status Units]\nP=U\n[Zerl Status Monitor]\norder=U,P\n",
       "P3U0", {{"Units", "mbar"}, {"Pressure", "3 mbar"}}},
      {"tags are case-sensitive", "[Status]\na=Lower\nA=Upper\n", "A1a2", {{"Lower", "2"}, {"Upper", "1"}}},
  };
  for (const ModelCase &c : cases) {
    SCOPED_TRACE(c.name);
    StatusMonitorModel m = load(c.templ);
    m.setValues(L1(c.reply));
    ASSERT_EQ(m.rowCount, int(c.rows.size()));
    for (int r = 0; r < int(c.rows.size()); ++r) {
      if (!*c.rows[size_t(r)].first) {
        EXPECT_EQ(m.rowItem(r), nullptr) << r;
        continue;
      }
      EXPECT_EQ(m.labelText(r), L1(c.rows[size_t(r)].first)) << r;
      EXPECT_EQ(m.boxText(r), L1(c.rows[size_t(r)].second)) << r;
    }
  }
}

TEST_F(StatusModelTest, LimitsOfItemsAndRows) {
  QString t = QStringLiteral("[Status]\n");
  const QString tags = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh");
  for (QChar c : tags) t += QString(c) + QStringLiteral("=Item ") + c + QLatin1Char('\n');
  StatusMonitorModel m = load(t.toLatin1().constData());
  EXPECT_EQ(m.items.size(), 30);
  EXPECT_EQ(m.rowCount, 20);
  EXPECT_EQ(m.labelText(19), L1("Item T"));
  EXPECT_EQ(m.rowItem(20), nullptr);
}

TEST_F(StatusModelTest, LampModeFromTheTemplateAndTheThreeLampSetting) {
  struct {
    const char *keys;
    bool threeLamps;
    StatusLampMode mode;
  } cases[] = {
      {"", false, StatusLampMode::None},
      {"latchedPF=1\n", true, StatusLampMode::Steps},
      {"latchedPF=1\nlamps64x=1\n", false, StatusLampMode::Steps},
      {"latchedPF=1\nlamps64x=1\n", true, StatusLampMode::Lamps64x},
      {"lamps64x=1\nlamps62x=1\n", false, StatusLampMode::Lamps64x},
      {"lamps62x=yes\n", false, StatusLampMode::Lamps62x},
      {"latchedPF=1\nlamps62x=1\n", true, StatusLampMode::Steps},
      {"latchedPF=\n", false, StatusLampMode::None},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    const QByteArray t = QByteArray("[Status]\nA=A\n[Zerl Status Monitor]\n") + c.keys;
    EXPECT_EQ(load(t.constData(), c.threeLamps).lampMode, c.mode);
  }
}

TEST_F(StatusModelTest, StepLampsFromTheStepResultBytes) {
  using S = StepLamp;
  const QVector<S> expect{S::Pass, S::Fail, S::Dark, S::Dark, S::Fail, S::Dark, S::Dark, S::Dark};
  EXPECT_EQ(StatusMonitorModel::stepLamps(L1("a33b16")), expect);
  EXPECT_EQ(StatusMonitorModel::stepLampCount(L1("a33b16")), 8);
  // The fail bit wins over the pass bit of the same step.
  EXPECT_EQ(StatusMonitorModel::stepLamps(L1("a17")), (QVector<S>{S::Fail, S::Dark, S::Dark, S::Dark}));
  EXPECT_EQ(StatusMonitorModel::stepLampCount(QString()), 0);
  EXPECT_EQ(StatusMonitorModel::stepLampCount(L1("a1b2c3d4e5f6g7h8i9j10k11l12")), 40);
  EXPECT_EQ(StatusMonitorModel::stepLamps(L1("a1b2c3d4e5f6g7h8i9j10k11l12")).size(), 40);
  // A regional list separator is not what splits the reply.
  appState().CsvListSeparator = QStringLiteral(";");
  appState().CsvDecimalSymbol = QStringLiteral(",");
  EXPECT_EQ(StatusMonitorModel::stepLamps(L1("a33b16")), expect);
  resetAppState();
}

TEST_F(StatusModelTest, IdentityNameQuotingAndSerialNumberCaption) {
  EXPECT_EQ(QuoteIdentityName(L1("I000a\"ZT640\"b\"1.0\"")), L1("I000a\"ZT640\"b\"1.0\""));
  EXPECT_EQ(QuoteIdentityName(L1("I000aZT640 b1.0")), L1("I000a\"ZT640 \"b1.0"));
  clsIni ini;
  ASSERT_TRUE(ini.iniLoad(writeTemplate(dir, L1("[Zerl Status Monitor]\nSerialNo=c,S/N\n")), true));
  EXPECT_EQ(StatusMonitorModel::serialNoText(ini, L1("I000a\"ZT640\"c\"123\"")), L1("  S/N 123"));
  EXPECT_EQ(StatusMonitorModel::serialNoText(ini, L1("I000a\"ZT640\"c0")), QString());
  EXPECT_EQ(StatusMonitorModel::serialNoText(ini, L1("I000a\"ZT640\"")), QString());
  clsIni three;
  ASSERT_TRUE(three.iniLoad(writeTemplate(dir, L1("[Zerl Status Monitor]\nSerialNo=c,S/N,x\n")), true));
  EXPECT_EQ(StatusMonitorModel::serialNoText(three, L1("I000a\"ZT640\"c\"123\"")), QString());
}

#ifdef ZERL_HAVE_SIM

namespace {

void setTemplateAnswer(const char *name, const QString &value) {
  cRegistry reg;
  reg.setValueEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrick\\Patternist3"),
                 QString::fromLatin1(name), REG_SZ, QString(), value);
}

const char *kTemplate62 =
    "[Status]\nT=Temperature\nU=Units,mbar,psi\nP=Pressure\nS=State,Idle,Testing,Done\n"
    "[Status Units]\nT=\"degC\"\nP=U\n"
    "[Zerl Status Monitor]\nSerialNo=c,S/N\nlamps62x=1\n";

class StatusMonitorWindow : public test::CommsFixture {
protected:
  void SetUp() override {
    CommsFixture::SetUp();
    resetTemplateProgramHooks();
    zerlsim::Instrument inst;
    inst.busId = 1;
    inst.identity = "a\"ZT640\"b\"1.02\"c\"123456\"";
    inst.setEntry("M000", "T21.5U1P14.7S1");
    inst.setEntry("M010", "a33b16");
    inst.setEntry("M100", "A10e1");
    sim.addInstrument(inst);
    const quint16 port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    tcpDevice(0, port, 1);
    templateProgramHooks().run = [this](const QString &, const QStringList &args) {
      programArgs.append(args);
      if (!programStarts) return false;
      setTemplateAnswer("fName", templatePath);
      return true;
    };
  }
  void TearDown() override {
    delete w.data();
    resetTemplateProgramHooks();
    sim.stop();
    CommsFixture::TearDown();
  }
  frmStatusMonitor *open(const char *templ) {
    templatePath = templ ? writeTemplate(dir, L1(templ)) : QString();
    w = new frmStatusMonitor();
    loadedOk = w->Form_Load();
    return w;
  }
  template <class T> T *child(const QString &name) { return w->findChild<T *>(name); }
  QLineEdit *box(int i) { return child<QLineEdit>(QStringLiteral("Text1_%1").arg(i)); }
  QLabel *label(int i) { return child<QLabel>(QStringLiteral("Label1_%1").arg(i)); }
  bool shown(const char *name) { return child<QWidget>(L1(name))->isVisibleTo(w); }
  bool gone() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
  }

  zerlsim::Simulator sim;
  QTemporaryDir dir;
  QString templatePath;
  bool programStarts = true;
  bool loadedOk = false;
  QList<QStringList> programArgs;
  QPointer<frmStatusMonitor> w;
};

} // namespace

TEST_F(StatusMonitorWindow, PollShowsValuesAndThe62xLampsAndTheFaultSymbolStays) {
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("EditLanguage"), QStringLiteral("3"));
  open(kTemplate62);
  ASSERT_TRUE(loadedOk);
  ASSERT_EQ(programArgs.size(), 1);
  EXPECT_EQ(programArgs[0], (QStringList{L1("config=a\\\"ZT640\\\"b\\\"1.02\\\"c\\\"123456\\\""), L1("language=L_G")}));
  EXPECT_EQ(appState().TemplateFile, templatePath);
  EXPECT_EQ(w->monitorCaption(), L1("  ZT640  S/N 123456"));
  EXPECT_FALSE(label(0)->isVisibleTo(w));

  w->Form_Activate();
  EXPECT_TRUE(appState().StatusMonitorOpen);
  EXPECT_TRUE(w->timerBlink().isActive());
  w->timerBlink().stop();
  w->PollStatus();
  EXPECT_EQ(dialogs.calls.size(), 0);
  EXPECT_EQ(w->monitorCaption().left(1), L1("*"));
  EXPECT_EQ(label(0)->text(), L1("Temperature"));
  EXPECT_EQ(box(0)->text(), L1("21.5 degC"));
  EXPECT_EQ(label(1)->text(), L1("Pressure"));
  EXPECT_EQ(box(1)->text(), L1("14.7 psi"));
  EXPECT_EQ(box(2)->text(), L1("Testing"));
  EXPECT_TRUE(label(2)->isVisibleTo(w));
  EXPECT_FALSE(label(3)->isVisibleTo(w));
  EXPECT_TRUE(shown("frameLeds"));
  EXPECT_TRUE(shown("imgFaultSymbol"));
  EXPECT_TRUE(shown("ImgFaultOff"));
  EXPECT_FALSE(shown("ImgFaultOn"));
  EXPECT_FALSE(shown("frameStepLamps"));

  sim.setStoreEntry(1, "M100", "e0");
  sim.setStoreEntry(1, "M000", "T22U0P1.0S2");
  w->PollStatus();
  EXPECT_EQ(w->monitorCaption().left(1), L1(" "));
  EXPECT_EQ(box(1)->text(), L1("1.0 mbar"));
  EXPECT_TRUE(shown("imgFaultSymbol"));
  EXPECT_FALSE(shown("ImgPassOn"));
  sim.setStoreEntry(1, "M100", "e11");
  w->PollStatus();
  EXPECT_TRUE(shown("ImgFaultOn"));
  EXPECT_TRUE(shown("ImgPassOn"));
  EXPECT_FALSE(shown("ImgNfailOn"));

  w->Form_Deactivate();
  EXPECT_FALSE(w->timerBlink().isActive());
  EXPECT_FALSE(appState().CommsBusy);
  w->close();
  EXPECT_FALSE(appState().StatusMonitorOpen);
  EXPECT_TRUE(gone());
}

TEST_F(StatusMonitorWindow, StepLampsAnd64xLampsByTheThreeLampSetting) {
  const char *templ = "[Status]\nT=Temperature\n[Zerl Status Monitor]\nlatchedPF=1\nlamps64x=1\n";
  open(templ);
  ASSERT_TRUE(loadedOk);
  w->PollStatus();
  EXPECT_TRUE(shown("frameStepLamps"));
  EXPECT_FALSE(shown("frameLeds"));
  const char *expect[] = {"green", "red", "dark", "dark", "red", "dark", "dark", "dark"};
  for (int i = 0; i < 8; ++i) {
    QLabel *s = child<QLabel>(QStringLiteral("Shape1_%1").arg(i));
    EXPECT_TRUE(s->isVisibleTo(w)) << i;
    EXPECT_EQ(s->property("lamp").toString(), L1(expect[i])) << i;
  }
  EXPECT_FALSE(shown("Shape1_8"));
  EXPECT_FALSE(shown("Label2_8"));
  delete w.data();

  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("SMon3Lamps"), QStringLiteral("1"));
  open(templ);
  ASSERT_TRUE(loadedOk);
  w->PollStatus();
  EXPECT_FALSE(shown("frameStepLamps"));
  EXPECT_TRUE(shown("frameLeds"));
  // A lamp byte of 10: pass lit and blinking.
  EXPECT_TRUE(shown("ImgPassOn"));
  EXPECT_FALSE(shown("ImgNfailOn"));
  EXPECT_FALSE(shown("imgFaultSymbol"));
  w->TimerBlink_Timer(); // the poll phase (the timer is not running)
  w->TimerBlink_Timer(); // the dark phase
  EXPECT_FALSE(shown("ImgPassOn"));
}

TEST_F(StatusMonitorWindow, OpeningFailures) {
  struct Case {
    const char *name;
    std::function<void()> arrange;
    QStringList messages;
  };
  const Case cases[] = {
      {"no identity", [this] { sim.setMute(true); }, {L1("Comms timed out - no reply.\rCheck communications settings and connections.")}},
      {"no template program", [this] { programStarts = false; },
       {L1("Could not launch the patternist")}},
      {"no template named", [this] { templatePath.clear(); }, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.calls.clear();
    programStarts = true;
    sim.setMute(false);
    appState().TemplateFile = L1("/left/by/the/editor.ini");
    templatePath = writeTemplate(dir, L1(kTemplate62));
    c.arrange();
    w = new frmStatusMonitor();
    EXPECT_FALSE(w->Form_Load());
    EXPECT_EQ(dialogs.messages(), c.messages);
    // A failed opening unloads on activation even though an earlier template is still named.
    w->Form_Activate();
    EXPECT_FALSE(appState().StatusMonitorOpen);
    EXPECT_TRUE(gone());
  }
  dialogs.calls.clear();
  templateProgramHooks().run = [](const QString &, const QStringList &) {
    setTemplateAnswer("fName", L1("/no/such/template.ini"));
    return true;
  };
  w = new frmStatusMonitor();
  EXPECT_FALSE(w->Form_Load());
  ASSERT_EQ(dialogs.calls.size(), 2);
  EXPECT_EQ(dialogs.calls.back().text, L1("The template file is invalid"));
  EXPECT_EQ(dialogs.calls.back().icon, MsgIcon::Critical);
}

TEST_F(StatusMonitorWindow, AFailedPollOrAnotherInstrumentUnloadsAndForgetsTheTemplate) {
  open(kTemplate62);
  ASSERT_TRUE(loadedOk);
  w->Form_Activate();
  sim.withInstrument(1, [](zerlsim::Instrument &i) { i.identity = "a\"ZT660\"b\"2.00\""; });
  w->PollStatus();
  EXPECT_EQ(dialogs.messages(), QStringList{L1("Version mismatch")});
  EXPECT_TRUE(appState().TemplateFile.isEmpty());
  EXPECT_FALSE(appState().StatusMonitorOpen);
  EXPECT_TRUE(gone());

  sim.withInstrument(1, [](zerlsim::Instrument &i) { i.identity = "a\"ZT640\"b\"1.02\""; });
  dialogs.calls.clear();
  open(kTemplate62);
  ASSERT_TRUE(loadedOk);
  w->Form_Activate();
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::Nak, 0, "M100"));
  w->PollStatus();
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_TRUE(dialogs.calls[0].text.startsWith(L1("Instrument rejected the command")));
  EXPECT_TRUE(appState().TemplateFile.isEmpty());
  EXPECT_TRUE(gone());
}

class PicturesStatusMonitor : public StatusMonitorWindow {};

TEST_F(PicturesStatusMonitor, Grab) {
  open(kTemplate62);
  ASSERT_TRUE(loadedOk);
  w->PollStatus();
  w->show();
  zerl::test::savePicture(*w, QStringLiteral("frmStatusMonitor.png"));
}

#endif

// The blink timer comes round while another exchange waits for its reply (a user button sent
// with the monitor open): that poll is not the monitor's to make. It must neither count the
// refused queries as answers (the other exchange's unfinished reply is no identity: "Version
// mismatch" would close the monitor) nor disturb the exchange that is running.
TEST_F(StatusMonitorWindow, APollDueWhileAnotherExchangeWaitsIsLeftForLater) {
  open(kTemplate62);
  ASSERT_TRUE(loadedOk);
  w->Form_Activate();
  w->timerBlink().stop();
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "M000", -1, 300));
  commsState().CommsTimeoutMs = 2000;
  bool polledInside = false;
  QTimer::singleShot(80, [&] {
    polledInside = commsState().ExchangeActive;
    w->PollStatus();
  });
  commsState().CommandText = QStringLiteral("M000") + QChar(ENQ);
  const qint32 result = ZerlTransact(0);
  ASSERT_TRUE(polledInside);
  EXPECT_EQ(result, CommsOk);
  EXPECT_TRUE(commsState().ReplyText.startsWith(L1("T21.5")));
  EXPECT_EQ(dialogs.calls.size(), 0) << qPrintable(dialogs.messages().join(L1(" | ")));
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(appState().StatusMonitorOpen);
  EXPECT_EQ(appState().TemplateFile, templatePath);
  // The next poll, with the line free, is made as usual.
  w->PollStatus();
  EXPECT_EQ(dialogs.calls.size(), 0);
  EXPECT_EQ(box(0)->text(), L1("21.5 degC"));
}
