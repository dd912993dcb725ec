#include "DialogInput.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "setup/frmCfgOptions.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace zerl;
using namespace zerl::test;

namespace {
class Options : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetCommsState();
  }
  QString stored(const char *section, const char *key) {
    return GetSetting(QStringLiteral("Zerl"), QString::fromLatin1(section), QString::fromLatin1(key),
                      QStringLiteral("<absent>"));
  }
  void store(const char *section, const char *key, const char *value) {
    SaveSetting(QStringLiteral("Zerl"), QString::fromLatin1(section), QString::fromLatin1(key),
                QString::fromLatin1(value));
  }
  QLineEdit *box(frmCfgOptions &d, const char *name) {
    return child<QLineEdit>(&d, QString::fromLatin1(name));
  }
  TempConfig config;
  ScriptedDialogs boxes;
};
} // namespace

TEST_F(Options, EmptyStoreShowsTheDefaults) {
  frmCfgOptions d;
  EXPECT_EQ(d.windowTitle(), "Options");
  const std::pair<const char *, const char *> texts[] = {
      {"Text1", "1000"},        {"Text2", "2"},           {"Text3", "1000"},
      {"txtLineDelay", "0"},    {"txtStatusEnq", "M000"}, {"txtResultEnq", "L001"},
      {"txtReviewSize", "64"}};
  for (const auto &[name, text] : texts) EXPECT_EQ(box(d, name)->text(), text) << name;
  EXPECT_EQ(child<QComboBox>(&d, "cbEditorLanguage")->currentText(), "As Instrument");
  EXPECT_TRUE(child<QRadioButton>(&d, "Option2(0)")->isChecked());
  for (QCheckBox *c : d.findChildren<QCheckBox *>()) EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
  auto *tabs = child<QTabWidget>(&d, "SSTab1");
  ASSERT_EQ(tabs->count(), 7);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->tabText(0), "Main Screen");
  EXPECT_EQ(tabs->tabText(4), " Zerl Data Logger");
  // Loading writes back what the CSV choice and the enquiry boxes were given.
  EXPECT_EQ(stored("Datalog", "csvLocal"), "True");
  EXPECT_EQ(stored("Datalog", "StatusEnq"), "M000");
  EXPECT_EQ(stored("Datalog", "ResultEnq"), "L001");
  // Nothing of the number boxes is written before closing.
  EXPECT_EQ(stored("Startup", "timeout"), "<absent>");
}

TEST_F(Options, LeavingANumberBoxLimitsIt) {
  struct Case {
    const char *box, *typed, *shown;
  } cases[] = {
      {"Text1", "50", "100"},         {"Text1", "45000", "30000"}, {"Text1", "250ms", "250"},
      {"Text1", "1e3", "1000"},       {"Text1", "abc", "100"},     {"Text1", "1500.5", "1500.5"},
      {"Text3", "99", "100"},         {"Text2", "abc", "0"},       {"Text2", "-1", "0"},
      {"txtLineDelay", "12000", "10000"}, {"txtReviewSize", "1", "16"},
      {"txtReviewSize", "2500", "2000"},  {"txtReviewSize", " 128 K", "128"},
  };
  frmCfgOptions d;
  for (const Case &c : cases) {
    QLineEdit *b = box(d, c.box);
    typeInto(b, QString::fromLatin1(c.typed));
    ASSERT_EQ(b->text(), c.typed);
    leave(b);
    EXPECT_EQ(b->text(), c.shown) << c.box << " " << c.typed;
  }
}

TEST_F(Options, RetriesTakeEffectOnLeavingTheBox) {
  frmCfgOptions d;
  typeInto(box(d, "Text2"), "9");
  leave(box(d, "Text2"));
  EXPECT_EQ(box(d, "Text2")->text(), "5");
  EXPECT_EQ(commsState().ConfiguredRetries, 5);
  EXPECT_EQ(commsState().ActiveRetries, 5);
  EXPECT_EQ(stored("Startup", "ZerlRetries"), "<absent>"); // stored only at close
  d.close();
  EXPECT_EQ(stored("Startup", "ZerlRetries"), "5");
}

TEST_F(Options, ClosingLimitsEveryBoxAndStoresIt) {
  frmCfgOptions d;
  d.show();
  typeInto(box(d, "Text1"), "45000");
  typeInto(box(d, "Text3"), "2500.5");
  typeInto(box(d, "txtReviewSize"), "1"); // still being edited when the dialog closes
  child<QComboBox>(&d, "cbEditorLanguage")->setCurrentIndex(3);
  d.close();
  EXPECT_EQ(stored("Startup", "timeout"), "30000");
  EXPECT_EQ(stored("Startup", "TcpConnectTimeout"), "2500.5");
  EXPECT_EQ(stored("Startup", "reviewBufferSize"), "16");
  EXPECT_EQ(stored("Startup", "LineDelayTime"), "0");
  EXPECT_EQ(stored("Startup", "ZerlRetries"), "2");
  EXPECT_EQ(stored("Startup", "EditLanguage"), "3");
  EXPECT_EQ(commsState().CommsTimeoutMs, 30000);
  EXPECT_EQ(commsState().TcpConnectTimeoutMs, 2500); // halves to the even neighbour
}

