#pragma once
// Runs a test under a locale whose decimal symbol is ",": Qt's default locale and the C
// library's LC_NUMERIC (which strtod and printf follow; the application takes it from the
// user's environment). Build machines rarely carry such a locale, so when the system has none
// it is compiled once with localedef into a temporary folder (LOCPATH). active() says whether
// the C library's part could be had.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>

namespace zerl::test {

class CommaDecimalLocale {
public:
  CommaDecimalLocale()
      : m_oldQt(QLocale()), m_oldLocPath(qgetenv("LOCPATH")),
        m_hadLocPath(qEnvironmentVariableIsSet("LOCPATH")) {
    const char *now = std::setlocale(LC_NUMERIC, nullptr);
    m_oldC = now ? now : "C";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (!std::setlocale(LC_NUMERIC, kName) && compiledFolder()) {
      qputenv("LOCPATH", QFile::encodeName(compiledFolder()->path()));
      std::setlocale(LC_NUMERIC, kName);
    }
    m_active = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_NUMERIC, m_oldC.c_str());
    if (m_hadLocPath) qputenv("LOCPATH", m_oldLocPath);
    else qunsetenv("LOCPATH");
    QLocale::setDefault(m_oldQt);
  }
  bool active() const { return m_active; }

private:
  static constexpr const char *kName = "de_DE.UTF-8";

  // The locale compiled from the system's locale sources; null when that cannot be done.
  static QTemporaryDir *compiledFolder() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
      auto d = std::make_unique<QTemporaryDir>();
      QProcess p;
      p.start(QStringLiteral("localedef"),
              {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
               QStringLiteral("UTF-8"), d->filePath(QString::fromLatin1(kName))});
      // localedef may warn and still build the locale: its folder decides.
      const bool ran = p.waitForFinished(60000);
      if (!ran || !QDir(d->filePath(QString::fromLatin1(kName))).exists(QStringLiteral("LC_NUMERIC")))
        d.reset();
      return d;
    }();
    return dir.get();
  }

  QLocale m_oldQt;
  std::string m_oldC;
  QByteArray m_oldLocPath;
  bool m_hadLocPath;
  bool m_active = false;
};

} // namespace zerl::test
