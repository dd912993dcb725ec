#include "setup/frmSetComms.h"

#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "setup/LeaveWatch.h"
#include "setup/frmCfgOptions.h"
#include "setup/frmPortManager.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"
#include "platform/ShellRoutines.h"
#include "platform/modProcessPriority.h"
#include "platform/Help.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zerl {

namespace {
// Column widths in pixels: Device, Description, I/D, Log, COM or TCP/IP, COM Port, Baud Rate,
// Data/Parity, IP Address, TCP Port.
constexpr int kWidths[] = {52, 150, 34, 30, 96, 76, 76, 76, 112, 56};
const char *kHeadings[] = {"Device",    "Description", "I/D",         "Log",        "COM or TCP/IP",
                           "COM Port",  "Baud Rate",   "Data/Parity", "IP Address", "TCP Port"};

QString arrayName(const char *name, int i) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

void applyLook(QWidget *w, const FieldLook &look) {
  QPalette p = w->palette();
  const QColor c = colorFromBgr(look.bgr);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Text, c);
    p.setColor(group, QPalette::ButtonText, c);
    p.setColor(group, QPalette::WindowText, c);
  }
  w->setPalette(p);
  QFont f = w->font();
  f.setBold(look.bold);
  w->setFont(f);
  if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()) {
    combo->lineEdit()->setPalette(p);
    combo->lineEdit()->setFont(f);
  }
}

// Double-clicks on the port-change indicator; from the keyboard, Space or Return on it.
class DoubleClickFilter : public QObject {
public:
  DoubleClickFilter(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonDblClick) {
      m_f();
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(e)->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_f();
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

private:
  std::function<void()> m_f;
};
} // namespace

frmSetComms::~frmSetComms() { disarmLeaveWatches(this); }

frmSetComms::frmSetComms(QWidget *owner, PortNameSource source)
    : QDialog(owner), m_source(source ? std::move(source) : PortNameSource(SystemSerialPortNames)) {
  setObjectName(QStringLiteral("frmSetComms"));
  SetHelpContext(this, 21);
  setWindowTitle(QString::fromLatin1(kSetupCaption));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setModal(true);

  m_baud3M = Baud3MAllowed();
  m_updating = true;

  auto *outer = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  auto button = [this](const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  m_options = button("cmdOptions", "Options");
  m_help = button("cmdHelp", "&Help ");
  m_exit = button("cmdExit", "E&xit ");
  m_portChange = button("cmdPortChange", "");
  QFont bold = m_portChange->font();
  bold.setBold(true);
  m_portChange->setFont(bold);
  // Drawn as the button it is, even while empty, and saying what it is for.
  m_portChange->setFocusPolicy(Qt::TabFocus);
  m_portChange->setToolTip(QString::fromLatin1(kPortChangeTip));
  m_portChange->setAccessibleName(QString::fromLatin1(kPortChangeName));
  m_portChange->setFixedWidth(kWidths[5]);
  m_portChange->installEventFilter(
      new DoubleClickFilter(m_portChange, [this] { portChangeDoubleClicked(); }));
  // The indicator sits above the "COM Port" column.
  int toPortColumn = 12;
  for (int c = 0; c < 5; ++c) toPortColumn += kWidths[c] + 2;
  top->addSpacing(toPortColumn);
  top->addWidget(m_portChange);
  top->addStretch();
  top->addWidget(m_options);
  top->addWidget(m_help);
  top->addWidget(m_exit);
  outer->addLayout(top);

  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("SSTab1"));
  m_tabs->addTab(buildTab(0), QStringLiteral("Devices 1-16"));
  m_tabs->addTab(buildTab(16), QStringLiteral("Devices 17-32"));
  outer->addWidget(m_tabs);

  connect(m_options, &QPushButton::clicked, this, &frmSetComms::showOptions);
  connect(m_exit, &QPushButton::clicked, this, [this] { exitDialog(); });
  connect(m_help, &QPushButton::clicked, this, [] { ShowHelp(21); });

  m_timer = new QTimer(this);
  m_timer->setObjectName(QStringLiteral("Timer1"));
  m_timer->setInterval(100);
  connect(m_timer, &QTimer::timeout, this, &frmSetComms::pollSerialPorts);

  // The port-change indicator opens the serial-port window, unless something else stands in.
  if (!shellHooks().deviceManager) InstallPortManagerWindow();

  m_updating = false;
  setFixedSize(sizeHint());
}

