#include "ScriptedDialogs.h"

namespace zerl::test {

QStringList ScriptedDialogs::messages() const {
  QStringList out;
  for (const auto &c : calls)
    if (c.kind == DialogCall::Message) out << c.text;
  return out;
}

int ScriptedDialogs::count(DialogCall::Kind kind) const {
  int n = 0;
  for (const auto &c : calls) n += c.kind == kind;
  return n;
}

MsgResult ScriptedDialogs::messageBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                                      const QString &title) {
  calls.append({DialogCall::Message, text, title, buttons, icon, {}});
  if (!messageAnswers.empty()) {
    const MsgResult r = messageAnswers.front();
    messageAnswers.pop_front();
    return r;
  }
  switch (buttons) {
  case MsgButtons::Ok:
  case MsgButtons::OkCancel: return MsgResult::Ok;
  case MsgButtons::YesNo:
  case MsgButtons::YesNoCancel: return MsgResult::Yes;
  case MsgButtons::RetryCancel: return MsgResult::Retry;
  case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
  }
  return MsgResult::Ok;
}

MsgResult ScriptedDialogs::cautiousBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                                      const QString &title) {
  const MsgResult r = messageBox(text, buttons, icon, title);
  calls.last().cautious = true;
  return r;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString &prompt, const QString &title,
                                                 const QString &defaultText) {
  calls.append({DialogCall::Input, prompt, title, MsgButtons::OkCancel, MsgIcon::None, {}});
  calls.last().defaultText = defaultText;
  if (!inputAnswers.empty()) {
    auto r = inputAnswers.front();
    inputAnswers.pop_front();
    return r;
  }
  return std::nullopt;
}

FileDialogResult ScriptedDialogs::openFile(const FileDialogRequest &request) {
  calls.append({DialogCall::Open, request.title, request.title, MsgButtons::OkCancel,
                MsgIcon::None, request});
  if (!fileAnswers.empty()) {
    auto r = fileAnswers.front();
    fileAnswers.pop_front();
    return r;
  }
  return {};
}

FileDialogResult ScriptedDialogs::saveFile(const FileDialogRequest &request) {
  calls.append({DialogCall::Save, request.title, request.title, MsgButtons::OkCancel,
                MsgIcon::None, request});
  if (!fileAnswers.empty()) {
    auto r = fileAnswers.front();
    fileAnswers.pop_front();
    return r;
  }
  return {};
}

} // namespace zerl::test
