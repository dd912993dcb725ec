#include "platform/WholeFiles.h"
#include "platform/InputFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace zerl {

namespace {

struct MemoryFiles {
  bool on = false;
  QHash<QString, QByteArray> files;
};

MemoryFiles &memory() {
  static MemoryFiles m;
  return m;
}

} // namespace

std::optional<QByteArray> ReadWholeFile(const QString &path) {
  MemoryFiles &m = memory();
  if (m.on) {
    const auto it = m.files.constFind(path);
    if (it == m.files.constEnd()) return std::nullopt;
    return *it;
  }
  return ReadInputFile(path);
}

bool ReplaceWholeFile(const QString &path, const QByteArray &bytes) {
  MemoryFiles &m = memory();
  if (m.on) {
    m.files.insert(path, bytes);
    return true;
  }
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size()) return false;
  return out.commit();
}

bool WholeFileExists(const QString &path) {
  const MemoryFiles &m = memory();
  return m.on ? m.files.contains(path) : QFileInfo::exists(path);
}

void RemoveWholeFile(const QString &path) {
  MemoryFiles &m = memory();
  if (m.on) m.files.remove(path);
  else QFile::remove(path);
}

bool WholeFilesInMemory() { return memory().on; }

void UseMemoryFiles(bool on) {
  MemoryFiles &m = memory();
  m.on = on;
  m.files.clear();
}

} // namespace zerl
