#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace fp {

// The app's one seeded random source. With the same seed a headless run draws
// the same numbers in the same order.
class Random {
 public:
  static void InitState(uint64_t seed);
  static uint64_t seed();

  // A float from [a, b]; both ends can come up.
  static float Range(float a, float b);
  // An integer from [a, b); b never comes up. When b <= a the result is a.
  static int Range(int a, int b);
  // A float from [0, 1], both ends included.
  static float value();
  // A new random (version 4) GUID in its usual lower-case 8-4-4-4-12 form.
  static std::string NewGuid();

  static uint64_t NextBits();
};

// Maps a 24-bit draw onto [a, b] so that 0 gives a and the top value gives b.
float FloatInRange(uint32_t bits24, float a, float b);
// Maps a 64-bit draw onto [a, b) without modulo bias.
int IntInRange(uint64_t bits, int a, int b);

}  // namespace fp
