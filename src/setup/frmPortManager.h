#pragma once
// The serial-port window: lists the ports the system has and lets the user give each a COM
// number 1 to 16, which the setup dialog and the serial-port control then use.
#include <QDialog>
#include <functional>

#include "setup/PortManager.h"

class QTableWidget;

namespace zerl {

class frmPortManager : public QDialog {
  Q_OBJECT
public:
  using PortSource = std::function<QList<SerialPortRecord>()>;
  // source lists the detected ports (default: the system's); byIdDir holds the stable names.
  explicit frmPortManager(QWidget *owner = nullptr, PortSource source = {},
                          QString byIdDir = SerialByIdDir());

  void refresh();
  // What the COM box of a row does when the user picks a number (0: none).
  void assign(int row, int com);
  const QList<PortManagerRow> &rows() const { return m_rows; }

private:
  PortSource m_source;
  QString m_byIdDir;
  QList<PortManagerRow> m_rows;
  QTableWidget *m_table = nullptr;
};

// Installs the window as what opens for the device manager.
void InstallPortManagerWindow();

} // namespace zerl
