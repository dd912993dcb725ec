#pragma once
// The random-number generator behind Rnd: the language's own 24-bit generator, so that a seed
// gives the sequence the language gives. The script interpreter keeps one for its window and
// seeds it from the clock; tests seed it themselves.
#include <QtGlobal>

namespace zerl {

class ScriptRandom {
public:
  static constexpr quint32 kInitialSeed = 0x50000; // the seed before any Randomize
  explicit ScriptRandom(quint32 seed = kInitialSeed) : m_state(seed & 0xFFFFFF) {}

  // Rnd(number): the next number when number > 0 or left out, the last one again for 0, and
  // for a negative number the same value every time for the same argument.
  float next(float number = 1.0f);
  // A new seed made from a value (the engine gives it the clock).
  void randomize(double seed);
  quint32 state() const { return m_state; }

private:
  quint32 m_state;
};

} // namespace zerl
