#include "setup/frmCfgOptions.h"

#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/CommsState.h"
#include "setup/CfgOptionsLogic.h"
#include "setup/LeaveWatch.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zerl {

namespace {
const QString kStartup = QStringLiteral("Startup");
const QString kDatalog = QStringLiteral("Datalog");

QString app() { return appState().SettingsAppName; }
QString get(const QString &section, const char *key, const char *def) {
  return GetSetting(app(), section, QString::fromLatin1(key), QString::fromLatin1(def));
}
void save(const QString &section, const char *key, const QString &value) {
  SaveSetting(app(), section, QString::fromLatin1(key), value);
}
QString bit(const QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

template <typename W> W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}
} // namespace

frmCfgOptions::~frmCfgOptions() { disarmLeaveWatches(this); }

frmCfgOptions::frmCfgOptions(QWidget *owner) : QDialog(owner) {
  SetHelpContext(this, 19);
  setObjectName(QStringLiteral("frmCfgOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  buildUi();
  loadValues();
  // Wide enough for all seven tabs side by side.
  m_tabs->setUsesScrollButtons(false);
  setFixedSize(sizeHint().expandedTo(QSize(m_tabs->tabBar()->sizeHint().width() + 30, 240)));
}

void frmCfgOptions::buildUi() {
  auto *outer = new QVBoxLayout(this);
  m_tabs = named(new QTabWidget(this), "SSTab1");
  outer->addWidget(m_tabs);

  // Main Screen
  {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("Configure Buttons:")));
    const char *caps[] = {"Hide User Buttons", "4 User buttons", "3 sets of 4 buttons"};
    auto *group = new QButtonGroup(page);
    for (int i = 0; i < 3; ++i) {
      m_buttonMode[size_t(i)] = new QRadioButton(QString::fromLatin1(caps[i]));
      m_buttonMode[size_t(i)]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
      group->addButton(m_buttonMode[size_t(i)], i);
      l->addWidget(m_buttonMode[size_t(i)]);
      connect(m_buttonMode[size_t(i)], &QRadioButton::toggled, this, [i](bool on) {
        if (on) appState().UserButtonMode = qint16(i);
      });
    }
    l->addStretch();
    m_tabs->addTab(page, QStringLiteral("Main Screen"));
  }
  // Editor
  {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("Template Language")));
    m_language = named(new QComboBox, "cbEditorLanguage");
    m_language->addItems({QStringLiteral("As Instrument"), QStringLiteral("English"),
                          QStringLiteral("French"), QStringLiteral("German"),
                          QStringLiteral("Italian"), QStringLiteral("Spanish")});
    l->addWidget(m_language);
    l->addStretch();
    m_tabs->addTab(page, QStringLiteral("Editor"));
  }
  // Number boxes: Text1, Text3, Text2, txtLineDelay, txtReviewSize.
  for (size_t i = 0; i < m_numbers.size(); ++i) {
    m_numbers[i] = named(new QLineEdit, kOptionNumberBoxes[i].control);
    m_numbers[i]->setMaximumWidth(80);
    connect(m_numbers[i], &QLineEdit::textEdited, this, [this, i] { m_edited[i] = true; });
    onLeave(m_numbers[i], [this, i] { limitBox(int(i)); });
  }
  m_numbers[0]->setToolTip(QStringLiteral("100 to 30000 (default is 1000)"));
  m_numbers[1]->setToolTip(QStringLiteral("100 to 30000 (default is 1000)"));
  m_numbers[2]->setToolTip(QStringLiteral("0 to 5 (default is 3)"));
  m_numbers[3]->setToolTip(QStringLiteral("0 to 10000 (default is 0)"));
  m_numbers[4]->setToolTip(QStringLiteral("Shift-Ctrl-p for review window"));
  // Communications
  {
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("Comms Timeout (ms)")), 0, 0);
    g->addWidget(m_numbers[0], 0, 1);
    g->addWidget(new QLabel(QStringLiteral("TCP Connect Timeout (ms)")), 1, 0);
    g->addWidget(m_numbers[1], 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Error Retries")), 2, 0);
    g->addWidget(m_numbers[2], 2, 1);
    m_rs485 = named(new QCheckBox(QStringLiteral("2-Wire RS485")), "Check2");
    g->addWidget(m_rs485, 3, 0);
    m_lineDelay = named(new QCheckBox(QStringLiteral("Line Delay")), "ChkLineDelay");
    g->addWidget(m_lineDelay, 4, 0);
    auto *delayRow = new QHBoxLayout;
    delayRow->addWidget(m_numbers[3]);
    delayRow->addWidget(new QLabel(QStringLiteral("ms")));
    delayRow->addStretch();
    g->addLayout(delayRow, 4, 1);
    g->setRowStretch(5, 1);
    m_tabs->addTab(page, QStringLiteral("Communications"));
    connect(m_rs485, &QCheckBox::clicked, this, [this] {
      save(kStartup, "RS485-2W", bit(m_rs485));
      commsState().Rs485TwoWire = m_rs485->isChecked();
    });
    connect(m_lineDelay, &QCheckBox::clicked, this,
            [this] { save(kStartup, "LineDelay", bit(m_lineDelay)); });
  }
  // CSV files
  {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("Save with")));
    auto *group = new QButtonGroup(page);
    const char *caps[] = {"Localised Characters", "Fixed Comma/Point"};
    for (int i = 0; i < 2; ++i) {
      m_csv[size_t(i)] = new QRadioButton(QString::fromLatin1(caps[i]));
      m_csv[size_t(i)]->setObjectName(QStringLiteral("Option2(%1)").arg(i));
      group->addButton(m_csv[size_t(i)], i);
      l->addWidget(m_csv[size_t(i)]);
      connect(m_csv[size_t(i)], &QRadioButton::clicked, this, [this] { csvChosen(); });
    }
    l->addStretch();
    m_tabs->addTab(page, QStringLiteral("CSV files"));
  }
  // Data logger
  {
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    m_disableStart =
        named(new QCheckBox(QStringLiteral("Disable data log control box:")), "Check1");
    m_disableStart->setLayoutDirection(Qt::RightToLeft); // the box right of its caption
    g->addWidget(m_disableStart, 0, 0, 1, 2, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Status Enquiry:")), 1, 0);
    m_statusEnq = named(new QLineEdit, "txtStatusEnq");
    g->addWidget(m_statusEnq, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Result Enquiry:")), 2, 0);
    m_resultEnq = named(new QLineEdit, "txtResultEnq");
    g->addWidget(m_resultEnq, 2, 1);
    auto *reset = named(new QPushButton(QStringLiteral("Reset Default Enquiries")), "Command1");
    reset->setAutoDefault(false);
    g->addWidget(reset, 3, 1);
    g->setRowStretch(4, 1);
    m_tabs->addTab(page, QStringLiteral(" Zerl Data Logger"));
    connect(m_disableStart, &QCheckBox::clicked, this,
            [this] { save(kDatalog, "DisableStart", bit(m_disableStart)); });
    connect(m_statusEnq, &QLineEdit::textChanged, this,
            [](const QString &t) { save(kDatalog, "StatusEnq", t); });
    connect(m_resultEnq, &QLineEdit::textChanged, this,
            [](const QString &t) { save(kDatalog, "ResultEnq", t); });
    connect(reset, &QPushButton::clicked, this, [this] {
      m_statusEnq->setText(QString::fromLatin1(kDefaultStatusEnq));
      m_resultEnq->setText(QString::fromLatin1(kDefaultResultEnq));
    });
  }
  // Status Monitor
  {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    m_lamps = named(new QCheckBox(QStringLiteral("Prefer 3 Pass/Fail Lamps")), "CheckPFLamps");
    l->addWidget(m_lamps);
    l->addStretch();
    m_tabs->addTab(page, QStringLiteral("Status Monitor"));
    connect(m_lamps, &QCheckBox::clicked, this,
            [this] { save(kStartup, "SMon3Lamps", bit(m_lamps)); });
  }
  // Comms Sniffer
  {
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    m_sniff = named(new QCheckBox(QStringLiteral("Show Sniffer")), "chkSniff");
    m_timeStamp = named(new QCheckBox(QStringLiteral("Add time stamp")), "chkTimeStamp");
    g->addWidget(m_sniff, 0, 0);
    g->addWidget(m_timeStamp, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Review Buffer (K)")), 2, 0);
    g->addWidget(m_numbers[4], 2, 1);
    g->setRowStretch(3, 1);
    m_tabs->addTab(page, QStringLiteral("Comms Sniffer"));
    connect(m_sniff, &QCheckBox::clicked, this,
            [this] { save(kStartup, "ShowSniffer", bit(m_sniff)); });
    connect(m_timeStamp, &QCheckBox::clicked, this, [this] {
      appState().SnifferTimeStampOn = m_timeStamp->isChecked();
      save(kStartup, "SnifferTimeStamp", bit(m_timeStamp));
    });
  }
}

void frmCfgOptions::csvChosen() {
  save(kDatalog, "csvLocal",
       m_csv[0]->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
  LoadCsvSeparators();
}

void frmCfgOptions::loadValues() {
  // A stored mode the buttons cannot show is taken as the nearest one.
  const int mode = std::clamp(int(appState().UserButtonMode), 0, 2);
  m_buttonMode[size_t(mode)]->setChecked(true);
  appState().UserButtonMode = qint16(mode);

  const bool csvLocal = ReadTruth(get(kDatalog, "csvLocal", "True"), true);
  m_csv[csvLocal ? 0 : 1]->setChecked(true);
  csvChosen();

  // Loading a ticked box acts as ticking it: its value is written back.
  struct Box {
    QCheckBox *box;
    const QString *section;
    const char *key;
  } boxes[] = {{m_disableStart, &kDatalog, "DisableStart"}, {m_rs485, &kStartup, "RS485-2W"},
               {m_lineDelay, &kStartup, "LineDelay"},       {m_lamps, &kStartup, "SMon3Lamps"},
               {m_sniff, &kStartup, "ShowSniffer"},         {m_timeStamp, &kStartup, "SnifferTimeStamp"}};
  for (const Box &b : boxes) {
    if (ReadInt16(get(*b.section, b.key, "0")) != 0) b.box->click();
  }

  for (size_t i = 0; i < m_numbers.size(); ++i)
    m_numbers[i]->setText(get(kStartup, kOptionNumberBoxes[i].key, kOptionNumberBoxes[i].defaultText));
  m_statusEnq->setText(get(kDatalog, "StatusEnq", kDefaultStatusEnq));
  m_resultEnq->setText(get(kDatalog, "ResultEnq", kDefaultResultEnq));
  // Set when empty too, so that both keys hold what is shown.
  save(kDatalog, "StatusEnq", m_statusEnq->text());
  save(kDatalog, "ResultEnq", m_resultEnq->text());

  const int lang = ReadInt16(get(kStartup, "EditLanguage", "0"));
  m_language->setCurrentIndex(lang >= 0 && lang < m_language->count() ? lang : 0);
  m_tabs->setCurrentIndex(0);
  m_edited.fill(false);
}

void frmCfgOptions::limitBox(int index) {
  if (index < 0 || index >= int(m_numbers.size())) return;
  const auto &b = kOptionNumberBoxes[size_t(index)];
  QLineEdit *box = m_numbers[size_t(index)];
  const QString limited = LimitNumberText(box->text(), b.lower, b.upper);
  if (limited != box->text()) box->setText(limited);
  // The retries in force change only when the user changed the box: a tool that forced its
  // own count for its run keeps it.
  if (index == 2 && m_edited[2]) {
    const qint16 r = ReadInt16(limited);
    commsState().ConfiguredRetries = r;
    commsState().ActiveRetries = r;
  }
}

void frmCfgOptions::unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  for (int i = 0; i < int(m_numbers.size()); ++i) limitBox(i);
  save(kStartup, "EditLanguage", QString::number(m_language->currentIndex()));
  for (size_t i : {3, 2, 0, 1, 4})
    save(kStartup, kOptionNumberBoxes[i].key, m_numbers[i]->text());
  // As with the retries, only what the user changed replaces the values in force.
  if (m_edited[0]) commsState().CommsTimeoutMs = ReadInt16(m_numbers[0]->text());
  if (m_edited[1]) commsState().TcpConnectTimeoutMs = ReadInt16(m_numbers[1]->text());
}

void frmCfgOptions::closeEvent(QCloseEvent *event) {
  unload();
  QDialog::closeEvent(event);
}

void frmCfgOptions::done(int result) {
  unload();
  QDialog::done(result);
}

} // namespace zerl
