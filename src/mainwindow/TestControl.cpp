#include "mainwindow/TestControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <deque>
#include <unistd.h>

#include "mainwindow/Form1.h"
#include "platform/Dialogs.h"
#include "platform/QuitRequest.h"

namespace zerl {

namespace {

void say(const QString &line) {
  QString one = line;
  one.replace(QLatin1Char('\r'), QLatin1Char(' '));
  one.replace(QLatin1Char('\n'), QLatin1Char(' '));
  std::fputs(one.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class ControlDialogs final : public IDialogs {
public:
  std::deque<QString> files;
  MsgResult messageBox(const QString &text, MsgButtons buttons, MsgIcon, const QString &) override {
    say(QStringLiteral("BOX ") + text);
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    default: return MsgResult::Cancel;
    }
  }
  std::optional<QString> inputBox(const QString &prompt, const QString &, const QString &) override {
    say(QStringLiteral("BOX ") + prompt);
    return std::nullopt;
  }
  FileDialogResult answer() {
    FileDialogResult r;
    if (files.empty()) return r;
    r.accepted = true;
    r.path = files.front();
    files.pop_front();
    return r;
  }
  FileDialogResult openFile(const FileDialogRequest &) override { return answer(); }
  FileDialogResult saveFile(const FileDialogRequest &) override { return answer(); }
};

class TestControl : public QObject {
public:
  explicit TestControl(Form1 &form) : QObject(&form), m_form(form) {
    setDialogs(&m_dialogs);
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TestControl::readInput);
    onQuitRequested(this, [] { say(QStringLiteral("QUIT")); });
  }
  ~TestControl() override { setDialogs(nullptr); }

private:
  void readInput() {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      m_notifier->setEnabled(false);
      return;
    }
    m_pending.append(buf, n);
    for (qsizetype nl; (nl = m_pending.indexOf('\n')) >= 0;) {
      const QString line = QString::fromLocal8Bit(m_pending.left(nl)).trimmed();
      m_pending.remove(0, nl + 1);
      // Each command runs from the event loop on its own, so that the one that starts a long
      // operation does not hold up the reading of the next.
      if (!line.isEmpty()) QTimer::singleShot(0, this, [this, line] { run(line, QElapsedTimer()); });
    }
  }

  static QObject *find(const QString &name, bool window) {
    if (window) {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
      return nullptr;
    }
    for (QWidget *w : QApplication::allWidgets()) {
      auto *b = qobject_cast<QAbstractButton *>(w);
      if (b && b->objectName() == name && b->isVisible() && b->isEnabled()) return b;
    }
    for (QWidget *w : QApplication::allWidgets())
      for (QAction *a : w->findChildren<QAction *>(name))
        if (a->isEnabled()) return a;
    return nullptr;
  }

  void run(const QString &line, QElapsedTimer since) {
    if (!since.isValid()) since.start();
    const qsizetype sp = line.indexOf(QLatin1Char(' '));
    const QString cmd = sp < 0 ? line : line.left(sp);
    const QString arg = sp < 0 ? QString() : line.mid(sp + 1).trimmed();
    if (cmd == QLatin1String("file")) {
      m_dialogs.files.push_back(arg);
      say(QStringLiteral("DONE ") + line);
      return;
    }
    if (cmd != QLatin1String("click") && cmd != QLatin1String("trigger") &&
        cmd != QLatin1String("close")) {
      say(QStringLiteral("ERROR unknown command ") + line);
      return;
    }
    if (cmd == QLatin1String("close") && arg == QLatin1String("Form1")) {
      say(QStringLiteral("DONE ") + line);
      m_form.close();
      return;
    }
    QObject *target = find(arg, cmd == QLatin1String("close"));
    if (!target) {
      // The window may still be on its way: look again for a while.
      if (since.elapsed() < 10000)
        QTimer::singleShot(50, this, [this, line, since] { run(line, since); });
      else
        say(QStringLiteral("ERROR not found ") + line);
      return;
    }
    say(QStringLiteral("DONE ") + line);
    if (auto *b = qobject_cast<QAbstractButton *>(target)) clickWithMouse(b);
    else if (auto *a = qobject_cast<QAction *>(target)) a->trigger();
    else if (auto *w = qobject_cast<QWidget *>(target)) w->close();
  }

  // As the user's mouse does it: some buttons act on the release itself, not on clicked().
  static void clickWithMouse(QAbstractButton *b) {
    const QPointF local(b->width() / 2.0, b->height() / 2.0);
    const QPointF global = b->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(b, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(b, &release);
  }

  Form1 &m_form;
  ControlDialogs m_dialogs;
  QSocketNotifier *m_notifier = nullptr;
  QByteArray m_pending;
};

} // namespace

void StartTestControl(Form1 &form) {
  if (qgetenv("ZERL_TEST_CONTROL") != "1") return;
  new TestControl(form);
}

} // namespace zerl
