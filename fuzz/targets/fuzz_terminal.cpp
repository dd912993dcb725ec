// The comms terminal's receive path: bytes from its serial port, in Terminal mode (plain or
// through the sniffer decoder) and in the two flash modes with the flash-loader watch, queued
// for display and drawn by the display timer, with the review buffer, the pause and the RTS
// throttle.
//
// The terminal runs once for the process on a pseudo-terminal that nothing writes to: the bytes
// are handed to its port control as the driver would deliver them, and the display timer is
// ticked by hand, so nothing waits.
//
// Input: one control byte, then the bytes of the wire.
//   bits 0-1  mode: 0 and 1 the flash modes, 2 and 3 Terminal mode (3: with the sniffer)
//   bit 2     the display is paused
//   bits 3-4  the bytes arrive in blocks of 1, 7, 64 or all at once
//   bit 5     a review limit of 9000 characters instead of 32000
#include "FuzzSupport.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "config/DeviceTable.h"
#include "diagnostics/TerminalScreen.h"
#include "diagnostics/clsStringBuilder.h"
#include "diagnostics/frmTerminal.h"
#include "platform/ComMap.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <pty.h>
#include <unistd.h>

using namespace zerl;

namespace {

frmTerminal *term = nullptr;
QCheckBox *sniffer = nullptr;

void reopen() {
  if (!term->MSCommTerm().PortOpen()) FUZZ_CHECK(term->MSCommTerm().setPortOpen(true));
  term->MSCommTerm().DiscardInput();
  term->MSCommTerm().setRTSEnable(true);
}

void tick() {
  const qint32 before = term->DisplayQueue().Length();
  term->Timer2_Timer();
  // At most 1000 characters a tick leave the queue (drawn, or dropped while paused).
  FUZZ_CHECK(term->DisplayQueue().Length() >= qMax(0, before - 1000));
  FUZZ_CHECK(term->Column >= 0 && term->Column < qMax(1, term->screen()->lineChars()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  int master = -1, slave = -1;
  char name[256] = {};
  FUZZ_CHECK(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
  ::close(slave); // the master stays open for the process: the port never sees a hang-up
  FUZZ_CHECK(SetComPortDevicePath(1, QString::fromLocal8Bit(name)));
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("TMode"), QStringLiteral("2"));
  resetDeviceState();
  resetCommsState();
  Devices()[0].ComPort = 1;
  Devices()[0].UseTcp = false;
  appState().ChildFormOpen = true;
  term = new frmTerminal();
  term->Form_Load();
  FUZZ_CHECK(term->MSCommTerm().PortOpen());
  term->Timer2().stop();
  // A small screen: every line feed at the bottom copies the whole screen up.
  term->resize(100, 200);
  term->applyLayout();
  sniffer = term->findChild<QCheckBox *>(QStringLiteral("chkSniffer"));
  FUZZ_CHECK(sniffer);
  // Every 8-bit character drawn once: the screen's character pictures and the font's glyphs are
  // made here, not inside runs (a run that keeps memory is run again and leak-checked).
  for (int c = 0; c < 256; ++c) {
    if (term->screen()->textX() >= term->screen()->width()) {
      term->screen()->carriageReturn();
      term->screen()->lineFeed();
      term->screen()->scrollIfAtBottom();
    }
    term->screen()->drawChar(QChar(c));
  }
  term->screen()->clearScreen();
  QCoreApplication::removePostedEvents(term);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const QByteArray wire(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  const int mode = control & 3;
  const qsizetype blockSizes[] = {1, 7, 64, wire.size() + 1};
  const qsizetype block = blockSizes[(control >> 3) & 3];

  reopen();
  // Emptied but kept at their size (Clear gives the memory back, which costs more than a run).
  for (clsStringBuilder *b : {&term->DisplayQueue(), &term->ReviewBuffer()})
    if (b->Length() > 0) b->Remove(1, b->Length());
  term->TerminalMode = qint16(qMin(mode, 2));
  sniffer->setChecked(mode == 3);
  term->DisplayPaused = control & 4;
  term->ReviewLimit = control & 32 ? 9000 : 32000;
  term->LoaderE0Count = 0;
  term->QuickFlashRetries = 5;
  term->LineAcked = false;
  term->sniffer().SnifferCount = 0;
  term->sniffer().CheckByteNext = false;

  bool watchFired = false;
  int e0 = 0;
  bool dot = false;
  for (qsizetype at = 0; at < wire.size() && !watchFired; at += block) {
    const QByteArray part = wire.mid(at, block);
    term->MSCommTerm().deliverForTest(part);
    const bool open = term->MSCommTerm().PortOpen();
    // The watch: the loader's sign in the first flash mode, a fourth E0 in the second.
    bool expectFire = false;
    if (term->TerminalMode == 0) {
      expectFire = part.contains('\x91');
    } else if (term->TerminalMode == 1) {
      e0 += int(part.count('\xE0'));
      expectFire = e0 > 3;
    }
    FUZZ_CHECK(open == !expectFire);
    if (!open) {
      watchFired = true;
      // The switch of mode waits for this event to end; the fuzzer never lets it run.
      QCoreApplication::removePostedEvents(term);
      break;
    }
    if (term->TerminalMode != 2) dot = dot || part.contains('.');
    FUZZ_CHECK(term->MSCommTerm().InBufferCount() == 0 || !term->MSCommTerm().RTSEnable());
    // Review text stays under its limit; a cut leaves the ten-asterisk mark at its start.
    const qint32 review = term->ReviewBuffer().Length();
    FUZZ_CHECK(review < term->ReviewLimit || review <= qint32(block) + term->ReviewLimit);
    if (term->DisplayQueue().Length() > 16000) FUZZ_CHECK(!term->MSCommTerm().RTSEnable());
    if (at % (block * 4) == 0) tick();
  }
  if (term->TerminalMode != 2 && !watchFired) FUZZ_CHECK(term->LineAcked == dot);

  // The display timer empties the queue; RTS is back on once it runs low.
  for (int i = 0; i < 64 && term->DisplayQueue().Length() > 0; ++i) tick();
  if (term->MSCommTerm().PortOpen()) {
    for (int i = 0; i < 64 && term->MSCommTerm().InBufferCount() > 0; ++i) tick();
    FUZZ_CHECK(term->DisplayQueue().Length() == 0);
    FUZZ_CHECK(term->MSCommTerm().RTSEnable());
  }
  // The screen cleared as a double click clears it: the next run starts on an empty screen, and
  // the lines this run drew are given back within it (a run that keeps memory is leak-checked).
  term->screen()->clearScreen();
  term->Column = 0;
  QCoreApplication::removePostedEvents(term);
  return 0;
}
