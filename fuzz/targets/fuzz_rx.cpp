// The receive path: bytes from the wire fed one at a time to ProcessRxChar in framed, line and
// raw mode, the way the receive events and the waiting callers use it.
//
// Input: one control byte, then the bytes of the wire.
//   bits 0-1  mode: 0 framed, 1 line, 2 raw, 3 framed
//   bit 2     CommsTimer runs during the wait (restarted by characters, stopped by a line end)
//   bit 3     the raw comms log is open: it must hold every byte, in order (the log is kept
//             in memory, as the whole files are)
//   bit 4     a caller waits for each reply in turn: at every completion the state is checked
//             and cleared, and the next byte chooses the mode of the next wait
//   bit 5     framed only: the rest is the text of one reply, sent framed with its right
//             check byte; it must arrive whole
#include "FuzzSupport.h"

#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"

#include <QTimer>

using namespace zerl;

namespace {

enum Mode { Framed, Line, Raw };

Mode modeOf(uint8_t b) {
  switch (b & 3) {
  case 1: return Line;
  case 2: return Raw;
  default: return Framed;
  }
}

// What a waiting caller does before its wait: ZerlTransact clears everything, the callers of
// line and raw mode clear the reply, the completion and the error and set their flag.
void beginWait(Mode mode, bool timerRuns) {
  CommsState &s = commsState();
  s.ReplyText.clear();
  s.RxComplete = false;
  s.CommsError = CommsOk;
  s.RxLineMode = mode == Line;
  s.RxRawMode = mode == Raw;
  if (mode == Framed) {
    s.RxChecksum = 0;
    s.RxAwaitChecksum = false;
  }
  QTimer &t = linkHost().CommsTimer();
  if (timerRuns) {
    t.setInterval(3600 * 1000); // never ticks: no events are pumped here
    t.start();
  } else {
    t.stop();
  }
}

struct Snapshot {
  QString reply;
  bool complete, awaitCheck;
  quint8 check;
  qint32 error;
  bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot() {
  const CommsState &s = commsState();
  return {s.ReplyText, s.RxComplete, s.RxAwaitChecksum, s.RxChecksum, s.CommsError};
}

ushort firstOf(const QString &t) { return t.isEmpty() ? 0xFFFF : t.at(0).unicode(); }

// The state of a framed wait after `fed` characters of it.
void checkFramed(qsizetype fed) {
  const CommsState &s = commsState();
  FUZZ_CHECK(s.ReplyText.size() <= fed);
  // Only a NAK, a check byte or nothing at all may have set an error (no tick without events).
  FUZZ_CHECK(s.CommsError == CommsOk || s.CommsError == CommsNak ||
             s.CommsError == CommsChecksumError);
  const ushort first = firstOf(s.ReplyText);
  if (s.CommsError == CommsNak) FUZZ_CHECK(s.RxComplete && first == NAK);
  if (s.CommsError == CommsChecksumError) FUZZ_CHECK(s.RxComplete && s.RxAwaitChecksum);
  // A leading NUL never stays in front of a second character.
  FUZZ_CHECK(!(s.ReplyText.size() > 1 && first == 0));
  if (first == ACK || first == NAK) FUZZ_CHECK(s.RxComplete);
  if (s.RxComplete) {
    // Finished by ACK/NAK, or by the check byte after ETX.
    FUZZ_CHECK(first == ACK || first == NAK || s.RxAwaitChecksum);
  }
}

// Once the wait is over (checked once per wait: the scan is as long as the reply).
void checkFramedText() {
  const CommsState &s = commsState();
  for (QChar c : s.ReplyText) FUZZ_CHECK(c.unicode() <= 0xFF);
  // An ETX ends the text: it is never stored.
  FUZZ_CHECK(!s.ReplyText.contains(QChar(ETX)));
}

void checkLine(qsizetype fed, bool completedNow, bool timerRan) {
  const CommsState &s = commsState();
  FUZZ_CHECK(s.ReplyText.size() <= fed);
  FUZZ_CHECK(!s.ReplyText.contains(QChar(LF)) && !s.ReplyText.contains(QChar(SUB)));
  FUZZ_CHECK(s.CommsError == CommsOk);
  if (completedNow) {
    FUZZ_CHECK(s.ReplyText.size() >= 4);
    if (timerRan) FUZZ_CHECK(!linkHost().CommsTimer().isActive());
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  resetCommsState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  resetCommsState();
  const uint8_t ctl = data[0];
  const bool timerRuns = ctl & 4, logged = ctl & 8, caller = ctl & 16, oneReply = ctl & 32;
  Mode mode = modeOf(ctl);
  QByteArray wire(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

  QString reference; // framed, oneReply: the text that must arrive
  if (oneReply && !caller && mode == Framed) {
    QByteArray text = wire;
    text.replace(ETX, QByteArray()); // an ETX inside would end the text early
    quint8 x = ETX;
    for (char c : text) x ^= quint8(c);
    wire = text + ETX + char(x);
    reference = QString::fromLatin1(text);
  }

  LinkHost &host = linkHost();
  QString logPath;
  if (logged) {
    logPath = fuzz::scratchDir() + QStringLiteral("/rx.log");
    FUZZ_CHECK(host.openCommsLog(logPath));
  }

  beginWait(mode, timerRuns);
  qsizetype fed = 0;
  std::optional<Snapshot> frozen; // a framed reply, once complete, takes nothing more
  QByteArray logged_bytes;
  for (qsizetype i = 0; i < wire.size(); ++i) {
    const char byte = wire.at(i);
    const bool wasComplete = commsState().RxComplete;
    ProcessRxChar(QChar::fromLatin1(byte));
    logged_bytes += byte;
    ++fed;
    const CommsState &s = commsState();
    switch (mode) {
    case Raw:
      FUZZ_CHECK(!s.RxComplete || wasComplete);
      FUZZ_CHECK(s.ReplyText.size() == fed && s.ReplyText.back() == QChar::fromLatin1(byte));
      if (timerRuns) FUZZ_CHECK(host.CommsTimer().isActive());
      break;
    case Line:
      checkLine(fed, s.RxComplete && !wasComplete, timerRuns);
      break;
    case Framed:
      checkFramed(fed);
      if (frozen) {
        // Cheap per character; the text itself is compared when the wait ends.
        FUZZ_CHECK(s.ReplyText.size() == frozen->reply.size() && s.RxComplete &&
                   s.RxAwaitChecksum == frozen->awaitCheck && s.RxChecksum == frozen->check &&
                   s.CommsError == frozen->error);
      } else if (s.RxComplete) {
        frozen = snapshot();
      }
      if (timerRuns) FUZZ_CHECK(host.CommsTimer().isActive());
      break;
    }
    if (mode == Framed && s.RxComplete && !wasComplete) checkFramedText();
    if (caller && s.RxComplete && i + 1 < wire.size()) {
      if (frozen) FUZZ_CHECK(snapshot() == *frozen);
      // The caller takes the reply and waits again, in the mode the next byte names.
      mode = modeOf(uint8_t(wire.at(++i)));
      beginWait(mode, timerRuns);
      fed = 0;
      frozen.reset();
    }
  }

  if (mode == Framed) checkFramedText();
  if (frozen) FUZZ_CHECK(snapshot() == *frozen);
  if (!reference.isNull()) {
    const CommsState &s = commsState();
    // Leading NULs collapse to at most one, and an ACK or NAK in front ends the reply there.
    QString want = reference;
    while (want.size() > 1 && want.at(0).unicode() == 0) want.remove(0, 1);
    const ushort first = firstOf(want);
    if (first == ACK || first == NAK) {
      FUZZ_CHECK(s.RxComplete && s.ReplyText == want.left(1));
      FUZZ_CHECK(s.CommsError == (first == NAK ? CommsNak : CommsOk));
    } else {
      FUZZ_CHECK(s.RxComplete);
      FUZZ_CHECK(s.CommsError == CommsOk);
      FUZZ_CHECK(s.ReplyText == want);
    }
  }

  if (logged) {
    host.closeCommsLog();
    FUZZ_CHECK(fuzz::memoryFile(logPath) == logged_bytes);
  }
  host.CommsTimer().stop();
  return 0;
}
