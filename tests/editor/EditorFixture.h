#pragma once
// Shared set-up of the editor tests: a clean model, scripted dialogs, the DL-40 fixture and
// templates written on the fly.
#include "ScriptedDialogs.h"
#include "common/DataTab.h"
#include "common/Utilities.h"
#include "editor/DataLines.h"
#include "editor/EditorState.h"
#include "editor/ParamDefs.h"
#include "editor/Rescale.h"
#include "editor/TemplateModel.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include <ostream>

namespace zerl::test {

inline QString editorFixture(const char *name) {
  return QStringLiteral(ZERL_FIXTURES_DIR "/editor/") + QString::fromLatin1(name);
}

// Puts a data line into the tab it belongs to, as the editor's Open places it.
inline void placeDataLine(const QString &line) {
  const QString head = line.left(4);
  const int n = line.mid(1, 3).toInt();
  for (int t = 1; t < editorState().TabCount; ++t) {
    DataTab &tab = DataTabs()[t];
    if (tab.MenuCode.size() == 1) {
      if (line[0] != tab.MenuCode[0]) continue;
      if (n < 1 || n > kMaxEntries) return;
      tab.Entries[n] = line;
      if (tab.Count < n) tab.Count = qint16(n);
      return;
    }
    if (tab.MenuCode == head) {
      tab.Entries[0] = line;
      return;
    }
  }
}

// Reads the instrument line and the data lines of a data file into the model.
inline void readDataFile(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
  for (const QString &line : lines) {
    if (line.isEmpty()) continue;
    if (line[0] == QLatin1Char('I'))
      editorState().InstrumentLine = line;
    else if (IsLetterOrSymbol(line.left(1)))
      placeDataLine(line);
  }
  RefreshAllScales();
}

// A template file made from lines (CR LF between them).
class TempTemplate {
public:
  explicit TempTemplate(const QStringList &lines) {
    m_path = m_dir.path() + QStringLiteral("/template.ini");
    QFile f(m_path);
    if (f.open(QIODevice::WriteOnly))
      f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
  }
  const QString &path() const { return m_path; }

private:
  QTemporaryDir m_dir;
  QString m_path;
};

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetEditorState();
    resetDataTabs();
  }
  void TearDown() override {
    resetEditorState();
    resetDataTabs();
  }

  // The DL-40 template and data file, with no box left over from loading them.
  void openFixture() {
    ASSERT_TRUE(LoadTemplate(editorFixture("recorder.ini")));
    readDataFile(editorFixture("recorder.tav"));
    dialogs.calls.clear();
  }
  // Loads a template made from lines; the file stays until the test ends.
  bool loadLines(const QStringList &lines) {
    m_templates.push_back(std::make_unique<TempTemplate>(lines));
    return LoadTemplate(m_templates.back()->path());
  }
  DataTab &tab(int index) { return DataTabs()[index]; }
  ParamDef &param(int k) { return editorState().ParamDefs[k]; }
  // Shows a tab's entry and loads its page, as the page view does.
  void showEntry(int tabIndex, int entry) {
    editorState().ShownTab = qint16(tabIndex);
    tab(tabIndex).Current = qint16(entry);
    LoadParamDefs(tab(tabIndex).Section);
  }

  ScriptedDialogs dialogs;

private:
  std::vector<std::unique_ptr<TempTemplate>> m_templates;
};

} // namespace zerl::test
