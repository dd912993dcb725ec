#pragma once
// Colours stored as 0x00BBGGRR values and distances in twips (15 to a pixel at 96 dpi).
#include <QColor>
#include <QRect>
#include <QString>

namespace zerl {

QColor colorFromBgr(quint32 bgr);
quint32 bgrFromColor(const QColor &c);
// Reads "&HC00000", "&H00C00000&" or a plain decimal number; returns fallback on nonsense.
quint32 parseBgrText(const QString &text, quint32 fallback);

constexpr int kTwipsPerPixel = 15;
inline int twipsToPx(int twips) {
  // Round to the nearest pixel, halves away from zero, so that edges meet.
  return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                    : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
inline int pxToTwips(int px) { return px * kTwipsPerPixel; }
// Converts the edges, not the sizes, so that neighbouring rectangles still meet.
inline QRect twipsRectToPx(int left, int top, int width, int height) {
  const int l = twipsToPx(left), t = twipsToPx(top);
  const int r = twipsToPx(left + width), b = twipsToPx(top + height);
  return QRect(l, t, r - l, b - t);
}

} // namespace zerl
