#include "mainwindow/frmSetButtons.h"

#include "common/AppState.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Help.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace zerl {

std::optional<InsertStep> StepInsertValue(const QString &text, int caret, int direction) {
  // Only plain decimal numbers: an optional "-", digits, at most one ".". An empty box counts
  // as 0, so the arrows can start a value from nothing.
  const int len = int(text.size());
  const bool negative = text.startsWith(QLatin1Char('-'));
  const QString body = negative ? text.mid(1) : text;
  const int dot = int(body.indexOf(QLatin1Char('.')));
  const QString intDigits = dot < 0 ? body : body.left(dot);
  const QString fracDigits = dot < 0 ? QString() : body.mid(dot + 1);
  for (const QString &part : {intDigits, fracDigits})
    for (QChar c : part)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  if (!text.isEmpty() && intDigits.isEmpty() && fracDigits.isEmpty()) return std::nullopt;
  if (intDigits.size() + fracDigits.size() > 17) return std::nullopt; // keeps to 64 bits
  const int decimals = int(fracDigits.size());

  int firstDigit = 0; // 1-based, 0 = none
  for (int i = 0; i < len; ++i)
    if (text[i].isDigit()) {
      firstDigit = i + 1;
      break;
    }
  int c = qBound(0, caret, len);
  if (c < firstDigit) c = firstDigit; // just after the first digit
  int right = len - c;
  if (dot >= 0 && right > decimals) --right; // the point is no digit
  if (c > 0) ++right;
  qint64 step = 1; // in units of the last decimal place
  for (int i = 1; i < right; ++i) step *= 10;

  qint64 units = (intDigits + fracDigits).isEmpty() ? 0 : (intDigits + fracDigits).toLongLong();
  if (negative) units = -units;
  const qint64 next = units + (direction >= 0 ? step : -step);

  // Formatted with the text as mask: at least its digits before and after the point.
  QString digits = QString::number(next < 0 ? -next : next);
  const int minDigits = int(intDigits.size()) + decimals;
  if (digits.size() < minDigits) digits = digits.rightJustified(minDigits, QLatin1Char('0'));
  QString out = next < 0 ? QStringLiteral("-") : QString();
  out += digits.left(digits.size() - decimals);
  if (dot >= 0) out += QLatin1Char('.') + digits.right(decimals);

  // The caret keeps its place from the end, so it stays on the digit stepped: one place right
  // when a minus sign comes in front, one left when it goes, likewise when a digit is added.
  const int newCaret = qBound(0, int(out.size()) - (len - c), int(out.size()));
  return InsertStep{out, newCaret};
}

std::optional<float> AcceptRepeatTime(const QString &text) {
  const double v = ReadLeadingNumber(text);
  if (v >= 0.0 && v <= 60.0) return float(v);
  return std::nullopt;
}

QPoint SetButtonsPlacement(const QRect &mainTwips, const QSize &dialogTwips, int screenBottomTwips) {
  const int left = mainTwips.left() + (mainTwips.width() - dialogTwips.width()) / 2;
  int top = mainTwips.top() + mainTwips.height();
  if (top > screenBottomTwips - 400) top = mainTwips.top() - dialogTwips.height();
  return QPoint(left, top);
}

QString SetButtonsCaption(int buttonIndex) {
  return QStringLiteral("Define User Button") + QString::number(buttonIndex);
}

