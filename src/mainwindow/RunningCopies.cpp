#include "mainwindow/RunningCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerl {

namespace {

constexpr qint64 kMaxEntryBytes = 4096;

// The start time of a process (field 22 of /proc/<pid>/stat), so that a recycled process
// number is not taken for the copy that wrote the entry. Empty when the process is gone, or has
// ended and only waits to be reaped (it has no window any more).
QByteArray processStartTime(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.read(kMaxEntryBytes);
  // The command name in field 2 may hold blanks and brackets: fields count after its last ')'.
  const qsizetype close = all.lastIndexOf(')');
  if (close < 0) return {};
  const QList<QByteArray> fields = all.mid(close + 2).split(' ');
  // After the name: field 3 (the state) is index 0, so field 22 is index 19.
  if (fields.size() <= 19) return {};
  const QByteArray state = fields.at(0);
  if (state == "Z" || state == "X" || state == "x") return {};
  return fields.at(19);
}

QString entryPath(const QString &dir, qint64 pid) {
  return dir + QStringLiteral("/%1.copy").arg(pid);
}

// Reads an entry without following links and only when it is ours.
QByteArray readOwnEntry(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
      st.st_size <= kMaxEntryBytes) {
    data.resize(qsizetype(st.st_size));
    const ssize_t n = ::read(fd, data.data(), size_t(data.size()));
    data.resize(n > 0 ? qsizetype(n) : 0);
  }
  ::close(fd);
  return data;
}

} // namespace

QString RunningCopyDisplay() {
  const QString platform = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                               ? QGuiApplication::platformName()
                               : QString();
  QString display;
  if (platform == QLatin1String("xcb")) {
    display = qEnvironmentVariable("DISPLAY");
    // ":0" and ":0.0" are one display.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon) display.truncate(dot);
  } else if (platform.startsWith(QLatin1String("wayland"))) {
    display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
  }
  QString key = platform + QLatin1Char(' ') + display;
  key.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return key;
}

QString RunningCopiesDir() {
  const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Without a runtime folder, a private folder of this user in the temporary folder.
  const QString dir = base.isEmpty()
                          ? QDir::tempPath() + QStringLiteral("/zerl-utility-%1").arg(::getuid())
                          : base + QStringLiteral("/zerl-utility");
  const QByteArray native = QFile::encodeName(dir);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return {};
  // A folder of ours that others may write to is made private again.
  if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) return {};
  return dir;
}

bool PublishRunningCopy(const QString &caption, const WinRect &r) {
  const QString dir = RunningCopiesDir();
  if (dir.isEmpty()) return false;
  const qint64 pid = QCoreApplication::applicationPid();
  QString title = caption;
  title.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  QByteArray body = processStartTime(pid) + '\n' + title.toUtf8() + '\n' +
                    QByteArray::number(r.Left) + ' ' + QByteArray::number(r.Top) + ' ' +
                    QByteArray::number(r.Right) + ' ' + QByteArray::number(r.Bottom) + '\n' +
                    RunningCopyDisplay().toUtf8() + '\n';
  QSaveFile f(entryPath(dir, pid));
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(body);
  return f.commit();
}

void WithdrawRunningCopy() {
  const QString dir = RunningCopiesDir();
  if (!dir.isEmpty()) QFile::remove(entryPath(dir, QCoreApplication::applicationPid()));
}

QList<RunningCopy> OtherRunningCopies() {
  QList<RunningCopy> out;
  const QString dir = RunningCopiesDir();
  if (dir.isEmpty()) return out;
  const qint64 self = QCoreApplication::applicationPid();
  const QByteArray display = RunningCopyDisplay().toUtf8();
  const QStringList names =
      QDir(dir).entryList({QStringLiteral("*.copy")}, QDir::Files | QDir::System, QDir::Name);
  for (const QString &name : names) {
    bool ok = false;
    const qint64 pid = name.chopped(5).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == self) continue;
    const QString path = dir + QLatin1Char('/') + name;
    const QList<QByteArray> lines = readOwnEntry(path).split('\n');
    if (lines.size() < 3) continue;
    const QByteArray started = processStartTime(pid);
    if (started.isEmpty() || started != lines.at(0)) {
      QFile::remove(path); // the copy that wrote it is gone
      continue;
    }
    // A copy on another display (another session of this user) has no window on our screen.
    if (lines.size() > 3 && !lines.at(3).isEmpty() && lines.at(3) != display) continue;
    const QList<QByteArray> nums = lines.at(2).split(' ');
    if (nums.size() != 4) continue;
    RunningCopy c;
    c.pid = pid;
    c.caption = QString::fromUtf8(lines.at(1));
    qint32 v[4];
    bool allOk = true;
    for (int i = 0; i < 4; ++i) {
      v[i] = nums.at(i).toInt(&ok);
      allOk = allOk && ok;
    }
    if (!allOk) continue;
    c.normalRect = WinRect{v[0], v[1], v[2], v[3]};
    out.append(c);
  }
  return out;
}

} // namespace zerl
