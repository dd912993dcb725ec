// The 62x front panel's screen reply: the two LCD lines and the LED byte, and the picture drawn
// from the lines.
//
// Input: one control byte (bit 0: draw the picture), then the reply.
#include "FuzzSupport.h"

#include "common/Utilities.h"
#include "diagnostics/frm64xEmuScreen.h"

using namespace zerl;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  // The first drawing loads the font, whose caches live as long as the process.
  (void)PaintLcd62x(QStringLiteral("x"), QStringLiteral("y"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const QString reply = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  const Lcd62xReply r = ReadLcd62xReply(reply);
  FUZZ_CHECK(r.valid == GetTaggedValue(reply, QLatin1Char('b')).contains(QLatin1String("2x16")));
  if (!r.valid) {
    FUZZ_CHECK(r.line1.isEmpty() && r.line2.isEmpty() && r.leds == 0);
  } else {
    // A line is its field less the quotes: never longer, never from elsewhere in the reply.
    FUZZ_CHECK(r.line1.size() <= GetTaggedValue(reply, QLatin1Char('c')).size());
    FUZZ_CHECK(r.line2.size() <= GetTaggedValue(reply, QLatin1Char('d')).size());
  }
  if (data[0] & 1) {
    const QImage picture = PaintLcd62x(r.line1, r.line2);
    FUZZ_CHECK(picture.width() == 341 && picture.height() == 86);
  }
  return 0;
}
