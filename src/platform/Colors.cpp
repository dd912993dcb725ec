#include "platform/Colors.h"

namespace zerl {

QColor colorFromBgr(quint32 bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 bgrFromColor(const QColor &c) {
  return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

quint32 parseBgrText(const QString &text, quint32 fallback) {
  QString t = text.trimmed();
  bool ok = false;
  quint32 v = 0;
  if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
    t = t.mid(2);
    if (t.endsWith(QLatin1Char('&'))) t.chop(1);
    v = t.toUInt(&ok, 16);
  } else {
    v = t.toUInt(&ok, 10);
  }
  return ok ? (v & 0x00FFFFFFu) : fallback;
}

} // namespace zerl
