#pragma once
// A main window on a fresh settings folder and runtime folder, with the dialogs scripted.
#include <QComboBox>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <QTimer>
#include <QCoreApplication>

#include "ScriptedDialogs.h"
#include "TempConfig.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "config/DeviceTable.h"
#include "mainwindow/Form1.h"
#include "mainwindow/MainWindowState.h"

namespace zerl::test {

// Sets XDG_RUNTIME_DIR to a private temporary folder for the life of the object.
class TempRuntimeDir {
public:
  TempRuntimeDir() : m_old(qgetenv("XDG_RUNTIME_DIR")) {
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
  }
  ~TempRuntimeDir() {
    if (m_old.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", m_old);
  }
  QString path() const { return m_dir.path(); }

private:
  QTemporaryDir m_dir;
  QByteArray m_old;
};

// A stand-in tool window; onShow runs inside its show event.
class FakeTool : public QWidget {
public:
  std::function<void(FakeTool *)> onShow;
  int shown = 0;

protected:
  void showEvent(QShowEvent *e) override {
    QWidget::showEvent(e);
    ++shown;
    if (onShow) onShow(this);
  }
};

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
    resetCommsState();
    resetMainWindowState();
  }
  void TearDown() override {
    form.reset();
    resetMainWindowState();
    resetAppState();
  }
  Form1 &makeForm() {
    form = std::make_unique<Form1>();
    form->setEndProcess([this] { ++ended; });
    return *form;
  }
  QString setting(const QString &key, const QString &section = QStringLiteral("Startup"),
                  const QString &app = QStringLiteral("Zerl"));

  TempConfig config;
  TempRuntimeDir runtime;
  ScriptedDialogs dialogs;
  std::unique_ptr<Form1> form;
  int ended = 0;
};

} // namespace zerl::test
