#pragma once
// Points the settings store at a fresh temporary folder for the life of the object.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zerl::test {

class TempConfig {
public:
  TempConfig() : m_old(qgetenv("ZERL_CONFIG_DIR")), m_hadOld(qEnvironmentVariableIsSet("ZERL_CONFIG_DIR")) {
    qputenv("ZERL_CONFIG_DIR", m_dir.path().toLocal8Bit());
  }
  ~TempConfig() {
    if (m_hadOld) qputenv("ZERL_CONFIG_DIR", m_old);
    else qunsetenv("ZERL_CONFIG_DIR");
  }
  QString path() const { return m_dir.path(); }

private:
  QTemporaryDir m_dir;
  QByteArray m_old;
  bool m_hadOld;
};

} // namespace zerl::test
