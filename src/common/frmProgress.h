#pragma once
// The progress window of long instrument operations ("Reading", "Setting", "Checking"): one bar
// and a caption. It has no behaviour of its own; the loop that drives it treats a window that is
// no longer shown (the user closed it) as an order to stop.
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

namespace zerl {

class frmProgress : public QWidget {
  Q_OBJECT
public:
  explicit frmProgress(QWidget *parent = nullptr);

  QProgressBar *ProgressBar1 = nullptr;

  // Caption, range 0..maximum and value 0 in one step.
  void start(const QString &caption, int maximum);
  // Places the window centred on mainWindow's width, its top at mainWindow's top + belowY.
  void placeOver(const QWidget *mainWindow, int belowY);
  // How often the user closed the window (closing is what stops an operation).
  int closeCount() const { return m_closeCount; }

signals:
  void closedByUser();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  int m_closeCount = 0;
};

struct ProgressState {
  QPointer<frmProgress> Window;
  // The multi-instrument sender's bar, registered while the sender is loaded.
  QPointer<QProgressBar> SenderBar;
};

ProgressState &progressState();
// Deletes the window; tests call it between cases.
void resetProgressState();

// The one progress window, made (hidden) on first use.
frmProgress &ProgressWindow();
// Hides the progress window when it exists (the main window does this after Read and Set).
void HideProgressWindow();
// The sender registers its own bar on load and nullptr on unload; while the sender's window is
// shown, SetInstrumentFromFile drives that bar instead of the progress window.
void SetSenderProgressBar(QProgressBar *bar);

// What a transfer loop drives: the progress window or the sender's bar.
class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void begin(int maximum) = 0; // range 0..maximum, value 0, shown
  virtual bool isShown() const = 0;    // false once closed by the user or hidden by its owner
  virtual void step() = 0;             // value + 1
};

// Sink over the progress window with a caption, placed over mainWindow when that is shown.
class WindowProgress final : public ProgressSink {
public:
  WindowProgress(QString caption, const QWidget *mainWindow);
  void begin(int maximum) override;
  bool isShown() const override;
  void step() override;

private:
  QString m_caption;
  QPointer<const QWidget> m_main;
  int m_value = 0;
};

// Sink over the sender's bar.
class BarProgress final : public ProgressSink {
public:
  explicit BarProgress(QProgressBar *bar) : m_bar(bar) {}
  void begin(int maximum) override;
  bool isShown() const override;
  void step() override;

private:
  QPointer<QProgressBar> m_bar;
  int m_value = 0;
};

// A progress bar repaints at once on every new value. The value goes through the event queue
// instead, so the repaint runs while the next exchange waits for its reply rather than before
// the exchange is sent.
void SetBarValueSoon(QProgressBar *bar, int value);

// The vertical offset of the progress window below a main window's top: the bottom of its
// Tools button when it has one (objectName "cmdTools"), else a third of its height.
int ProgressOffsetBelow(const QWidget *mainWindow);

} // namespace zerl
