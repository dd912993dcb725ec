#include "setup/frmPortManager.h"

#include "platform/ComMap.h"
#include "platform/ShellRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zerl {

frmPortManager::frmPortManager(QWidget *owner, PortSource source, QString byIdDir)
    : QDialog(owner), m_source(source ? std::move(source) : PortSource(DetectedSerialPorts)),
      m_byIdDir(std::move(byIdDir)) {
  setObjectName(QStringLiteral("frmPortManager"));
  setWindowTitle(QStringLiteral("Serial Ports"));
  auto *v = new QVBoxLayout(this);
  auto *hint = new QLabel(QStringLiteral("Give each serial port the COM number the devices use. "
                                         "A new port gets the lowest free number the first "
                                         "time it is seen, and a port with a stable name keeps "
                                         "its number in any USB socket. \"-\" takes a number "
                                         "away, and the port then gets none by itself."),
                          this);
  hint->setWordWrap(true);
  v->addWidget(hint);
  m_table = new QTableWidget(0, 4, this);
  m_table->setObjectName(QStringLiteral("lstPorts"));
  m_table->setHorizontalHeaderLabels({QStringLiteral("COM"), QStringLiteral("Device"),
                                      QStringLiteral("Description"),
                                      QStringLiteral("Stable name")});
  m_table->verticalHeader()->hide();
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionMode(QAbstractItemView::NoSelection);
  m_table->horizontalHeader()->setStretchLastSection(true);
  v->addWidget(m_table);
  auto *buttons = new QHBoxLayout;
  auto *refreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
  refreshButton->setObjectName(QStringLiteral("cmdRefresh"));
  auto *close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("cmdClose"));
  buttons->addStretch();
  buttons->addWidget(refreshButton);
  buttons->addWidget(close);
  v->addLayout(buttons);
  connect(refreshButton, &QPushButton::clicked, this, &frmPortManager::refresh);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(720, 300);
  refresh();
}

void frmPortManager::refresh() {
  m_rows = PortManagerRows(m_source(), m_byIdDir);
  m_table->setRowCount(int(m_rows.size()));
  for (int r = 0; r < int(m_rows.size()); ++r) {
    const PortManagerRow &row = m_rows[r];
    auto *com = new QComboBox(m_table);
    com->setObjectName(QStringLiteral("cboCom(%1)").arg(r));
    com->addItem(QStringLiteral("-"));
    for (int n = 1; n <= kMaxComPort; ++n) com->addItem(QStringLiteral("COM%1").arg(n));
    com->setCurrentIndex(row.com);
    m_table->setCellWidget(r, 0, com);
    m_table->setItem(r, 1, new QTableWidgetItem(row.path));
    m_table->setItem(r, 2, new QTableWidgetItem(row.present ? row.description
                                                            : QStringLiteral("(not connected)")));
    m_table->setItem(r, 3, new QTableWidgetItem(row.stableName));
    // Queued: the rows are rebuilt after a pick, which deletes this box.
    connect(com, &QComboBox::activated, this, [this, r](int index) { assign(r, index); },
            Qt::QueuedConnection);
  }
  m_table->resizeColumnsToContents();
}

void frmPortManager::assign(int row, int com) {
  if (row < 0 || row >= int(m_rows.size())) return;
  AssignComNumber(m_rows[row], com);
  refresh();
}

void InstallPortManagerWindow() {
  shellHooks().deviceManager = [] {
    frmPortManager w(QApplication::activeModalWidget());
    w.exec();
  };
}

} // namespace zerl