namespace {
int buttonIndex() {
  const int i = appState().UserButtonIndex;
  return i >= 1 && i <= 4 ? i : 1;
}
int buttonSet() {
  const int s = appState().UserButtonSet;
  return s >= 1 && s <= 3 ? s : 1;
}
UserButtonDef &shownButton() { return appState().UserButtons[size_t(buttonIndex() - 1)]; }

template <typename W> W *place(W *w, QWidget *parent, const char *name, int l, int t, int wd, int h) {
  w->setParent(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(twipsRectToPx(l, t, wd, h));
  return w;
}
} // namespace

frmSetButtons::frmSetButtons(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_main(mainWindow) {
  SetHelpContext(this, kHelpContext);
  setObjectName(QStringLiteral("frmSetButtons"));
  setFixedSize(twipsToPx(kWidthTwips), twipsToPx(kHeightTwips));
  setWindowTitle(SetButtonsCaption(1));

  auto label = [&](const char *name, const QString &text, int l, int t, int w, int h,
                   Qt::Alignment align) {
    auto *lb = place(new QLabel(text), this, name, l, t, w, h);
    lb->setAlignment(align | Qt::AlignVCenter);
    return lb;
  };
  label("lblText", QStringLiteral("Button Text"), 120, 240, 1020, 375, Qt::AlignLeft);
  label("lblCommand", QStringLiteral("Command"), 120, 840, 1020, 375, Qt::AlignLeft);
  label("lblRepeat", QStringLiteral("Repeat time (S)"), 2760, 240, 1620, 375, Qt::AlignRight);
  label("lblInsert", QStringLiteral("^N Inserts:"), 2760, 840, 1620, 360, Qt::AlignRight);

  m_caption = place(new QLineEdit, this, "bTxt1", 1200, 240, 1455, 375);
  m_command = place(new QLineEdit, this, "bCmd1", 1200, 840, 1455, 375);
  m_repeat = place(new QLineEdit, this, "repeatRate", 4440, 240, 1095, 375);
  m_insert = place(new QLineEdit, this, "InsertNo", 4440, 840, 915, 360);
  m_insert->setToolTip(QStringLiteral("^N in a command will be replaced by this value"));

  auto *updown = place(new QWidget, this, "UpDown1", 5280, 840, 270, 360);
  m_up = new QToolButton(updown);
  m_up->setObjectName(QStringLiteral("UpDown1Up"));
  m_up->setArrowType(Qt::UpArrow);
  m_up->setGeometry(0, 0, updown->width(), updown->height() / 2);
  m_down = new QToolButton(updown);
  m_down->setObjectName(QStringLiteral("UpDown1Down"));
  m_down->setArrowType(Qt::DownArrow);
  m_down->setGeometry(0, updown->height() / 2, updown->width(),
                      updown->height() - updown->height() / 2);
  for (QToolButton *b : {m_up, m_down}) {
    b->setFocusPolicy(Qt::NoFocus); // the caret stays in the insert box
    b->setAutoRepeat(true);
  }

  m_help = place(new QPushButton(QStringLiteral("&Help")), this, "Command2", 1680, 1680, 975, 375);
  m_done = place(new QPushButton(QStringLiteral("&Done")), this, "Command1", 3120, 1680, 975, 375);

  connect(m_caption, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (m_filling) return;
    if (stale()) return refreshIfStale();
    shownButton().ButtonCaption[size_t(buttonSet())] = t;
    if (setupUserButtons) setupUserButtons();
  });
  connect(m_command, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (m_filling) return;
    if (stale()) return refreshIfStale();
    shownButton().ButtonCommand[size_t(buttonSet())] = t;
  });
  connect(m_insert, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (m_filling) return;
    if (stale()) return refreshIfStale();
    shownButton().InsertValue[size_t(buttonSet())] = t;
  });
  connect(m_insert, &QLineEdit::returnPressed, this, [] { appState().InsertEnterPending = true; });
  connect(m_repeat, &QLineEdit::returnPressed, this, [this] {
    if (stale()) return refreshIfStale();
    if (auto v = AcceptRepeatTime(m_repeat->text())) shownButton().RepeatTime[size_t(buttonSet())] = *v;
  });
  m_repeat->installEventFilter(this);
  connect(m_up, &QToolButton::clicked, this, [this] { stepInsert(+1); });
  connect(m_down, &QToolButton::clicked, this, [this] { stepInsert(-1); });
  connect(m_done, &QPushButton::clicked, this, &QWidget::close);
  connect(m_help, &QPushButton::clicked, this, [this] {
    if (openHelp) openHelp(kHelpContext);
  });
}

void frmSetButtons::showFor() {
  if (!isVisible() && m_main) {
    const QRect f = m_main->frameGeometry();
    const QRect mainTwips(pxToTwips(f.left()), pxToTwips(f.top()), pxToTwips(f.width()),
                          pxToTwips(f.height()));
    QScreen *screen = m_main->screen() ? m_main->screen() : QGuiApplication::primaryScreen();
    const int bottom = screen ? pxToTwips(screen->geometry().bottom() + 1) : 1 << 20;
    const QPoint at = SetButtonsPlacement(mainTwips, QSize(kWidthTwips, kHeightTwips), bottom);
    move(twipsToPx(at.x()), twipsToPx(at.y()));
  }
  show();
  raise();
  fillMeUp();
}

void frmSetButtons::fillMeUp() {
  m_shownIndex = buttonIndex();
  m_shownSet = buttonSet();
  const UserButtonDef &b = shownButton();
  const size_t s = size_t(m_shownSet);
  setWindowTitle(SetButtonsCaption(m_shownIndex));
  // The change handlers would write the same values back; the guard only spares the caption
  // refresh of the main window for every box.
  m_filling = true;
  m_caption->setText(b.ButtonCaption[s]);
  m_command->setText(b.ButtonCommand[s]);
  m_repeat->setText(NumberText(double(b.RepeatTime[s])));
  m_insert->setText(b.InsertValue[s]);
  m_filling = false;
  if (setupUserButtons) setupUserButtons();
}

bool frmSetButtons::stale() const {
  return m_shownIndex != buttonIndex() || m_shownSet != buttonSet();
}

void frmSetButtons::refreshIfStale() {
  if (stale()) fillMeUp();
}

void frmSetButtons::stepInsert(int direction) {
  if (stale()) return refreshIfStale();
  const auto r = StepInsertValue(m_insert->text(), m_insert->cursorPosition(), direction);
  if (!r) return;
  m_insert->setText(r->text); // the change handler stores it
  m_insert->setCursorPosition(r->caret);
}

void frmSetButtons::repeatLeft() {
  if (!isVisible()) return;
  if (stale()) return refreshIfStale();
  if (auto v = AcceptRepeatTime(m_repeat->text())) {
    shownButton().RepeatTime[size_t(buttonSet())] = *v;
    return;
  }
  MsgBox(QStringLiteral("Repeat time must be in the range 0-60 Seconds"), MsgButtons::Ok,
         MsgIcon::Exclamation);
  if (isVisible()) m_repeat->setFocus(Qt::OtherFocusReason);
}

bool frmSetButtons::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_repeat && event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // Leaving the box for another control of the dialog; not a switch to another window, a
    // menu or the range message itself.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) {
      QPointer<frmSetButtons> self(this);
      // After the focus change has finished: a modal box inside a focus event is unsafe.
      QTimer::singleShot(0, this, [self] {
        if (self) self->repeatLeft();
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace zerl
