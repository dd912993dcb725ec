#pragma once
// The editor's file operations and window under test: a stand-in for the template program that
// answers with a template of the test's choosing, a settings folder of their own, scratch files.
#include "EditorFixture.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "common/frmProgress.h"
#include "editor/EditorFiles.h"
#include "editor/TemplateLauncher.h"
#include "editor/frmEdit.h"
#include "platform/Pump.h"
#include "platform/cRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

namespace zerl::test {

inline void setTemplateAnswer(const char *name, const QString &value) {
  cRegistry reg;
  reg.setValueEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrick\\Patternist3"),
                 QString::fromLatin1(name), REG_SZ, QString(), value);
}

inline QByteArray crlfLines(const QStringList &lines) {
  return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

class EditorFileTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    resetAppState();
    resetTemplateProgramHooks();
    templatePath = editorFixture("recorder.ini");
    templateProgramHooks().run = [this](const QString &, const QStringList &args) {
      programRuns.append(args);
      if (!programStarts) return false;
      setTemplateAnswer("fName", templatePath);
      setTemplateAnswer("error", templateError);
      return true;
    };
  }
  void TearDown() override {
    resetTemplateProgramHooks();
    resetProgressState();
    EditorTest::TearDown();
  }

  QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = scratch.path() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
  }
  static QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Opens the DL-40 data file as the Open button does for a pending file.
  void openRecorder() {
    appState().PendingDataFile = editorFixture("recorder.tav");
    OpenDataFile();
    dialogs.calls.clear();
  }

  TempConfig config;
  QTemporaryDir scratch;
  QString templatePath;
  QString templateError;
  bool programStarts = true;
  QList<QStringList> programRuns;
};

// The real editor window, offscreen, opened on the DL-40 data file through the pending file as
// the main window hands it over.
class EditorWindowTest : public EditorFileTest {
protected:
  void SetUp() override {
    EditorFileTest::SetUp();
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override {
    if (window) {
      editorState().DataChanged = false;
      window->close();
      window.reset();
    }
    QLocale::setDefault(QLocale::system());
    EditorFileTest::TearDown();
  }
  frmEdit &openWindow(const QString &dataFile = editorFixture("recorder.tav")) {
    appState().PendingDataFile = dataFile;
    appState().ChildFormOpen = true;
    window = std::make_unique<frmEdit>();
    window->show();
    const QString name = QFileInfo(dataFile).fileName();
    pumpUntil([&] { return window->windowTitle().endsWith(name); }, 3000);
    dialogs.calls.clear();
    return *window;
  }
  // Closes the "Checking" window, as the user would, once the walk has reached tab `tabIndex`
  // (and entry `entry` of it, when one is given): at a tab's first pump the walk has switched
  // to the tab but not yet loaded any of its entries.
  void closeCheckingAt(int tabIndex, int entry = -1) {
    auto *timer = new QTimer(window.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tabIndex, entry] {
      const EditorState &st = editorState();
      if (!st.CheckRepairMode || st.ShownTab != tabIndex) return;
      if (entry >= 0 && DataTabs()[tabIndex].Current != entry) return;
      if (progressState().Window) progressState().Window->close();
      timer->deleteLater();
    });
    timer->start();
  }
  // Save through the save dialog into `path`.
  void saveTo(const QString &path) {
    dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
    window->cmdSave_Click();
  }
  // The data lines of a saved file (its instrument line and after, comments left out).
  static QStringList dataLinesOf(const QByteArray &file) {
    QStringList out;
    for (const QString &l : QString::fromLatin1(file).split(QStringLiteral("\r\n")))
      if (!l.isEmpty() && IsLetterOrSymbol(l.left(1))) out << l;
    return out;
  }
  std::unique_ptr<frmEdit> window;
};

} // namespace zerl::test
