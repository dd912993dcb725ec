#include "platform/Regional.h"

#include <QLocale>

namespace zerl {

QString regionalDecimalSymbol() {
  // QLocale() is the system locale unless the program or a test set another default.
  const QString d = QLocale().decimalPoint();
  return d.isEmpty() ? QStringLiteral(".") : d;
}

QString regionalListSeparator() {
  return regionalDecimalSymbol() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
}

} // namespace zerl