QWidget *frmSetComms::buildTab(int firstRow) {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  v->setSpacing(2);
  auto *head = new QHBoxLayout;
  head->setSpacing(2);
  for (int c = 0; c < 10; ++c) {
    auto *l = new QLabel(QString::fromLatin1(kHeadings[c]), page);
    l->setFixedWidth(kWidths[c]);
    head->addWidget(l);
  }
  head->addStretch();
  v->addLayout(head);
  m_currentGroups[size_t(firstRow / 16)] = new QButtonGroup(page);
  for (int i = firstRow; i < firstRow + 16; ++i) buildRow(i, page);
  v->addStretch();
  return page;
}

void frmSetComms::buildRow(int i, QWidget *page) {
  Row &r = m_rows[size_t(i)];
  auto *line = new QHBoxLayout;
  line->setSpacing(2);
  auto *deviceCell = new QWidget(page);
  deviceCell->setFixedWidth(kWidths[0]);
  auto *dl = new QHBoxLayout(deviceCell);
  dl->setContentsMargins(0, 0, 0, 0);
  r.number = new QLabel(QString::number(i + 1), deviceCell);
  r.number->setObjectName(arrayName("Label7", i));
  r.number->setFixedWidth(22);
  r.number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  r.current = new QRadioButton(deviceCell);
  r.current->setObjectName(arrayName("Option1", i));
  r.current->setToolTip(QStringLiteral("Set as current device"));
  m_currentGroups[size_t(i / 16)]->addButton(r.current, i);
  dl->addWidget(r.number);
  dl->addWidget(r.current);
  line->addWidget(deviceCell);

  r.desc = new QLineEdit(page);
  r.desc->setObjectName(arrayName("txtDeviceDesc", i));
  r.desc->setToolTip(QStringLiteral("Device description"));
  r.desc->setFixedWidth(kWidths[1]);
  line->addWidget(r.desc);

  r.id = new QLineEdit(page);
  r.id->setObjectName(arrayName("txtDeviceAddress", i));
  r.id->setToolTip(QStringLiteral("Instrument I/D (Address)"));
  r.id->setMaxLength(3);
  r.id->setFixedWidth(kWidths[2]);
  line->addWidget(r.id);

  r.log = new QCheckBox(page);
  r.log->setObjectName(arrayName("Check1", i));
  r.log->setToolTip(QStringLiteral("Log in Zerl Data Logger"));
  r.log->setFixedWidth(kWidths[3]);
  line->addWidget(r.log);

  // The row's own frame: its serial/TCP pair is a group of its own.
  r.frame = new QWidget(page);
  r.frame->setObjectName(arrayName("fraPort", i));
  auto *fl = new QHBoxLayout(r.frame);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(2);
  auto *kind = new QWidget(r.frame);
  kind->setFixedWidth(kWidths[4]);
  auto *kl = new QHBoxLayout(kind);
  kl->setContentsMargins(8, 0, 0, 0);
  r.serial = new QRadioButton(kind);
  r.serial->setObjectName(arrayName("Option2", i));
  r.tcp = new QRadioButton(kind);
  r.tcp->setObjectName(arrayName("Option3", i));
  kl->addWidget(r.serial);
  kl->addWidget(r.tcp);
  fl->addWidget(kind);

  r.port = new QComboBox(r.frame);
  r.port->setObjectName(arrayName("cbPortSelect", i));
  r.port->setEditable(true);
  r.port->setInsertPolicy(QComboBox::NoInsert);
  r.port->setToolTip(QStringLiteral("Select Comms Port"));
  r.port->setFixedWidth(kWidths[5]);
  fl->addWidget(r.port);

  r.baud = new QComboBox(r.frame);
  r.baud->setObjectName(arrayName("cbBaudSelect", i));
  r.baud->setToolTip(QStringLiteral("Select Comms Rate"));
  // The ninth rate only while "Baud3M" allows it.
  r.baud->addItems(BaudListTexts().mid(0, m_baud3M ? kBaudTableSize : kBaudTableSize - 1));
  r.baud->setFixedWidth(kWidths[6]);
  fl->addWidget(r.baud);

  r.parity = new QComboBox(r.frame);
  r.parity->setObjectName(arrayName("cbParitySelect", i));
  r.parity->setToolTip(QStringLiteral("Select Comms Parity"));
  r.parity->addItems(DataParityListTexts());
  r.parity->setFixedWidth(kWidths[7]);
  fl->addWidget(r.parity);

  r.ip = new QLineEdit(QString::fromLatin1(DefaultInstrumentIp), r.frame);
  r.ip->setObjectName(arrayName("txtIP", i));
  r.ip->setToolTip(QStringLiteral("TCP/IP Address"));
  r.ip->setFixedWidth(kWidths[8]);
  fl->addWidget(r.ip);

  r.tcpPort = new QLineEdit(r.frame);
  r.tcpPort->setObjectName(arrayName("txtPort", i));
  r.tcpPort->setToolTip(QStringLiteral("TCP/IP Port"));
  r.tcpPort->setFixedWidth(kWidths[9]);
  fl->addWidget(r.tcpPort);
  line->addWidget(r.frame);
  line->addStretch();
  static_cast<QVBoxLayout *>(page->layout())->addLayout(line);

  // Edits go to the record at once; the dialog's own filling is no edit.
  connect(r.desc, &QLineEdit::textChanged, this, [this, i](const QString &t) {
    if (!m_updating) Devices()[size_t(i)].Description = t;
  });
  connect(r.id, &QLineEdit::textEdited, this, [this, i] { m_rows[size_t(i)].idEdited = true; });
  onLeave(r.id, [this, i] { validateId(i); });
  connect(r.log, &QCheckBox::clicked, this, [this, i](bool on) {
    if (m_updating) return;
    Devices()[size_t(i)].LogFlag = on ? 1 : 0;
    moveRowHighlight(i);
  });
  connect(r.serial, &QRadioButton::clicked, this, [this, i] {
    if (m_updating) return;
    setKind(i, false);
    moveRowHighlight(i);
  });
  connect(r.tcp, &QRadioButton::clicked, this, [this, i] {
    if (m_updating) return;
    setKind(i, true);
    moveRowHighlight(i);
  });
  connect(r.port, &QComboBox::activated, this, [this, i](int index) {
    if (m_updating) return;
    Row &row = m_rows[size_t(i)];
    Devices()[size_t(i)].ComPort = PortFromListEntry(row.port->itemText(index));
    row.portEdited = false;
  });
  connect(r.port->lineEdit(), &QLineEdit::textEdited, this,
          [this, i] { m_rows[size_t(i)].portEdited = true; });
  onLeave(r.port, [this, i] {
    if (m_rows[size_t(i)].portEdited) validatePortBox(i);
  });
  connect(r.baud, &QComboBox::activated, this, [this, i](int index) {
    if (!m_updating) Devices()[size_t(i)].BaudIndex = qint16(index);
  });
  connect(r.parity, &QComboBox::activated, this, [this, i](int index) {
    if (!m_updating) Devices()[size_t(i)].DataParityIndex = qint16(index);
  });
  connect(r.ip, &QLineEdit::textChanged, this, [this, i](const QString &t) {
    if (m_updating) return;
    const QString clean = CleanIpText(t);
    if (clean != t) {
      const int pos = m_rows[size_t(i)].ip->cursorPosition();
      m_rows[size_t(i)].ip->setText(clean);
      m_rows[size_t(i)].ip->setCursorPosition(pos);
      return; // the change of the cleaned text stores it
    }
    Devices()[size_t(i)].IpAddress = t;
  });
  connect(r.tcpPort, &QLineEdit::textEdited, this,
          [this, i] { m_rows[size_t(i)].tcpPortEdited = true; });
  onLeave(r.tcpPort, [this, i] { validateTcpPort(i); });
  connect(r.current, &QRadioButton::clicked, this, [this, i] {
    if (!m_updating) currentPicked(i);
  });
}

