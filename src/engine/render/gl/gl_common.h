#pragma once

// OpenGL helpers of the renderer. Only files under src/engine/render include this.
#include "engine/render/gl/shaders.h"

#include <epoxy/gl.h>

#include <string>

namespace fp::gl {

// Texture units, the same in every program.
inline constexpr int kUnitMain = 0;
inline constexpr int kUnitSplat = 1;
inline constexpr int kUnitAux0 = 2;
inline constexpr int kUnitAux1 = 3;
inline constexpr int kUnitShadow = 7;
inline constexpr GLuint kFrameBlockBinding = 0;

// A linked program and the uniform locations the renderer sets (-1 when the
// program does not use one).
struct ProgramHandle {
  GLuint id = 0;
  GLint color = -1, emission = -1, surface = -1, flags = -1, tex_st = -1;
  GLint light_vp = -1, inv_view_proj = -1;
  GLint sun_color = -1, sky_params = -1, cloud_color = -1, sky_flags = -1;
  GLint proj = -1, ao = -1, texel = -1, post = -1;
};

// Compiles and links one program; on failure `error` holds the driver's log.
bool BuildProgram(const ShaderPair& sources, ProgramHandle& out, std::string& error);
void DeleteProgram(ProgramHandle& program);

// An offscreen target: a colour texture and, optionally, a depth texture.
struct RenderTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  GLenum color_format = 0;
  bool has_depth = false;
};
// Makes `target` match the size and formats, reallocating only when they change.
bool EnsureTarget(RenderTarget& target, int width, int height, GLenum color_format, bool depth);
void DeleteTarget(RenderTarget& target);

// A depth-only target for the shadow map, with hardware comparison.
bool EnsureShadowTarget(RenderTarget& target, int size);

}  // namespace fp::gl
