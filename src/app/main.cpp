#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Zerl Utility"));
  QLabel placeholder(QStringLiteral("Zerl Utility"));
  placeholder.setObjectName(QStringLiteral("Form1"));
  placeholder.resize(400, 200);
  placeholder.show();
  return app.exec();
}
