#pragma once
// The checksum calculator: the check byte and the frame for a typed command or enquiry, in
// four forms. It does not touch the bus.
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zerl {

class frmChkSum : public QWidget {
  Q_OBJECT
public:
  explicit frmChkSum(QWidget *mainWindow = nullptr);

  void Command1_Click();
  QLineEdit *input() const { return m_Text1; }
  QLineEdit *output(int n) const; // 2..4
  QPlainTextEdit *hexString() const { return m_Text5; }
  QString outputText(int n) const; // 2..5
  void selectOption(int index);

protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  void resizeEvent(QResizeEvent *) override;

private:
  void clearOutputs();

  QLabel *m_instruction = nullptr;
  QLineEdit *m_Text1 = nullptr;
  std::array<QRadioButton *, 3> m_Option1{};
  QPushButton *m_Command1 = nullptr;
  std::array<QLabel *, 4> m_labels{};
  std::array<QLineEdit *, 3> m_out{};
  // The hex string of a long frame wraps, so that it can be read whole.
  QPlainTextEdit *m_Text5 = nullptr;
};

} // namespace zerl
