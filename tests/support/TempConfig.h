#pragma once
// Points the settings store at a fresh temporary folder for the life of the object.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace zerl::test {

// It also gives the test a folder of its own standing in for /dev (ZERL_DEV_DIR), empty at
// first, so that no serial port of the machine is ever seen or numbered by a test.
class TempConfig {
public:
  TempConfig()
      : m_old(qgetenv("ZERL_CONFIG_DIR")), m_hadOld(qEnvironmentVariableIsSet("ZERL_CONFIG_DIR")),
        m_oldDev(qgetenv("ZERL_DEV_DIR")), m_hadOldDev(qEnvironmentVariableIsSet("ZERL_DEV_DIR")) {
    qputenv("ZERL_CONFIG_DIR", m_dir.path().toLocal8Bit());
    QDir(m_dir.path()).mkpath(QStringLiteral("dev"));
    qputenv("ZERL_DEV_DIR", devDir().toLocal8Bit());
  }
  ~TempConfig() {
    if (m_hadOld) qputenv("ZERL_CONFIG_DIR", m_old);
    else qunsetenv("ZERL_CONFIG_DIR");
    if (m_hadOldDev) qputenv("ZERL_DEV_DIR", m_oldDev);
    else qunsetenv("ZERL_DEV_DIR");
  }
  QString path() const { return m_dir.path(); }
  QString devDir() const { return m_dir.path() + QStringLiteral("/dev"); }

private:
  QTemporaryDir m_dir;
  QByteArray m_old;
  bool m_hadOld;
  QByteArray m_oldDev;
  bool m_hadOldDev;
};

} // namespace zerl::test
