// The program's own message box, as the user sees it: texts whose lines are joined by a CR
// (the program's line break) show each line on a line of its own, whatever widget style the
// desktop gives the program.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace zerl;

namespace {

struct Seen {
  bool shown = false;
  int lineHeight = 0;
  int labelHeight = 0;
};

// Shows `text` in the real box, measures its text label and presses OK.
Seen showAndMeasure(const QString &text) {
  Seen seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (label) {
      seen.shown = true;
      seen.lineHeight = label->fontMetrics().height();
      seen.labelHeight = label->sizeHint().height();
    }
    box->accept();
  });
  poll.start();
  MsgBox(text, MsgButtons::Ok, MsgIcon::Critical);
  return seen;
}

} // namespace

TEST(MessageBox, LinesJoinedByACarriageReturnShowOneBelowTheOther) {
  setDialogs(nullptr);
  const QString before = QApplication::style()->name();
  for (const char *styleName : {"Fusion", "Windows"}) {
    SCOPED_TRACE(styleName);
    QStyle *style = QStyleFactory::create(QString::fromLatin1(styleName));
    ASSERT_NE(style, nullptr);
    QApplication::setStyle(style);
    struct Case {
      const char *text;
      int lines;
    } cases[] = {
        // Short enough that no line wraps: each line break counts.
        {"Port COM1 is unavailable.\r/dev/ttyUSB0: not present", 2},
        {"Invalid port entry\rOnly COM1 to COM16 are allowed.", 2},
        {"First\r\nsecond\rthird", 3},
        {"One line only", 1},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.text);
      const Seen seen = showAndMeasure(QString::fromLatin1(c.text));
      ASSERT_TRUE(seen.shown);
      EXPECT_GE(seen.labelHeight, c.lines * seen.lineHeight);
      EXPECT_LT(seen.labelHeight, (c.lines + 1) * seen.lineHeight);
    }
  }
  QApplication::setStyle(QStyleFactory::create(before));
}
