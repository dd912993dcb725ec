#include "platform/InputFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerl {

namespace {

// Opens without waiting for a writer (a FIFO) or a carrier (a device), then looks at what was
// opened; the descriptor is closed on failure. -1 when the path cannot be opened.
int openChecked(const QString &path, InputFileCheck *check) {
  const QByteArray native = QFile::encodeName(path);
  int fd = -1;
  do {
    fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *check = InputFileCheck::CannotOpen;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *check = InputFileCheck::NotRegular;
    return -1;
  }
  if (st.st_size > kMaxInputFileBytes) {
    ::close(fd);
    *check = InputFileCheck::TooLarge;
    return -1;
  }
  *check = InputFileCheck::Ok;
  return fd;
}

} // namespace

InputFileCheck CheckInputFile(const QString &path) {
  InputFileCheck check = InputFileCheck::CannotOpen;
  const int fd = openChecked(path, &check);
  if (fd >= 0) ::close(fd);
  return check;
}

QString InputFileProblem(const QString &path, InputFileCheck check) {
  const QString name = QDir::toNativeSeparators(path);
  switch (check) {
  case InputFileCheck::NotRegular:
    return QStringLiteral("Cannot read ") + name + QStringLiteral(": it is not a regular file.");
  case InputFileCheck::TooLarge:
    return QStringLiteral("Cannot read ") + name + QStringLiteral(": it is larger than %1 MB, the largest file this program reads.")
                                                       .arg(kMaxInputFileBytes / (1024 * 1024));
  default:
    return {};
  }
}

InputFileCheck OpenInputFile(QFile &file, const QString &path) {
  InputFileCheck check = InputFileCheck::CannotOpen;
  const int fd = openChecked(path, &check);
  if (fd < 0) return check;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return InputFileCheck::CannotOpen;
  }
  return InputFileCheck::Ok;
}

std::optional<QByteArray> ReadInputFile(const QString &path, InputFileCheck *check) {
  InputFileCheck c = InputFileCheck::CannotOpen;
  const int fd = openChecked(path, &c);
  if (check) *check = c;
  if (fd < 0) return std::nullopt;
  QFile f;
  if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (check) *check = InputFileCheck::CannotOpen;
    return std::nullopt;
  }
  // The file may grow while it is read: no more than the limit is taken.
  QByteArray bytes = f.read(kMaxInputFileBytes + 1);
  if (f.error() != QFileDevice::NoError) {
    if (check) *check = InputFileCheck::CannotOpen;
    return std::nullopt;
  }
  if (bytes.size() > kMaxInputFileBytes) {
    if (check) *check = InputFileCheck::TooLarge;
    return std::nullopt;
  }
  return bytes;
}

OutputFileOpen OpenOutputFile(QFile &file, const QString &path, bool append, bool unbuffered,
                              QString *reason) {
  const auto notRegular = [&] {
    if (reason) *reason = OutputFileNotRegular(path);
    return OutputFileOpen::NotRegular;
  };
  // The system's reason for the call that failed, in the words a QFile open uses for it.
  const auto failed = [&](int error) {
    if (reason) *reason = qt_error_string(error);
    return OutputFileOpen::Failed;
  };
  const QByteArray native = QFile::encodeName(path);
  int fd = -1;
  do {
    // Without waiting: a FIFO without a reader fails at once instead.
    fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                        (append ? O_APPEND : 0),
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENXIO ? notRegular() : failed(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notRegular();
  }
  if (!append && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(error);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  QIODevice::OpenMode mode = QIODevice::WriteOnly;
  if (append) mode |= QIODevice::Append;
  if (unbuffered) mode |= QIODevice::Unbuffered;
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (reason) *reason = file.errorString();
    return OutputFileOpen::Failed;
  }
  return OutputFileOpen::Ok;
}

QString OutputFileNotRegular(const QString &path) {
  return QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) +
         QStringLiteral(": it is not a regular file.");
}

} // namespace zerl
