#pragma once
// The editor's file operations and window under test: a stand-in for the template program that
// answers with a template of the test's choosing, a settings folder of their own, scratch files.
#include "EditorFixture.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "common/frmProgress.h"
#include "editor/EditorFiles.h"
#include "editor/TemplateLauncher.h"
#include "platform/cRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

} // namespace zerl::test
