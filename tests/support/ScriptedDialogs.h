#pragma once
// A dialog seam for tests: records every box and answers from a plan.
#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <deque>

namespace zerl::test {

struct DialogCall {
  enum Kind { Message, Input, Open, Save } kind;
  QString text;  // message text, input prompt, or file dialog title
  QString title;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
  FileDialogRequest request;
  bool cautious = false; // asked with Cancel as the default button
  QString defaultText;   // the answer an input box offers
};

class ScriptedDialogs : public IDialogs {
public:
  ScriptedDialogs() { setDialogs(this); }
  ~ScriptedDialogs() override { setDialogs(nullptr); }

  // Planned answers, taken in order; when a plan runs dry, message boxes answer with their
  // first button (OK, Yes, Retry, Abort), input boxes cancel and file dialogs cancel.
  std::deque<MsgResult> messageAnswers;
  std::deque<std::optional<QString>> inputAnswers;
  std::deque<FileDialogResult> fileAnswers;

  QList<DialogCall> calls;

  QStringList messages() const;
  int count(DialogCall::Kind kind) const;

  MsgResult messageBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                       const QString &title) override;
  MsgResult cautiousBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                        const QString &title) override;
  std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                  const QString &defaultText) override;
  FileDialogResult openFile(const FileDialogRequest &request) override;
  FileDialogResult saveFile(const FileDialogRequest &request) override;

  static FileDialogResult accept(const QString &path, int filterIndex = 1) {
    return FileDialogResult{true, path, filterIndex};
  }
};

} // namespace zerl::test
