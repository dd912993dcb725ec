#pragma once
// What every fuzz target shares: a Qt application without a screen, a settings folder of its
// own, silent dialogs, and the files of the settings store and the INI reader in memory (no
// disk read or write per run).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Dialogs.h"

namespace zerl::fuzz {

// Answers every box with its first button (OK, Yes, Retry, Abort) unless told otherwise,
// cancels input boxes and file dialogs, and counts what it was shown.
class SilentDialogs : public IDialogs {
public:
  int messages = 0;
  QString lastText;
  // When set, boxes with a Cancel or No button get that answer instead.
  bool declining = false;
  // When not empty, a save dialog answers with this path.
  QString savePath;

  MsgResult messageBox(const QString &text, MsgButtons buttons, MsgIcon icon,
                       const QString &title) override;
  std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                  const QString &defaultText) override;
  FileDialogResult openFile(const FileDialogRequest &request) override;
  FileDialogResult saveFile(const FileDialogRequest &request) override;
  void clear() {
    messages = 0;
    lastText.clear();
  }
};

// Once per process: offscreen application, settings folder under a fresh temporary folder,
// silent dialogs installed, whole files in memory, Qt's warnings kept off the fuzzer's output.
void init();
SilentDialogs &silentDialogs();
// Marks every serial port of the machine as one that gets no COM number (init does it; a target
// that drops the stored settings does it again before it opens a port).
void keepMachinePortsUnnumbered();
// The temporary folder of this process.
const QString &scratchDir();
// Puts bytes into a file of the scratch folder, in memory, and returns its path: the INI reader
// and the settings store find it there.
QString writeScratch(const char *name, const uint8_t *data, size_t size);
QString writeScratch(const char *name, const QByteArray &bytes);
// Removes the stored settings of "Zerl" and lets the store drop the file it last parsed, so
// that a run frees what it allocated (more allocations than frees make libFuzzer look for a
// leak after the run, which costs far more than the run).
void forgetSettings();
// A file held in memory (empty when there is none).
QByteArray memoryFile(const QString &path);
// A file on disk (fixtures, logs the code under fuzz writes itself).
QByteArray readFile(const QString &path);

} // namespace zerl::fuzz

// An invariant of the code under fuzz: a violation aborts, which libFuzzer reports as a crash
// with the input that caused it.
#define FUZZ_CHECK(cond)                                                                      \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)
