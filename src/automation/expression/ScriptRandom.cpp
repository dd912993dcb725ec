#include "automation/expression/ScriptRandom.h"

#include <cstring>

namespace zerl {

float ScriptRandom::next(float number) {
  if (number < 0) {
    quint32 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    m_state = (bits + (bits >> 24)) & 0xFFFFFF;
  }
  if (number != 0) m_state = (m_state * 1140671485u + 12820163u) & 0xFFFFFF;
  return float(m_state) / 16777216.0f;
}

void ScriptRandom::randomize(double seed) {
  quint64 bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  // Every bit of the value counts, so that nearby clock readings give unrelated seeds.
  bits ^= bits >> 33;
  bits *= 0xff51afd7ed558ccdull;
  bits ^= bits >> 33;
  m_state = quint32(bits) & 0xFFFFFF;
}

} // namespace zerl
