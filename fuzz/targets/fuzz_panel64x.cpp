// The 64x front panel's screen model: the replies of the eight line queries (40-column text with
// attribute bytes, 20-column text), the run-length coded bitmap reply, a blank, and the LCD
// picture drawn from what they left.
//
// Input: one control byte, then replies separated by CR LF pairs ("\r\n"; a bitmap reply holds
// single CRs between its rows).
//   bits 0-2  the line the first reply is for (1..8; later ones follow on)
//   bit 3     the bitmap reply comes first
//   bit 4     an empty status reply blanks the screen half-way
//   bits 4+5  both set: the picture is drawn at the end (model "33" with bit 6, else "64")
//   bit 7     the blink phase of the drawing
#include "FuzzSupport.h"

#include "diagnostics/frm64xEmuScreen.h"

using namespace zerl;

namespace {

void checkScreen(const Lcd64xScreen &s) {
  for (int k = 1; k <= Lcd64xScreen::kLines; ++k) {
    // The line keeps its 42 places and the 20-column line its 20, whatever a reply held.
    const QString line = s.line(k);
    FUZZ_CHECK(line.size() == 42);
    FUZZ_CHECK(s.line20(k).size() == 20);
    for (int c = 1; c <= Lcd64xScreen::kColumns; ++c) {
      FUZZ_CHECK(line.at(c - 1).unicode() >= 32);
      FUZZ_CHECK(s.attribute(k, c) < 32);
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  // The first drawing loads the fonts, whose caches live as long as the process.
  (void)Lcd64xScreen().paint(QStringLiteral("64"), false);
  (void)Lcd64xScreen().paint(QStringLiteral("33"), true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const QByteArray raw(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  QList<QByteArray> replies;
  for (qsizetype at = 0;;) {
    const qsizetype end = raw.indexOf("\r\n", at);
    replies << raw.mid(at, end < 0 ? -1 : end - at);
    if (end < 0) break;
    at = end + 2;
  }

  Lcd64xScreen s;
  checkScreen(s);
  int line = (control & 7) + 1;
  bool bitmapDone = !(control & 8);
  for (qsizetype i = 0; i < replies.size() && i < 24; ++i) {
    const QString reply = QString::fromLatin1(replies.at(i));
    if (!bitmapDone) {
      s.decodeBitmap(reply);
      bitmapDone = true;
    } else {
      const QString before = s.line20(line);
      s.applyLineReply(line, reply);
      // The 20-column line changes only for a text of exactly 20 characters.
      if (s.line20(line) != before) FUZZ_CHECK(s.line20(line).size() == 20);
      line = line % Lcd64xScreen::kLines + 1;
    }
    checkScreen(s);
    if ((control & 16) && i == replies.size() / 2) {
      s.blank();
      checkScreen(s);
      FUZZ_CHECK(!s.attributeMode());
      for (const quint8 b : s.bitmap()) FUZZ_CHECK(b == 0);
    }
  }
  // Lines outside 1..8 are not there.
  s.applyLineReply(0, QString::fromLatin1(raw));
  s.applyLineReply(9, QString::fromLatin1(raw));
  checkScreen(s);
  for (int y = 0; y < Lcd64xScreen::kRows; y += 7)
    for (int x = 0; x < Lcd64xScreen::kRowBytes * 8; x += 5) (void)s.pixel(x, y);

  if ((control & 48) == 48) {
    const QImage picture = s.paint(control & 64 ? QStringLiteral("33") : QStringLiteral("64"), control & 128);
    FUZZ_CHECK(picture.width() == 460 && picture.height() == 140);
  }
  return 0;
}
