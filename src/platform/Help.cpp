#include "platform/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/ShellRoutines.h"

namespace zerl {

namespace {
const char *kContextProperty = "zerlHelpContext";
}

QStringList HelpFileCandidates(int context) {
  const QString dir = QCoreApplication::applicationDirPath();
  return {dir + QStringLiteral("/help/%1.html").arg(context), dir + QStringLiteral("/help/index.html"),
          dir + QStringLiteral("/zerl.chm")};
}

void ShowHelp(int context) {
  const QStringList candidates = HelpFileCandidates(context);
  for (const QString &file : candidates) {
    if (!QFileInfo(file).isFile()) continue;
    const QUrl url = QUrl::fromLocalFile(file);
    const bool opened = shellHooks().openUrl ? shellHooks().openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
      MsgBox(QStringLiteral("The help file ") + QDir::toNativeSeparators(file) + QStringLiteral(" could not be opened."),
             MsgButtons::Ok, MsgIcon::Exclamation);
    return;
  }
  QStringList places;
  for (const QString &file : candidates) places << QDir::toNativeSeparators(file);
  MsgBox(QStringLiteral("Help is not installed.\r\n\r\nIt is looked for in:\r\n") + places.join(QStringLiteral("\r\n")),
         MsgButtons::Ok, MsgIcon::Information);
}

void SetHelpContext(QWidget *window, int context) {
  if (!window) return;
  const bool hadOne = window->property(kContextProperty).isValid();
  window->setProperty(kContextProperty, context);
  if (hadOne) return;
  auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
  f1->setContext(Qt::WindowShortcut);
  QObject::connect(f1, &QShortcut::activated, window, [window] { ShowHelp(HelpContextOf(window)); });
}

int HelpContextOf(const QWidget *window) {
  return window ? window->property(kContextProperty).toInt() : 0;
}

} // namespace zerl
