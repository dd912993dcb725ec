#pragma once
// The program's help: every window has a help context number, F1 in the window and its Help
// button open the help at that context.
#include <QString>
#include <QStringList>

class QWidget;

namespace zerl {

// Where the help for a context is looked for, in this order, beside the program:
// help/<context>.html, help/index.html, zerl.chm.
QStringList HelpFileCandidates(int context);

// Opens the first help file found for the context. Without one, a box says that help is not
// installed and where it is looked for; a file the desktop cannot open is named in a box too.
void ShowHelp(int context);

// Gives the window its help context: F1 anywhere in it opens the help there.
void SetHelpContext(QWidget *window, int context);
// The window's help context, 0 when it has none.
int HelpContextOf(const QWidget *window);

} // namespace zerl
