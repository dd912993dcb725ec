#pragma once
// Pseudo-terminals standing in for USB serial adapters. Each one is reached through a link in
// the by-id folder of the test's stand-in /dev (TempConfig::devDir()), as the system makes one
// for a plugged adapter; unplugging removes the link and hangs up the pseudo-terminal, so a
// port the program holds open goes away as a pulled adapter does.
#include "TempConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <functional>
#include <map>
#include <memory>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zerl::test {

class SerialAdapters {
public:
  struct Adapter {
    int master = -1;
    int slave = -1; // held, so the far end never reads a hang-up while the program has none
    QString node;   // "/dev/pts/N"
    QByteArray received;
    std::function<void(Adapter &, const QByteArray &)> onBytes;
    std::unique_ptr<QSocketNotifier> notifier;
    void write(const QByteArray &bytes) {
      if (::write(master, bytes.constData(), size_t(bytes.size())) < 0) {
      }
    }
    ~Adapter() {
      notifier.reset();
      if (master >= 0) ::close(master);
      if (slave >= 0) ::close(slave);
    }
  };

  explicit SerialAdapters(const TempConfig &config)
      : m_byId(config.devDir() + QStringLiteral("/serial/by-id")) {
    QDir().mkpath(m_byId);
  }
  ~SerialAdapters() {
    while (!m_adapters.empty())
      unplug(m_adapters.begin()->first);
  }

  QString byIdDir() const { return m_byId; }
  QString link(const QString &name) const { return m_byId + QLatin1Char('/') + name; }

  // Plugs an adapter in under the stable name `name`; returns its link.
  QString plug(const QString &name) {
    unplug(name);
    auto a = std::make_unique<Adapter>();
    char node[256] = {};
    if (::openpty(&a->master, &a->slave, node, nullptr, nullptr) != 0) return {};
    termios t{};
    ::tcgetattr(a->slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(a->slave, TCSANOW, &t);
    a->node = QString::fromLocal8Bit(node);
    waitUntilUnlocked(a->node);
    ::fcntl(a->master, F_SETFL, ::fcntl(a->master, F_GETFL) | O_NONBLOCK);
    Adapter *raw = a.get();
    a->notifier = std::make_unique<QSocketNotifier>(a->master, QSocketNotifier::Read);
    QObject::connect(a->notifier.get(), &QSocketNotifier::activated, a->notifier.get(), [raw] {
      char buf[1024];
      for (;;) {
        const ssize_t n = ::read(raw->master, buf, sizeof buf);
        if (n <= 0) break;
        const QByteArray chunk(buf, int(n));
        raw->received += chunk;
        if (raw->onBytes) raw->onBytes(*raw, chunk);
      }
    });
    if (!QFile::link(a->node, link(name))) return {};
    m_adapters[name] = std::move(a);
    return link(name);
  }

  // The far end of a plugged adapter, to answer or to watch.
  Adapter *adapter(const QString &name) {
    auto it = m_adapters.find(name);
    return it == m_adapters.end() ? nullptr : it->second.get();
  }

  void unplug(const QString &name) {
    QFile::remove(link(name));
    m_adapters.erase(name);
  }

private:
  // Pseudo-terminal numbers are shared by every process on the machine, and tests run side by
  // side. A serial port is closed before its lock file (LCK..pts_N) is removed, so for a moment
  // after another process let go of a terminal of this number, its lock is still there, held by
  // a living process, and the fresh terminal would look taken to the program. Once we hold the
  // number no one else can open it, so such a lock only ever goes: wait for that.
  static void waitUntilUnlocked(const QString &node) {
    if (!node.startsWith(QLatin1String("/dev/"))) return;
    QString name = node.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.prepend(QLatin1String("LCK.."));
    const QStringList dirs = {QStringLiteral("/var/lock"),       QStringLiteral("/etc/locks"),
                              QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
                              QDir::tempPath(),                   QStringLiteral("/run/lock")};
    auto heldByLiving = [&] {
      for (const QString &dir : dirs) {
        QFile f(dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) continue;
        bool ok = false;
        const qint64 pid = QString::fromLatin1(f.readLine()).trimmed().toLongLong(&ok);
        if (ok && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM)) return true;
      }
      return false;
    };
    QElapsedTimer t;
    t.start();
    while (heldByLiving() && t.elapsed() < 10000) QThread::msleep(2);
  }

  QString m_byId;
  std::map<QString, std::unique_ptr<Adapter>> m_adapters;
};

} // namespace zerl::test
