#include "platform/AnsiText.h"

namespace zerl {

namespace {

// 0x80..0x9F; 0 marks a byte the set leaves unassigned.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

QChar AnsiByteToChar(uchar byte) {
  if (byte >= 0x80 && byte <= 0x9F && kHigh[byte - 0x80]) return QChar(kHigh[byte - 0x80]);
  return QChar(char16_t(byte));
}

uchar AnsiCharToByte(QChar c) {
  const char16_t u = c.unicode();
  // Below 0x100 a character is its own byte: the unassigned five, and the C1 controls that no
  // decoding makes but that text may still hold, stay what they were.
  if (u < 0x100) return uchar(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return uchar(0x80 + i);
  return '?';
}

QString AnsiToText(QByteArrayView bytes) {
  const qsizetype n = bytes.size();
  QString out(n, Qt::Uninitialized);
  QChar *d = out.data();
  const uchar *s = reinterpret_cast<const uchar *>(bytes.data());
  for (qsizetype i = 0; i < n; ++i)
    d[i] = AnsiByteToChar(s[i]);
  return out;
}

QByteArray TextToAnsi(QStringView text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    out[i] = char(AnsiCharToByte(text[i]));
  return out;
}

QString ByteCharsToText(QStringView byteChars) {
  QString out(byteChars.size(), Qt::Uninitialized);
  QChar *d = out.data();
  for (qsizetype i = 0; i < byteChars.size(); ++i) {
    const char16_t u = byteChars[i].unicode();
    d[i] = u < 0x100 ? AnsiByteToChar(uchar(u)) : byteChars[i];
  }
  return out;
}

QString TextToByteChars(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  QChar *d = out.data();
  for (qsizetype i = 0; i < text.size(); ++i)
    d[i] = QChar(char16_t(AnsiCharToByte(text[i])));
  return out;
}

} // namespace zerl
