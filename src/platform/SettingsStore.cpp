#include "platform/SettingsStore.h"

#include "platform/WholeFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLockFile>
#include <QThread>
#include <QStandardPaths>

namespace zerl {

namespace {

struct Section {
  QString name;
  QList<QPair<QString, QString>> keys;
};
using Document = QList<Section>;

Document parseDocument(const QByteArray &all) {
  Document doc;
  // Accept CR LF, LF and CR alone.
  QByteArray norm = all;
  norm.replace("\r\n", "\n");
  norm.replace('\r', '\n');
  Section *cur = nullptr;
  for (const QByteArray &raw : norm.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.startsWith(QLatin1Char('['))) {
      const int close = int(line.indexOf(QLatin1Char(']')));
      doc.append(Section{close > 0 ? line.mid(1, close - 1) : line.mid(1), {}});
      cur = &doc.last();
      continue;
    }
    if (!cur || line.isEmpty()) continue;
    const int eq = int(line.indexOf(QLatin1Char('=')));
    if (eq <= 0) continue;
    cur->keys.append({line.left(eq), line.mid(eq + 1)});
  }
  return doc;
}

// Every lookup reads the file again (another copy may have written it); the text only needs
// parsing again when it changed. A missing file lets go of the last one kept.
Document readDocument(const QString &path) {
  thread_local QString lastPath;
  thread_local QByteArray lastText;
  thread_local Document lastDoc;
  const std::optional<QByteArray> all = ReadWholeFile(path);
  if (!all) {
    lastPath = QString();
    lastText = QByteArray();
    lastDoc = Document();
    return {};
  }
  if (path != lastPath || *all != lastText) {
    lastDoc = parseDocument(*all);
    lastPath = path;
    lastText = *all;
  }
  return lastDoc;
}

QByteArray writeDocument(const Document &doc) {
  QByteArray out;
  for (const Section &s : doc) {
    if (s.keys.isEmpty()) continue;
    out += '[' + s.name.toUtf8() + "]\r\n";
    for (const auto &kv : s.keys) out += kv.first.toUtf8() + '=' + kv.second.toUtf8() + "\r\n";
    out += "\r\n";
  }
  return out;
}

Section *findSection(Document &doc, const QString &name) {
  for (Section &s : doc)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const Section *findSection(const Document &doc, const QString &name) {
  for (const Section &s : doc)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

int findKey(const Section &s, const QString &key) {
  for (int i = 0; i < s.keys.size(); ++i)
    if (s.keys.at(i).first.compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Values and names never carry a line end: it would add lines to the file.
QString oneLine(QString s) {
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

template <typename Fn> bool modify(const QString &app, Fn &&change) {
  const QString path = settingsFilePath(app);
  if (WholeFilesInMemory()) { // one process only: nothing to lock
    Document doc = readDocument(path);
    return !change(doc) || ReplaceWholeFile(path, writeDocument(doc));
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(10000);
  // Asked for again in short, even steps: a waiter that sleeps longer after each miss (as a
  // timed tryLock does) can miss every moment the lock is free while other processes save one
  // setting after another, and its own change would be lost. A holder is taken for gone after
  // the stale time, so that is as long as anyone waits.
  QElapsedTimer waited;
  waited.start();
  while (!lock.tryLock(0)) {
    if (lock.error() == QLockFile::PermissionError || waited.elapsed() > 10000) return false;
    QThread::msleep(2);
  }
  Document doc = readDocument(path);
  if (!change(doc)) return true; // nothing to write
  return ReplaceWholeFile(path, writeDocument(doc));
}

} // namespace

QString settingsDir() {
  QString env = qEnvironmentVariable("ZERL_CONFIG_DIR");
  if (!env.isEmpty()) return env;
  QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/zerl-utility");
}

QString settingsFilePath(const QString &appName) {
  const QString dir = settingsDir();
  QString path;
  path.reserve(dir.size() + appName.size() + 5);
  path += dir;
  path += QLatin1Char('/');
  path += appName;
  path += QLatin1String(".ini");
  return path;
}

std::optional<QString> FindSetting(const QString &app, const QString &section,
                                   const QString &key) {
  const Document doc = readDocument(settingsFilePath(app));
  const Section *s = findSection(doc, section);
  if (!s) return std::nullopt;
  const int k = findKey(*s, key);
  if (k < 0) return std::nullopt;
  return s->keys.at(k).second;
}

QString GetSetting(const QString &app, const QString &section, const QString &key,
                   const QString &defaultValue) {
  return FindSetting(app, section, key).value_or(defaultValue);
}

namespace {

// One change to a document; true when it changed anything.
bool putInto(Document &doc, const QString &section, const QString &key, const QString &value) {
  const QString k = oneLine(key), v = oneLine(value);
  Section *s = findSection(doc, section);
  if (!s) {
    doc.append(Section{oneLine(section), {}});
    s = &doc.last();
  }
  const int i = findKey(*s, k);
  if (i >= 0) {
    if (s->keys[i].second == v) return false;
    s->keys[i].second = v; // the stored spelling of the name stays
  } else {
    s->keys.append({k, v});
  }
  return true;
}

bool removeFrom(Document &doc, const QString &section, const QString &key) {
  Section *s = findSection(doc, section);
  if (!s) return false;
  const int i = findKey(*s, key);
  if (i < 0) return false;
  s->keys.removeAt(i);
  return true;
}

} // namespace

bool SaveSetting(const QString &app, const QString &section, const QString &key,
                 const QString &value) {
  return modify(app, [&](Document &doc) { return putInto(doc, section, key, value); });
}

bool DeleteSetting(const QString &app, const QString &section, const QString &key) {
  return modify(app, [&](Document &doc) { return removeFrom(doc, section, key); });
}

bool SaveSettings(const QString &app, const QList<SettingChange> &changes) {
  return modify(app, [&](Document &doc) {
    bool changed = false;
    for (const SettingChange &c : changes)
      changed |= c.value ? putInto(doc, c.section, c.key, *c.value)
                         : removeFrom(doc, c.section, c.key);
    return changed;
  });
}

QList<QPair<QString, QString>> GetAllSettings(const QString &app, const QString &section) {
  const Document doc = readDocument(settingsFilePath(app));
  const Section *s = findSection(doc, section);
  return s ? s->keys : QList<QPair<QString, QString>>{};
}

} // namespace zerl