TEST_F(Options, ClosingKeepsLinkValuesAToolForcedUnlessTheUserChangedThem) {
  store("Startup", "timeout", "1000");
  store("Startup", "ZerlRetries", "2");
  // A front panel runs with 100 ms and no retries.
  commsState().CommsTimeoutMs = 100;
  commsState().ActiveRetries = 0;
  commsState().ConfiguredRetries = 2;
  {
    frmCfgOptions d;
    typeInto(box(d, "txtLineDelay"), "20");
    leave(box(d, "Text2")); // passing through the retries box without typing
    d.close();
  }
  EXPECT_EQ(commsState().CommsTimeoutMs, 100);
  EXPECT_EQ(commsState().ActiveRetries, 0);
  EXPECT_EQ(stored("Startup", "timeout"), "1000");
  EXPECT_EQ(stored("Startup", "LineDelayTime"), "20");
  {
    frmCfgOptions d;
    typeInto(box(d, "Text1"), "700");
    typeInto(box(d, "Text2"), "1");
    d.close();
  }
  EXPECT_EQ(commsState().CommsTimeoutMs, 700);
  EXPECT_EQ(commsState().ActiveRetries, 1);
  EXPECT_EQ(commsState().ConfiguredRetries, 1);
}

TEST_F(Options, ClicksAndEnquiriesAreWrittenAtOnce) {
  frmCfgOptions d;
  child<QCheckBox>(&d, "Check2")->click();
  EXPECT_EQ(stored("Startup", "RS485-2W"), "1");
  EXPECT_TRUE(commsState().Rs485TwoWire);
  child<QCheckBox>(&d, "chkTimeStamp")->click();
  EXPECT_EQ(stored("Startup", "SnifferTimeStamp"), "1");
  EXPECT_TRUE(appState().SnifferTimeStampOn);
  const std::pair<const char *, const char *> checks[] = {{"Check1", "DisableStart"},
                                                          {"ChkLineDelay", "LineDelay"},
                                                          {"CheckPFLamps", "SMon3Lamps"},
                                                          {"chkSniff", "ShowSniffer"}};
  for (const auto &[name, key] : checks) {
    child<QCheckBox>(&d, name)->click();
    EXPECT_EQ(stored(std::string_view(key) == "DisableStart" ? "Datalog" : "Startup", key), "1") << key;
    child<QCheckBox>(&d, name)->click();
    EXPECT_EQ(stored(std::string_view(key) == "DisableStart" ? "Datalog" : "Startup", key), "0") << key;
  }
  appState().CsvListSeparator = QStringLiteral(";");
  appState().CsvDecimalSymbol = QStringLiteral(",");
  child<QRadioButton>(&d, "Option2(1)")->click();
  EXPECT_EQ(stored("Datalog", "csvLocal"), "False");
  EXPECT_EQ(appState().CsvListSeparator, ","); // the separators are loaded again at once
  EXPECT_EQ(appState().CsvDecimalSymbol, ".");
  child<QRadioButton>(&d, "Option1(2)")->click();
  EXPECT_EQ(appState().UserButtonMode, 2);

  typeInto(box(d, "txtStatusEnq"), "");
  EXPECT_EQ(stored("Datalog", "StatusEnq"), "");
  typeInto(box(d, "txtResultEnq"), "L00");
  EXPECT_EQ(stored("Datalog", "ResultEnq"), "L00");
  child<QPushButton>(&d, "Command1")->click();
  EXPECT_EQ(stored("Datalog", "StatusEnq"), "M000");
  EXPECT_EQ(stored("Datalog", "ResultEnq"), "L001");
}

TEST_F(Options, StoredValuesAreShown) {
  store("Startup", "ShowSniffer", "1");
  store("Startup", "EditLanguage", "3");
  store("Startup", "timeout", "250");
  store("Datalog", "csvLocal", "false");
  appState().UserButtonMode = 1;
  {
    frmCfgOptions d;
    EXPECT_TRUE(child<QCheckBox>(&d, "chkSniff")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&d, "Check2")->isChecked());
    EXPECT_EQ(child<QComboBox>(&d, "cbEditorLanguage")->currentText(), "German");
    EXPECT_EQ(box(d, "Text1")->text(), "250");
    EXPECT_TRUE(child<QRadioButton>(&d, "Option2(1)")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&d, "Option1(1)")->isChecked());
    EXPECT_EQ(stored("Datalog", "csvLocal"), "False");
  }
  // A language the list does not hold shows the first entry.
  store("Startup", "EditLanguage", "9");
  frmCfgOptions d;
  EXPECT_EQ(child<QComboBox>(&d, "cbEditorLanguage")->currentIndex(), 0);
}
