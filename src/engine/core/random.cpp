/*
 * Draws numbers from one shared 64-bit Mersenne Twister and shapes them into floats, integers and
 * GUIDs. Every draw goes through NextBits and advances the same engine, so the order of calls
 * decides which value each caller gets. The mapping functions hold no state.
 */
#include "engine/core/random.h"

#include <algorithm>
#include <cstdio>

namespace fp {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr uint32_t kTop24 = (1u << 24) - 1;

struct RandomState {
  uint64_t seed = 1;
  std::mt19937_64 engine{1};
};

RandomState& State() {
  static RandomState state;
  return state;
}

}  // namespace

void Random::InitState(uint64_t seed) {
  State().seed = seed;
  State().engine.seed(seed);
}

uint64_t Random::seed() {
  return State().seed;
}

uint64_t Random::NextBits() {
  return State().engine();
}

float FloatInRange(uint32_t bits24, float a, float b) {
  bits24 &= kTop24;
  // Both ends are returned as given, because the rounded arithmetic below could miss b by a
  // little.
  if (bits24 == 0) return a;
  if (bits24 == kTop24) return b;
  const float u = static_cast<float>(bits24) / static_cast<float>(kTop24);
  const float x = a + (b - a) * u;
  return std::clamp(x, std::min(a, b), std::max(a, b));
}

int IntInRange(uint64_t bits, int a, int b) {
  if (b <= a) return a;
  // Widened to 64 bits first, since b - a can exceed an int, as from -2000000000 to 2000000000.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // The high half of the 128-bit product is below span for any draw: with a = 1, b = 7 and bits =
  // 2^63, span is 6, offset 3 and the result 4.
  const uint64_t offset = static_cast<uint64_t>((static_cast<Uint128>(bits) * span) >> 64);
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(offset));
}

float Random::Range(float a, float b) {
  return FloatInRange(static_cast<uint32_t>(NextBits() >> 40), a, b);
}

int Random::Range(int a, int b) {
  return IntInRange(NextBits(), a, b);
}

float Random::value() {
  return Range(0.0f, 1.0f);
}

std::string Random::NewGuid() {
  const uint64_t hi = NextBits();
  const uint64_t lo = NextBits();
  unsigned char bytes[16];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<unsigned char>(hi >> (56 - 8 * i));
    bytes[8 + i] = static_cast<unsigned char>(lo >> (56 - 8 * i));
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace fp
