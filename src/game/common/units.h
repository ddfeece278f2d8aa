#pragma once

namespace fp {

// The game keeps distances and speeds in 32-bit floats, so the conversions work in float:
// a readout computed here matches the one computed from the same float field elsewhere.
inline constexpr float kFeetPerMetre = 3.2808f;
inline constexpr float kMphPerMetrePerSecond = 2.237f;
inline constexpr float kKmhPerMetrePerSecond = 3.6f;

constexpr float MetresToFeet(float metres) {
  return metres * kFeetPerMetre;
}
// Divides rather than multiplying by a rounded reciprocal, so feet typed in (a challenge's
// feet to beat) come back as the same feet.
constexpr float FeetToMetres(float feet) {
  return feet / kFeetPerMetre;
}

constexpr float MetresPerSecondToMph(float metres_per_second) {
  return metres_per_second * kMphPerMetrePerSecond;
}
constexpr float MphToMetresPerSecond(float mph) {
  return mph / kMphPerMetrePerSecond;
}

constexpr float MetresPerSecondToKmh(float metres_per_second) {
  return metres_per_second * kKmhPerMetrePerSecond;
}
constexpr float KmhToMetresPerSecond(float kmh) {
  return kmh / kKmhPerMetrePerSecond;
}

}  // namespace fp
