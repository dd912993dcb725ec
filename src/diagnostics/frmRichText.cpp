#include "diagnostics/frmRichText.h"

#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

#include "common/AppState.h"
#include "common/Utilities.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/InputFiles.h"
#include "platform/SettingsStore.h"

namespace zerl {

namespace {
const char *kMarkers[] = {"<0A>", "<0C>", "<0D>", "<10>", "<11>"};
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString ReformatReviewText(const QString &text) {
  QString t = text;
  for (const char *m : kMarkers) t.replace(QLatin1String(m), kCrLf + QLatin1String(m));
  for (const char *m : kMarkers)
    t.replace(QStringLiteral("<ETX>") + kCrLf + QLatin1String(m), QStringLiteral("<ETX>") + QLatin1String(m));
  return t;
}

frmRichText::frmRichText(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmRichText"));
  // Closing unloads it: the next opening places it beside the terminal with a fresh search.
  setAttribute(Qt::WA_DeleteOnClose);
  m_fraRichText = new QFrame(this);
  m_fraRichText->setObjectName(QStringLiteral("fraRichText"));
  m_fraRichText->setFrameShape(QFrame::StyledPanel);
  m_rtb1 = new QTextEdit(m_fraRichText);
  m_rtb1->setObjectName(QStringLiteral("rtb1"));
  m_rtb1->setAcceptRichText(false);
  m_rtb1->setLineWrapMode(QTextEdit::NoWrap);
  QFont f(QStringLiteral("Courier"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSizeF(9.75);
  m_rtb1->setFont(f);
  m_rtb1->installEventFilter(this);
  m_rtb1->viewport()->installEventFilter(this);
  resize(640, 420);
}

void frmRichText::Form_Load(QWidget *terminal) {
  setWindowTitle(QStringLiteral("Review") + appState().InstanceSuffix);
  if (terminal) move(terminal->x() + twipsToPx(320), terminal->y() + twipsToPx(1000));
  FindPos = 0;
  FindDepth = 0;
  FindPositions = QVector<qint32>(21, 0);
}

void frmRichText::setReviewText(const QString &text) { m_rtb1->setPlainText(text); }

void frmRichText::resizeEvent(QResizeEvent *) {
  m_fraRichText->setGeometry(20, 12, width() - 40, height() - 28);
  m_rtb1->setGeometry(0, 12, m_fraRichText->width(), m_fraRichText->height() - 12);
}

bool frmRichText::eventFilter(QObject *o, QEvent *e) {
  if (o == m_rtb1 && e->type() == QEvent::FocusIn) {
    QTextCursor c = m_rtb1->textCursor();
    c.movePosition(QTextCursor::End);
    m_rtb1->setTextCursor(c);
  }
  if (o == m_rtb1->viewport() && e->type() == QEvent::MouseButtonRelease) rtbClicked();
  if (o == m_rtb1 && e->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(e);
    const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (k->key()) {
    case Qt::Key_F1: showHelpBox(); return true;
    case Qt::Key_F5: reformat(); return true;
    case Qt::Key_F3:
      if (mods == Qt::NoModifier) {
        findNext();
        return true;
      }
      if (mods == Qt::ShiftModifier) {
        findPrevious();
        return true;
      }
      break;
    case Qt::Key_F:
      if (mods == Qt::ControlModifier) {
        findText();
        return true;
      }
      break;
    case Qt::Key_S:
      if (mods == Qt::ControlModifier) {
        saveText();
        return true;
      }
      break;
    default: break;
    }
  }
  return QWidget::eventFilter(o, e);
}

qint32 frmRichText::boxFind(const QString &text, qint32 start) {
  if (text.isEmpty()) return -1;
  const QString all = m_rtb1->toPlainText();
  const qsizetype p = all.indexOf(text, qMax(0, start), Qt::CaseInsensitive);
  if (p < 0) return -1;
  QTextCursor c(m_rtb1->document());
  c.setPosition(int(p));
  c.setPosition(int(p + text.size()), QTextCursor::KeepAnchor);
  m_rtb1->setTextCursor(c);
  return qint32(p);
}

void frmRichText::rtbClicked() {
  FindPos = m_rtb1->textCursor().position();
  m_matched = false;
  while (FindDepth >= 1 && FindPos < FindPositions.value(FindDepth)) --FindDepth;
}

void frmRichText::showHelpBox() {
  MsgBox(QStringLiteral("Ctrl+S\t Save to file\r\nCtrl+F\t Find\r\nF3\t Find Next\r\nShift+F3\t Find Previous\r\n"
                        "F5\t Format GUI text for readability\r\n"));
}

void frmRichText::findText() {
  FindText = InputBox(QStringLiteral("Enter text to find"), QStringLiteral("Review")).value_or(QString());
  if (!m_rtb1->textCursor().hasSelection()) FindPos = 0;
  FindPos = boxFind(FindText, FindPos);
  m_matched = FindPos >= 0;
  FindDepth = 0;
  if (FindPositions.isEmpty()) FindPositions = QVector<qint32>(21, 0);
  FindPositions[0] = FindPos;
}

void frmRichText::findNext() {
  // A match at the very start is stepped over as well, so F3 never finds it twice.
  if (FindPos != 0 || m_matched) ++FindPos;
  const qint32 p = boxFind(FindText, FindPos);
  m_matched = p >= 0;
  if (p < 0) return;
  FindPos = p;
  ++FindDepth;
  if (FindDepth >= FindPositions.size() - 1) FindPositions.resize(FindPositions.size() + 10);
  FindPositions[FindDepth] = FindPos;
}

void frmRichText::findPrevious() {
  if (FindDepth > 0) --FindDepth;
  FindPos = boxFind(FindText, FindPositions.value(FindDepth));
  m_matched = FindPos >= 0;
}

void frmRichText::saveText() {
  FileDialogRequest req;
  req.title = QStringLiteral("Save As");
  req.initialDir = GetSetting(appState().SettingsAppName, QStringLiteral("Startup"), QStringLiteral("Data Path"),
                              GetMyDocumentsPath());
  req.filter = QStringLiteral("Data files (*.csv)|*.csv|Text files (*.txt)|*.txt|GUI files (*.gui)|*.gui|"
                              "All files (*.*)|*.*");
  req.filterIndex = 3;
  req.defaultExt = QStringLiteral("gui");
  req.overwritePrompt = true;
  const FileDialogResult res = dialogs().saveFile(req);
  if (!res.accepted || res.path.isEmpty()) return;
  QFile f(res.path);
  // A FIFO or a device is refused rather than waited on.
  QString reason;
  switch (OpenOutputFile(f, res.path, false, false, &reason)) {
  case OutputFileOpen::Ok: break;
  case OutputFileOpen::NotRegular:
    MsgBox(reason);
    return;
  case OutputFileOpen::Failed: return;
  }
  // The box holds line ends as LF; the file gets CR LF, as every file of the program.
  QString text = m_rtb1->toPlainText();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\n'), kCrLf);
  f.write((text + kCrLf).toLatin1());
  f.close();
}

void frmRichText::colourMarkers(const QString &marker, const QColor &colour) {
  qint32 p = boxFind(marker, 0);
  while (p >= 0) {
    QTextCharFormat fmt;
    fmt.setForeground(colour);
    m_rtb1->textCursor().mergeCharFormat(fmt);
    p = boxFind(marker, p + 4);
  }
}

void frmRichText::reformat() {
  m_rtb1->setPlainText(ReformatReviewText(m_rtb1->toPlainText()));
  colourMarkers(QStringLiteral("<0A>"), colorFromBgr(0xFF00FF));
  colourMarkers(QStringLiteral("<09>"), colorFromBgr(0xFF0000));
  QTextCursor c = m_rtb1->textCursor();
  c.clearSelection();
  m_rtb1->setTextCursor(c);
}

} // namespace zerl
