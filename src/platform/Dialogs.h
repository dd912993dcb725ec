#pragma once
// Everything modal that asks the user goes through this seam: the program installs the Qt
// implementation, tests install a scripted one that records each text and gives planned answers.
#include <QString>
#include <QStringList>
#include <optional>

namespace zerl {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// The application title a message box shows when its caller names none.
inline const char *kAppTitle = "Zerl Utility";

struct FileDialogRequest {
  QString title;
  QString initialDir;
  QString fileName;    // proposed name (save) or preselected name (open)
  QString filter;      // "Data files (*.tav)|*.tav|All files (*.*)|*.*"
  int filterIndex = 1; // 1-based, as the caller stores it
  QString defaultExt;  // without the dot, added to a typed name that has none
  bool overwritePrompt = true;
};

struct FileDialogResult {
  bool accepted = false;
  QString path;
  int filterIndex = 1;
};

class IDialogs {
public:
  virtual ~IDialogs() = default;
  virtual MsgResult messageBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                               const QString &title) = 0;
  // A confirmation whose default button is Cancel (No when there is no Cancel), so that Enter
  // does not confirm, brought to the foreground. Implementations without these notions answer as messageBox does.
  virtual MsgResult cautiousBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                                const QString &title) {
    return messageBox(text, buttons, icon, title);
  }
  // An empty optional means Cancel.
  virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                          const QString &defaultText) = 0;
  virtual FileDialogResult openFile(const FileDialogRequest &request) = 0;
  virtual FileDialogResult saveFile(const FileDialogRequest &request) = 0;
};

// The dialogs in force (the Qt ones unless a test installed others).
IDialogs &dialogs();
// Installs another implementation (not owned); nullptr restores the Qt one.
void setDialogs(IDialogs *impl);

// Shorthands. An empty title shows the application title.
MsgResult MsgBox(const QString &text, MsgButtons buttons = MsgButtons::Ok,
                 MsgIcon icon = MsgIcon::None, const QString &title = QString());
MsgResult CautiousMsgBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                         const QString &title = QString());
std::optional<QString> InputBox(const QString &prompt, const QString &title = QString(),
                                const QString &defaultText = QString());

// Turns a "Name|*.a;*.b|Other|*.*" filter into Qt's "Name (*.a *.b);;Other (*.*)" form.
QStringList qtFilterList(const QString &filter);

} // namespace zerl
