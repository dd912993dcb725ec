#include "FuzzSupport.h"

#include "platform/SerialPorts.h"
#include "platform/SettingsStore.h"
#include "platform/WholeFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace zerl::fuzz {

MsgResult SilentDialogs::messageBox(const QString &text, MsgButtons buttons, MsgIcon,
                                    const QString &) {
  ++messages;
  lastText = text;
  switch (buttons) {
  case MsgButtons::Ok: return MsgResult::Ok;
  case MsgButtons::OkCancel: return declining ? MsgResult::Cancel : MsgResult::Ok;
  case MsgButtons::YesNo: return declining ? MsgResult::No : MsgResult::Yes;
  case MsgButtons::YesNoCancel: return declining ? MsgResult::Cancel : MsgResult::Yes;
  case MsgButtons::RetryCancel: return declining ? MsgResult::Cancel : MsgResult::Retry;
  case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
  }
  return MsgResult::Ok;
}

std::optional<QString> SilentDialogs::inputBox(const QString &, const QString &,
                                               const QString &) {
  ++messages;
  return std::nullopt;
}

FileDialogResult SilentDialogs::openFile(const FileDialogRequest &) { return {}; }

FileDialogResult SilentDialogs::saveFile(const FileDialogRequest &request) {
  if (savePath.isEmpty()) return {};
  return FileDialogResult{true, savePath, request.filterIndex};
}

namespace {

struct Process {
  QApplication *app = nullptr; // never destroyed: other statics may still use it at exit
  SilentDialogs dialogs;
  QString dir;
};

Process &process() {
  static Process p;
  return p;
}

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "qFatal: %s\n", qPrintable(msg));
    std::abort();
  }
}

} // namespace

void keepMachinePortsUnnumbered() {
  for (const FoundSerialPort &port : ScanSerialPorts())
    if (!port.pseudoTerminal) KeepPortUnnumbered(port.mapName(), true);
  if (!NumberNewSerialPorts().isEmpty()) std::abort();
}

void init() {
  Process &p = process();
  if (p.app) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietHandler);
  // The machine's own zone, named: with TZ unset the C library looks at /etc/localtime again on
  // every local-time conversion (every time stamp a script or a log run writes).
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 1);
  tzset();
  // Files other code writes itself (the raw comms log) go to a tmpfs where there is one.
  QByteArray tmpl = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm/zerl-fuzz-XXXXXX"
                                                                : "/tmp/zerl-fuzz-XXXXXX";
  const char *made = ::mkdtemp(tmpl.data());
  if (!made) std::abort();
  p.dir = QString::fromLocal8Bit(made);
  QDir(p.dir).mkpath(QStringLiteral("config"));
  qputenv("ZERL_CONFIG_DIR", (p.dir + QStringLiteral("/config")).toLocal8Bit());
  static int argc = 1;
  static char name[] = "zerl-fuzz";
  static char *argv[] = {name, nullptr};
  p.app = new QApplication(argc, argv);
  setDialogs(&p.dialogs);
  UseMemoryFiles(true);
  // No serial port of this machine gets a COM number here: a port opened on a number it was
  // given could send what the fuzzer makes up to a real device.
  keepMachinePortsUnnumbered();
  // The scratch folder goes with the process.
  std::atexit([] {
    const QString d = process().dir;
    if (!d.isEmpty()) QDir(d).removeRecursively();
  });
}

SilentDialogs &silentDialogs() { return process().dialogs; }

const QString &scratchDir() { return process().dir; }

QString writeScratch(const char *name, const uint8_t *data, size_t size) {
  return writeScratch(name, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
}

QString writeScratch(const char *name, const QByteArray &bytes) {
  const QString path = scratchDir() + QLatin1Char('/') + QString::fromLatin1(name);
  if (!ReplaceWholeFile(path, bytes)) std::abort();
  return path;
}

void forgetSettings() {
  RemoveWholeFile(settingsFilePath(QStringLiteral("Zerl")));
  (void)FindSetting(QStringLiteral("Zerl"), QString(), QString());
}

QByteArray memoryFile(const QString &path) { return ReadWholeFile(path).value_or(QByteArray()); }

QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace zerl::fuzz