void frmSetComms::ShowOver(QWidget *owner) {
  frmSetComms dlg(owner);
  dlg.refreshDeviceDetails();
  dlg.setWindowModality(Qt::WindowModal);
  dlg.exec();
}

void frmSetComms::refreshDeviceDetails() {
  const bool was = m_updating;
  m_updating = true;
  // Filling reads the serial-port list; done at raised priority, as the exchanges are.
  SetProcessPriority(0, 0, kAboveNormalPriorityClass);
  loadDeviceRows();
  SetProcessPriority(0, 0, kNormalPriorityClass);
  m_updating = was;
}

void frmSetComms::loadDeviceRows() {
  fillPortLists();
  m_lastRow = CurrentDevice();
  for (int i = 0; i < kDeviceCount; ++i) {
    Row &r = m_rows[size_t(i)];
    const DeviceConfig &d = Devices()[size_t(i)];
    r.desc->setText(d.Description);
    r.id->setText(IdText(d.BusId));
    // An index the lists cannot hold shows an empty choice; the record keeps it.
    r.baud->setCurrentIndex(d.BaudIndex >= 0 && d.BaudIndex < r.baud->count() ? d.BaudIndex : -1);
    r.parity->setCurrentIndex(
        d.DataParityIndex >= 0 && d.DataParityIndex < r.parity->count() ? d.DataParityIndex : -1);
    r.log->setChecked(d.LogFlag != 0);
    r.ip->setText(d.IpAddress);
    r.tcpPort->setText(QString::number(d.TcpPort));
    r.idEdited = r.portEdited = r.tcpPortEdited = false;
    r.port->setEnabled(!d.UseTcp);
    r.baud->setEnabled(!d.UseTcp);
    r.parity->setEnabled(!d.UseTcp);
    r.ip->setEnabled(d.UseTcp);
    r.tcpPort->setEnabled(d.UseTcp);
    (d.UseTcp ? r.tcp : r.serial)->setChecked(true);
    colourDeviceRow(i);
  }
}

