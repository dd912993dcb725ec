#include "platform/Dialogs.h"
#include "platform/QuitRequest.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace zerl {

namespace {

// The program breaks the lines of its texts with a CR (or CR LF). A Qt label breaks a line
// only at LF: a lone CR shows as a blank under most widget styles, so the second line of a
// message would run on after the first.
QString shownLines(const QString &text) {
  QString out = text;
  out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

class QtDialogs final : public IDialogs {
public:
  MsgResult messageBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                       const QString &title) override {
    return show(text, buttons, icon, title, false);
  }
  MsgResult cautiousBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                        const QString &title) override {
    return show(text, buttons, icon, title, true);
  }

  MsgResult show(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title,
                 bool cautious) {
    QMessageBox box;
    box.setWindowTitle(title.isEmpty() ? QString::fromLatin1(kAppTitle) : title);
    box.setText(shownLines(text));
    switch (icon) {
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::None: break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case MsgButtons::Ok: set = QMessageBox::Ok; break;
    case MsgButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::YesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case MsgButtons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    case MsgButtons::AbortRetryIgnore:
      set = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
    }
    box.setStandardButtons(set);
    if (cautious) {
      if (set & QMessageBox::Cancel) box.setDefaultButton(QMessageBox::Cancel);
      else if (set & QMessageBox::No) box.setDefaultButton(QMessageBox::No);
      box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    default: break;
    }
    // Escape or the window's close button.
    if (buttons == MsgButtons::Ok) return MsgResult::Ok;
    if (buttons == MsgButtons::YesNo) return MsgResult::No;
    if (buttons == MsgButtons::AbortRetryIgnore) return MsgResult::Abort;
    return MsgResult::Cancel;
  }

  std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                  const QString &defaultText) override {
    bool ok = false;
    const QString text =
        QInputDialog::getText(nullptr, title.isEmpty() ? QString::fromLatin1(kAppTitle) : title,
                              shownLines(prompt), QLineEdit::Normal, defaultText, &ok);
    if (!ok) return std::nullopt;
    return text;
  }

  FileDialogResult run(const FileDialogRequest &r, bool save) {
    QFileDialog dlg(nullptr, r.title, r.initialDir);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = qtFilterList(r.filter);
    if (!filters.isEmpty()) {
      dlg.setNameFilters(filters);
      const int idx = qBound(1, r.filterIndex, int(filters.size())) - 1;
      dlg.selectNameFilter(filters.at(idx));
    }
    if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
    if (!r.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);
    FileDialogResult res;
    const bool accepted = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    // The filter in force when the dialog closed, also when it was cancelled.
    res.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (res.filterIndex < 1) res.filterIndex = r.filterIndex;
    if (!accepted) return res;
    res.accepted = true;
    res.path = dlg.selectedFiles().first();
    return res;
  }
  FileDialogResult openFile(const FileDialogRequest &r) override { return run(r, false); }
  FileDialogResult saveFile(const FileDialogRequest &r) override { return run(r, true); }
};

IDialogs *&current() {
  static IDialogs *impl = nullptr;
  return impl;
}

// Once the program is ending nothing asks the user any more: every question gets the answer
// that does nothing (Cancel, else No, else OK) and every file dialog is cancelled.
class EndingDialogs final : public IDialogs {
public:
  MsgResult messageBox(const QString &, MsgButtons buttons, MsgIcon, const QString &) override {
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    default: return MsgResult::Cancel;
    }
  }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &) override {
    return std::nullopt;
  }
  FileDialogResult openFile(const FileDialogRequest &) override { return {}; }
  FileDialogResult saveFile(const FileDialogRequest &) override { return {}; }
};

} // namespace

IDialogs &dialogs() {
  static QtDialogs qt;
  static EndingDialogs ending;
  if (QuitRequested()) return ending;
  return current() ? *current() : qt;
}

void setDialogs(IDialogs *impl) { current() = impl; }

MsgResult MsgBox(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title) {
  return dialogs().messageBox(text, buttons, icon, title);
}

MsgResult CautiousMsgBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                         const QString &title) {
  return dialogs().cautiousBox(text, buttons, icon, title);
}

std::optional<QString> InputBox(const QString &prompt, const QString &title,
                                const QString &defaultText) {
  return dialogs().inputBox(prompt, title, defaultText);
}

QStringList qtFilterList(const QString &filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts.at(i + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    QString name = parts.at(i);
    // Names often carry their pattern already ("Data (*.tav)").
    if (name.contains(QLatin1Char('('))) out << name.left(name.indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    else out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out;
}

} // namespace zerl
