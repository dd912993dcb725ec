#pragma once
// The options dialog: program-wide options, most written the moment they change, the number
// boxes limited to their ranges and written when the dialog closes.
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace zerl {

class frmCfgOptions : public QDialog {
  Q_OBJECT
public:
  ~frmCfgOptions() override;
  explicit frmCfgOptions(QWidget *owner = nullptr);

  // Limits one number box (as leaving it does); index into kOptionNumberBoxes.
  void limitBox(int index);
  // Runs the closing steps once (also run by closing the window).
  void unload();

  void done(int result) override;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void buildUi();
  void loadValues();
  void csvChosen();

  QTabWidget *m_tabs = nullptr;
  std::array<QRadioButton *, 3> m_buttonMode{};
  QComboBox *m_language = nullptr;
  std::array<QLineEdit *, 5> m_numbers{};
  std::array<bool, 5> m_edited{};
  QCheckBox *m_rs485 = nullptr, *m_lineDelay = nullptr, *m_disableStart = nullptr,
            *m_lamps = nullptr, *m_sniff = nullptr, *m_timeStamp = nullptr;
  std::array<QRadioButton *, 2> m_csv{};
  QLineEdit *m_statusEnq = nullptr, *m_resultEnq = nullptr;
  bool m_unloaded = false;
};

} // namespace zerl
