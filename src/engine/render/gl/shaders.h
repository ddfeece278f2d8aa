#pragma once

#include <string>
#include <vector>

namespace fp::gl {

// The GLSL of every program. Sources are written to GLSL ES 3.00 rules (no
// implicit int-to-float conversions, no texture gathers, no geometry stages,
// samplers bound by glUniform1i) and compiled as "#version 330 core" here; a
// GLES build swaps the first line for "#version 300 es".
struct ShaderPair {
  const char* name;
  std::string vertex;
  std::string fragment;
};

enum class Program {
  lit,
  terrain,
  tyre,
  unlit,
  shadow_depth,
  sky,
  particles,
  ssao,
  ssao_blur,
  bloom_prefilter,
  bloom_down,
  bloom_up,
  composite,
  fxaa,
  count
};

// Full sources for a program; `version` is the first line.
ShaderPair ShaderSources(Program program, const std::string& version = "#version 330 core");
// The first line a GLES 3.0 build uses, for tests that compile every program that way.
inline constexpr const char* kGlesVersionLine = "#version 300 es";

}  // namespace fp::gl
