#pragma once

#include <string>

namespace fp {

// What one graphics quality level turns on. The levels are listed in
// quality.cpp, the one place that says what each of them changes.
struct QualityLevel {
  const char* name;
  bool shadows;           // the sun's shadow map
  int shadowResolution;   // texels on a side
  float shadowDistance;   // m from the camera that shadows reach
  int shadowTaps;         // filter samples per pixel (each a 2x2 hardware compare)
  bool postProcessing;    // a camera's post-processing profile applies at all
  bool bloom;             // ... including bloom
  bool ambientOcclusion;  // ... including screen-space ambient occlusion
  int anisotropy;         // texture filtering; 1 is plain trilinear
  bool clouds;            // clouds drawn in day skies
};

// The player's graphics quality (0, 1 or 2), read by the renderer each frame.
// The game sets it from its saved preference; the engine starts at 2.
class QualitySettings {
 public:
  static constexpr int kLevelCount = 3;
  static int GetQualityLevel();
  static void SetQualityLevel(int level);  // clamped to [0, kLevelCount)
  static const QualityLevel& current();
  static const QualityLevel& Level(int level);  // clamped
  static void Reset();                          // back to the engine's default
};

}  // namespace fp
