#pragma once
// The device setup dialog: the 32 device records on two tabs, the current device, the watch of
// the serial-port list, and Exit, which stores every device string.
#include <QDialog>
#include <array>

#include "setup/SetCommsLogic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QButtonGroup;
class QTimer;

namespace zerl {

class frmSetComms : public QDialog {
  Q_OBJECT
public:
  // source lists the system's serial-port names; empty = the registry's list.
  ~frmSetComms() override;
  explicit frmSetComms(QWidget *owner = nullptr, PortNameSource source = {});

  // Fills the rows from the device table.
  void refreshDeviceDetails();
  // The tools' Settings and Retry buttons: the dialog over owner, modal, showing the records as
  // they are now; returns when the user leaves it.
  static void ShowOver(QWidget *owner);
  // One tick of the serial-port watch.
  void pollSerialPorts();
  // The Exit button: commits the box being edited, stores the table and hides the dialog.
  // False when a box refused its text (the dialog then stays open).
  bool exitDialog();

  // No Cancel: Escape does nothing, closing the window is Exit.
  void reject() override {}

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  struct Row {
    QLabel *number = nullptr;
    QRadioButton *current = nullptr;
    QLineEdit *desc = nullptr;
    QLineEdit *id = nullptr;
    QCheckBox *log = nullptr;
    QWidget *frame = nullptr;
    QRadioButton *serial = nullptr;
    QRadioButton *tcp = nullptr;
    QComboBox *port = nullptr;
    QComboBox *baud = nullptr;
    QComboBox *parity = nullptr;
    QLineEdit *ip = nullptr;
    QLineEdit *tcpPort = nullptr;
    bool idEdited = false, portEdited = false, tcpPortEdited = false;
  };

  QWidget *buildTab(int firstRow);
  void buildRow(int i, QWidget *page);
  void loadDeviceRows();
  void fillPortLists();
  void colourDeviceRow(int i);
  void moveRowHighlight(int i);
  void setKind(int i, bool tcp);
  void currentPicked(int i);
  void setCurrentButton(int i, bool on);
  void validateId(int i);
  void validateTcpPort(int i);
  bool validatePortBox(int i);
  void portChangeDoubleClicked();
  void showOptions();

  PortNameSource m_source;
  std::array<Row, 32> m_rows;
  std::array<QButtonGroup *, 2> m_currentGroups{};
  QTabWidget *m_tabs = nullptr;
  QPushButton *m_options = nullptr, *m_help = nullptr, *m_exit = nullptr,
              *m_portChange = nullptr;
  QTimer *m_timer = nullptr;
  PortWatch m_watch;
  bool m_updating = false;
  bool m_baud3M = false;
  int m_lastRow = 0;
};

} // namespace zerl
