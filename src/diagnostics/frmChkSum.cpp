#include "diagnostics/frmChkSum.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "diagnostics/ChecksumCalc.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"

namespace zerl {

frmChkSum::frmChkSum(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window) {
  SetHelpContext(this, 18);
  setObjectName(QStringLiteral("frmChkSum"));
  setWindowTitle(QStringLiteral("Checksum Calculator"));
  setMinimumSize(twipsToPx(7545), twipsToPx(5475));
  m_instruction = new QLabel(
      QStringLiteral("Enter an Zerl command or enquiry with the device ID but without EOT, ENQ or ETX, "
                     "for example:  01F002. The Raw option does not add protocol characters."),
      this);
  m_instruction->setWordWrap(true);
  m_Text1 = new QLineEdit(this);
  m_Text1->setObjectName(QStringLiteral("Text1"));
  m_Text1->installEventFilter(this);
  const char *captions[3] = {"Command", "Enquiry", "Raw"};
  for (int i = 0; i < 3; ++i) {
    m_Option1[size_t(i)] = new QRadioButton(QLatin1String(captions[i]), this);
    m_Option1[size_t(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
    connect(m_Option1[size_t(i)], &QRadioButton::toggled, this, [this](bool) { clearOutputs(); });
  }
  m_Command1 = new QPushButton(QStringLiteral("Calculate Checksum"), this);
  m_Command1->setObjectName(QStringLiteral("Command1"));
  connect(m_Command1, &QPushButton::clicked, this, &frmChkSum::Command1_Click);
  const char *labels[4] = {"Checksum:", "Final String:", "Readable String:", "Hex String:"};
  for (int i = 0; i < 4; ++i) {
    m_labels[size_t(i)] = new QLabel(QLatin1String(labels[i]), this);
    if (i == 3) break;
    m_out[size_t(i)] = new QLineEdit(this);
    m_out[size_t(i)]->setObjectName(QStringLiteral("Text%1").arg(i + 2));
    m_out[size_t(i)]->setReadOnly(true);
    m_out[size_t(i)]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  m_Text5 = new QPlainTextEdit(this);
  m_Text5->setObjectName(QStringLiteral("Text5"));
  m_Text5->setReadOnly(true);
  m_Text5->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_Text5->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  m_Option1[0]->setChecked(true);
  connect(m_Text1, &QLineEdit::textChanged, this, [this] { clearOutputs(); });
  if (mainWindow)
    move(mainWindow->x() + mainWindow->width() / 8, mainWindow->y() + mainWindow->height() / 8);
  resize(minimumSize());
}

QLineEdit *frmChkSum::output(int n) const { return n >= 2 && n <= 4 ? m_out[size_t(n - 2)] : nullptr; }

QString frmChkSum::outputText(int n) const {
  if (n == 5) return m_Text5->toPlainText();
  const QLineEdit *e = output(n);
  return e ? e->text() : QString();
}

void frmChkSum::selectOption(int index) { m_Option1[size_t(qBound(0, index, 2))]->setChecked(true); }

void frmChkSum::clearOutputs() {
  for (QLineEdit *e : m_out) e->clear();
  m_Text5->clear();
}

void frmChkSum::Command1_Click() {
  FrameKind kind = FrameKind::Command;
  if (m_Option1[1]->isChecked()) kind = FrameKind::Enquiry;
  if (m_Option1[2]->isChecked()) kind = FrameKind::Raw;
  const ChecksumResult r = CalculateChecksum(m_Text1->text(), kind);
  if (!r.error.isEmpty()) {
    MsgBox(r.error, MsgButtons::Ok, MsgIcon::Exclamation);
    return;
  }
  m_out[0]->setText(r.checksumText);
  if (kind != FrameKind::Raw) {
    // The frame holds control characters: the box shows them as the platform draws them.
    m_out[1]->setText(r.finalString);
    m_out[2]->setText(r.readable);
  }
  m_Text5->setPlainText(r.hexString);
}

bool frmChkSum::eventFilter(QObject *o, QEvent *e) {
  if (o == m_Text1) {
    if (e->type() == QEvent::KeyRelease) {
      auto *k = static_cast<QKeyEvent *>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) Command1_Click();
    } else if (e->type() == QEvent::KeyPress) {
      auto *k = static_cast<QKeyEvent *>(e);
      if (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) {
        m_Text1->selectAll();
        return true;
      }
    } else if (e->type() == QEvent::MouseButtonDblClick) {
      m_Text1->selectAll();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void frmChkSum::resizeEvent(QResizeEvent *) {
  const int left = 130;
  m_instruction->setGeometry(12, 10, width() - 24, 44);
  m_Text1->setGeometry(left, 62, width() - left - twipsToPx(340), 24);
  int x = left;
  for (QRadioButton *b : m_Option1) {
    b->adjustSize();
    b->move(x, 94);
    x += b->width() + 16;
  }
  m_Command1->adjustSize();
  m_Command1->move(left, 122);
  int y = 160;
  for (int i = 0; i < 4; ++i) {
    m_labels[size_t(i)]->setGeometry(12, y, left - 16, 24);
    const QRect box(left, y, width() - left - twipsToPx(340), 24);
    if (i < 3) m_out[size_t(i)]->setGeometry(box);
    else m_Text5->setGeometry(box.adjusted(0, 0, 0, qMax(24, height() - y - twipsToPx(640)) - 24));
    y += 34;
  }
}

} // namespace zerl
