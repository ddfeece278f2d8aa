#include "engine/render/quality.h"

#include <algorithm>

namespace fp {
namespace {

// The quality levels, lowest first. Everything a level changes is in this table.
//
// | level | shadows                         | post-processing           | textures    | sky    |
// |-------|---------------------------------|---------------------------|-------------|--------|
// | 0     | none                            | none (profiles ignored)   | trilinear   | clear  |
// | 1     | 1024 map, 60 m, 4 taps (soft)   | tone map, FXAA, vignette  | 4x aniso    | clouds |
// | 2     | 2048 map, 80 m, 12 taps (softer)| also bloom and SSAO       | 8x aniso    | clouds |
//
// Level 0 still tone-maps in the surface shaders, so its picture keeps the
// same exposure as the others; it only loses the extra passes.
constexpr QualityLevel kLevels[QualitySettings::kLevelCount] = {
    {"Fast", false, 0, 0, 0, false, false, false, 1, false},
    {"Good", true, 1024, 60, 4, true, false, false, 4, true},
    {"Beautiful", true, 2048, 80, 12, true, true, true, 8, true},
};

constexpr int kDefaultLevel = 2;
int g_level = kDefaultLevel;

}  // namespace

int QualitySettings::GetQualityLevel() {
  return g_level;
}

void QualitySettings::SetQualityLevel(int level) {
  g_level = std::clamp(level, 0, kLevelCount - 1);
}

const QualityLevel& QualitySettings::current() {
  return kLevels[g_level];
}

const QualityLevel& QualitySettings::Level(int level) {
  return kLevels[std::clamp(level, 0, kLevelCount - 1)];
}

void QualitySettings::Reset() {
  g_level = kDefaultLevel;
}

}  // namespace fp