void frmSetComms::fillPortLists() {
  const QStringList system = m_source();
  const bool was = m_updating;
  m_updating = true;
  for (int i = 0; i < kDeviceCount; ++i) {
    Row &r = m_rows[size_t(i)];
    const qint16 com = Devices()[size_t(i)].ComPort;
    const QStringList entries = PortListEntries(com, system);
    r.port->clear();
    r.port->addItems(entries);
    r.port->setCurrentIndex(int(entries.indexOf(QStringLiteral("COM%1").arg(com))));
    r.portEdited = false;
  }
  m_updating = was;
}

void frmSetComms::colourDeviceRow(int i) {
  if (i < 0 || i >= kDeviceCount) return;
  Row &r = m_rows[size_t(i)];
  const bool tcp = !r.port->isEnabled();
  const bool current = i == CurrentDevice();
  applyLook(r.desc, RowFieldLook(RowField::Description, tcp, current));
  applyLook(r.id, RowFieldLook(RowField::Id, tcp, current));
  applyLook(r.port, RowFieldLook(RowField::Port, tcp, current));
  applyLook(r.baud, RowFieldLook(RowField::Baud, tcp, current));
  applyLook(r.parity, RowFieldLook(RowField::Parity, tcp, current));
  applyLook(r.ip, RowFieldLook(RowField::Ip, tcp, current));
  applyLook(r.tcpPort, RowFieldLook(RowField::TcpPort, tcp, current));
  r.port->lineEdit()->deselect();
}

void frmSetComms::moveRowHighlight(int i) {
  const int previous = m_lastRow;
  m_lastRow = i;
  colourDeviceRow(previous);
  colourDeviceRow(i);
}

void frmSetComms::setKind(int i, bool tcp) {
  Row &r = m_rows[size_t(i)];
  Devices()[size_t(i)].UseTcp = tcp;
  r.ip->setEnabled(tcp);
  r.tcpPort->setEnabled(tcp);
  r.port->setEnabled(!tcp);
  r.baud->setEnabled(!tcp);
  r.parity->setEnabled(!tcp);
}

