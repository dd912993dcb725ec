#include "FlashLoader.h"
#include "Simulator.h"

namespace zerlsim {

QByteArray FlashLoader::banner() { return QByteArrayLiteral("\r\nZerl Flash Loader V1.04\r\n>"); }

QByteArray FlashLoader::feed(char c, const LineSettings &line) {
  // On TCP there is no line speed to check.
  if (c == '<' && (!line.known || line.baud == 115200)) {
    m_woken = true;
    return {};
  }
  if (c == CR && m_woken && (!line.known || line.baud == 19200)) return banner();
  return {};
}

} // namespace zerlsim
