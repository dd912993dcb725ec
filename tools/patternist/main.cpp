// Patternist3: names the template for an instrument. The caller passes the instrument's
// identity (config=...), a language (language=...), vswitch=TVK_CFG for configuration mode and
// /v for a run with a window; without arguments the window opens at once. The answers "fName"
// (the template chosen, empty for none) and "error" (why none was) are left in the registry
// stand-in's key "Software\Tavrick\Patternist3" of the current user before the program ends.
#include "Catalog.h"
#include "ChooserWindow.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace patternist;

namespace {

int answer(const QString &fileName, const QString &error) {
  if (WriteAnswers(fileName, error)) return 0;
  std::fprintf(stderr, "Patternist3: the answer could not be stored\n");
  return 2;
}

// Test seam: ZERL_PATTERNIST_CHOOSE names the file to pick once the window is up (relative to
// the template folder), or "cancel"; ZERL_PATTERNIST_LISTING names a file that receives the
// window's message and rows first.
void installTestSeam(ChooserWindow &window, const QString &message) {
  if (!qEnvironmentVariableIsSet("ZERL_PATTERNIST_CHOOSE")) return;
  const QString choice = qEnvironmentVariable("ZERL_PATTERNIST_CHOOSE");
  const QString listing = qEnvironmentVariable("ZERL_PATTERNIST_LISTING");
  QTimer::singleShot(0, &window, [&window, choice, listing, message] {
    if (!listing.isEmpty()) {
      QFile f(listing);
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(("title\t" + window.windowTitle() + "\n").toUtf8());
        f.write(("message\t" + message + "\n").toUtf8());
        for (const QString &row : window.rows())
          f.write(("row\t" + row + "\n").toUtf8());
      }
    }
    if (choice.compare(QLatin1String("cancel"), Qt::CaseInsensitive) != 0 &&
        window.selectFile(choice))
      window.accept();
    else
      window.reject();
  });
}

} // namespace

int main(int argc, char **argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  const Request request = ParseArguments(arguments);
  // The caller reads the answers whatever becomes of this run: until a real answer replaces it,
  // the stored one names no template (an earlier run's choice must not stand for this one).
  if (!WriteAnswers(QString(), QStringLiteral("The template program ended before it answered")))
    std::fprintf(stderr, "Patternist3: the answer could not be stored\n");
  const bool mayShowWindow = !request.hasConfig || request.visible;

  // A run that only answers needs no display.
  std::unique_ptr<QCoreApplication> app;
  if (mayShowWindow)
    app = std::make_unique<QApplication>(argc, argv);
  else
    app = std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Patternist3"));

  const Catalog catalog = ReadCatalog(TemplateFolder());
  if (!catalog.error.isEmpty()) return answer(QString(), catalog.error);

  const std::optional<TemplateInfo> match =
      request.hasConfig ? ChooseTemplate(catalog, request.identity, request.configPages)
                        : std::nullopt;
  if (!mayShowWindow) {
    if (match) return answer(match->path, QString());
    return answer(QString(), NoTemplateText(catalog, request.identity, request.configPages));
  }

  const QList<TemplateInfo> offered = OfferedTemplates(catalog, request.configPages);
  if (offered.isEmpty()) {
    const QString what = request.configPages ? QStringLiteral("No templates with configuration "
                                                              "pages in ")
                                             : QStringLiteral("No templates in ");
    return answer(QString(), what + catalog.folder);
  }
  // Why the window is shown; a choice cancelled leaves it as the error, so that the caller can
  // say why nothing was opened. A plain choice (New) cancelled leaves no error.
  QString reason;
  if (request.hasConfig && !match)
    reason = NoTemplateText(catalog, request.identity, request.configPages);
  ChooserWindow window(offered, reason.isEmpty() ? reason : reason + QLatin1Char('.'),
                       match ? match->path : QString());
  installTestSeam(window, reason);
  window.exec();
  const QString chosen = window.chosenPath();
  return answer(chosen, chosen.isEmpty() ? reason : QString());
}