void frmSetComms::setCurrentButton(int i, bool on) {
  QButtonGroup *g = m_currentGroups[size_t(i / 16)];
  // An exclusive group will not let its checked button go off.
  g->setExclusive(false);
  m_rows[size_t(i)].current->setChecked(on);
  g->setExclusive(true);
}

void frmSetComms::currentPicked(int i) {
  const int previous = CurrentDevice();
  if (previous / 16 != i / 16) setCurrentButton(previous, false);
  CurrentDevice() = qint16(i);
  m_lastRow = i;
  colourDeviceRow(i);
  colourDeviceRow(previous);
}

void frmSetComms::validateId(int i) {
  Row &r = m_rows[size_t(i)];
  const QString t = IdBoxText(r.id->text());
  if (t != r.id->text()) r.id->setText(t);
  Devices()[size_t(i)].BusId = ReadInt16(t);
  r.idEdited = false;
}

void frmSetComms::validateTcpPort(int i) {
  Row &r = m_rows[size_t(i)];
  const qint32 v = TcpPortFromBox(r.tcpPort->text());
  Devices()[size_t(i)].TcpPort = v;
  r.tcpPort->setText(TcpPortBoxText(v));
  r.tcpPortEdited = false;
}

bool frmSetComms::validatePortBox(int i) {
  Row &r = m_rows[size_t(i)];
  const auto n = PortFromBox(r.port->currentText());
  if (!n) {
    MsgBox(QString::fromLatin1(kInvalidPortText), MsgButtons::Ok, MsgIcon::Exclamation,
           QString::fromLatin1(kAppTitle));
    m_tabs->setCurrentIndex(i / 16);
    r.port->setFocus(Qt::OtherFocusReason);
    return false;
  }
  const bool was = m_updating;
  m_updating = true;
  r.port->setEditText(QStringLiteral("COM%1").arg(*n));
  m_updating = was;
  Devices()[size_t(i)].ComPort = *n;
  r.portEdited = false;
  return true;
}

void frmSetComms::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  m_updating = true;
  refreshDeviceDetails();
  const int cur = CurrentDevice();
  for (int i = 0; i < kDeviceCount; ++i) setCurrentButton(i, i == cur);
  m_updating = false;
  m_tabs->setCurrentIndex(cur > 15 ? 1 : 0);
  moveRowHighlight(cur);
  m_timer->start();
  m_portChange->setText(QString());
}

void frmSetComms::hideEvent(QHideEvent *event) {
  m_timer->stop();
  QDialog::hideEvent(event);
}

void frmSetComms::pollSerialPorts() {
  const auto change = m_watch.poll(m_source());
  if (!change) return;
  m_portChange->setText(QStringLiteral("COM%1").arg(change->port));
  QPalette p = m_portChange->palette();
  const QColor c = colorFromBgr(change->added ? kBgrGreen : kBgrRed);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::ButtonText, c);
  m_portChange->setPalette(p);
  m_options->setFocus(Qt::OtherFocusReason);
  fillPortLists();
}

void frmSetComms::portChangeDoubleClicked() {
  OpenDeviceManager();
  m_portChange->setText(QString());
  m_options->setFocus(Qt::OtherFocusReason);
}

void frmSetComms::showOptions() {
  frmCfgOptions options(this);
  options.move(x() + width() / 16, y() + height() / 16);
  options.exec();
}

bool frmSetComms::exitDialog() {
  // What was typed just before Exit counts: boxes not yet left are checked now.
  for (int i = 0; i < kDeviceCount; ++i) {
    Row &r = m_rows[size_t(i)];
    if (r.idEdited) validateId(i);
    if (r.tcpPortEdited) validateTcpPort(i);
    if (r.portEdited && !validatePortBox(i)) return false;
  }
  m_timer->stop();
  SaveDeviceTable();
  done(QDialog::Accepted); // hiding ends the modal showing
  return true;
}

void frmSetComms::closeEvent(QCloseEvent *event) {
  if (isVisible() && !exitDialog()) event->ignore();
  else event->accept();
}

} // namespace zerl
