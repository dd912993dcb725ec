#include <QApplication>

#include "mainwindow/Form1.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/SignalHandOver.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zerl Utility"));
  // The program ends through the main window's shut-down only.
  app.setQuitOnLastWindowClosed(false);

  zerl::WireTools();
  zerl::Form1 form;
  // SIGTERM, SIGINT and the end of the session run the same shut-down as the Exit button.
  zerl::SignalHandOver handOver([&form](int) { form.close(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form] { form.close(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.Form_Unload(); });

  if (!form.Form_Load(app.arguments().mid(1))) return 0;
  return app.exec();
}
