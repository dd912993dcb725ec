#include "setup/CfgOptionsLogic.h"

#include "platform/Numbers.h"

namespace zerl {

QString LimitNumberText(const QString &text, double lower, double upper) {
  double v = ReadLeadingNumber(text);
  if (v < lower) v = lower;
  else if (v > upper) v = upper;
  return NumberText(v, 6);
}

} // namespace zerl
