#include "common/frmProgress.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QVBoxLayout>

namespace zerl {

frmProgress::frmProgress(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmProgress"));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(ProgressBar1);
  setFixedSize(320, 40);
}

void frmProgress::start(const QString &caption, int maximum) {
  setWindowTitle(caption);
  ProgressBar1->setMinimum(0);
  ProgressBar1->setMaximum(qMax(0, maximum));
  ProgressBar1->setValue(0);
}

void frmProgress::placeOver(const QWidget *mainWindow, int belowY) {
  if (!mainWindow) return;
  const QRect g = mainWindow->geometry();
  move(g.left() + (g.width() - width()) / 2, g.top() + belowY);
}

void frmProgress::closeEvent(QCloseEvent *event) {
  ++m_closeCount;
  QWidget::closeEvent(event);
  emit closedByUser();
}

static ProgressState &storage() {
  static ProgressState s;
  return s;
}

ProgressState &progressState() { return storage(); }

void resetProgressState() {
  delete storage().Window.data();
  storage() = ProgressState{};
}

frmProgress &ProgressWindow() {
  // Parentless on purpose: a progress window must stay shown when the main window hides
  // (a tool window that sends a file runs with the main window hidden).
  if (!storage().Window) storage().Window = new frmProgress(nullptr);
  return *storage().Window;
}

void HideProgressWindow() {
  if (storage().Window) storage().Window->hide();
}

void SetSenderProgressBar(QProgressBar *bar) { storage().SenderBar = bar; }

int ProgressOffsetBelow(const QWidget *mainWindow) {
  if (!mainWindow) return 0;
  if (const auto *tools = mainWindow->findChild<QWidget *>(QStringLiteral("cmdTools"))) {
    const QPoint top = tools->mapTo(mainWindow, QPoint(0, 0));
    return top.y() + tools->height();
  }
  return mainWindow->height() / 3;
}

WindowProgress::WindowProgress(QString caption, const QWidget *mainWindow)
    : m_caption(std::move(caption)), m_main(mainWindow) {}

void SetBarValueSoon(QProgressBar *bar, int value) {
  if (!bar) return;
  QMetaObject::invokeMethod(
      bar, [p = QPointer<QProgressBar>(bar), value] {
        if (p) p->setValue(qMin(value, p->maximum()));
      },
      Qt::QueuedConnection);
}

void WindowProgress::begin(int maximum) {
  m_value = 0;
  frmProgress &w = ProgressWindow();
  w.start(m_caption, maximum);
  if (m_main && m_main->isVisible()) w.placeOver(m_main, ProgressOffsetBelow(m_main));
  w.show();
  // The offscreen platform of the tests has no window stacking to change.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w.raise();
}

bool WindowProgress::isShown() const {
  return progressState().Window && progressState().Window->isVisible();
}

void WindowProgress::step() {
  if (auto *w = progressState().Window.data()) SetBarValueSoon(w->ProgressBar1, ++m_value);
}

void BarProgress::begin(int maximum) {
  m_value = 0;
  if (!m_bar) return;
  m_bar->setMinimum(0);
  m_bar->setMaximum(qMax(0, maximum));
  m_bar->setValue(0);
  m_bar->setVisible(true);
}

bool BarProgress::isShown() const { return m_bar && m_bar->isVisible(); }

void BarProgress::step() { SetBarValueSoon(m_bar, ++m_value); }

} // namespace zerl
