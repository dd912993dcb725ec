#pragma once
// The system's 8-bit character set as text is shown to the user: Windows-1252. Its five
// unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the character of the same number,
// as every byte below 0x80 and from 0xA0 does, so decoding and encoding back gives every byte of
// a file unchanged.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace zerl {

QChar AnsiByteToChar(uchar byte);
// The byte a character is written as; '?' for a character the set has no byte for.
uchar AnsiCharToByte(QChar c);

QString AnsiToText(QByteArrayView bytes);
QByteArray TextToAnsi(QStringView text);

// The same for text that holds one character per byte (byte n as U+00nn), the form that files
// and ports are read in: to the characters shown, and back.
QString ByteCharsToText(QStringView byteChars);
QString TextToByteChars(QStringView text);

} // namespace zerl
