#include <QApplication>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "mainwindow/Form1.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/SignalHandOver.h"
#include "mainwindow/TestControl.h"
#include "platform/PaintPoolUnchecked.h"

namespace {

// After the shut-down everything is saved and closed. The process ends at once, without the
// unload processing of windows that are still open; should anything still hold the stack, it
// ends all the same a moment later.
[[noreturn]] void endNow() {
  std::fflush(nullptr);
  ::_exit(0);
}

} // namespace

int main(int argc, char **argv) {
  zerl::SignalHandOver::holdUntilInstalled();
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zerl Utility"));
  zerl::StartPaintPoolUnchecked();
  // The program ends through the main window's shut-down only.
  app.setQuitOnLastWindowClosed(false);

  zerl::WireTools();
  zerl::Form1 form;
  form.setEndProcess([] {
    QCoreApplication::exit(0);
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      std::fputs("zerl-utility: a wait did not end after the shut-down; ending now\n", stderr);
      endNow();
    }).detach();
  });
  // SIGTERM, SIGINT and the end of the session run the same shut-down as the Exit button.
  zerl::SignalHandOver handOver([&form](int) { form.close(); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form] { form.close(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.Form_Unload(); });
  // Off unless the environment asks for it: lets the process tests drive the program.
  zerl::StartTestControl(form);

  if (form.Form_Load(app.arguments().mid(1))) app.exec();
  form.Form_Unload();
  endNow();
}
