#pragma once
// The review window: the terminal's recent text in a box that can be searched (Ctrl+F, F3,
// Shift+F3), reformatted for reading (F5) and saved (Ctrl+S).
#include <QVector>
#include <QWidget>

class QFrame;
class QTextEdit;

namespace zerl {

// F5's reformatting of the text: every hex marker of LF, FF, CR, DLE and DC1 starts a new line,
// except directly after "<ETX>", where it is a check byte.
QString ReformatReviewText(const QString &text);

class frmRichText : public QWidget {
  Q_OBJECT
public:
  explicit frmRichText(QWidget *parent = nullptr);

  // Placement beside the terminal that opens it.
  void Form_Load(QWidget *terminal);
  void setReviewText(const QString &text);
  QTextEdit *rtb1() const { return m_rtb1; }

  void findText();     // Ctrl+F
  void findNext();     // F3
  void findPrevious(); // Shift+F3
  void saveText();     // Ctrl+S
  void reformat();     // F5
  void showHelpBox();  // F1
  void rtbClicked();   // a click in the box

  QString FindText;
  qint32 FindPos = 0;
  QVector<qint32> FindPositions;
  qint16 FindDepth = 0;

protected:
  bool eventFilter(QObject *o, QEvent *e) override;
  void resizeEvent(QResizeEvent *) override;

private:
  // The box's search: selects the match and returns its position, or -1.
  qint32 boxFind(const QString &text, qint32 start);
  void colourMarkers(const QString &marker, const QColor &colour);

  bool m_matched = false; // the last search found FindPos
  QFrame *m_fraRichText = nullptr;
  QTextEdit *m_rtb1 = nullptr;
};

} // namespace zerl
