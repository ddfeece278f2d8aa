/*
 * Turns shader sources into linked programs and manages the textures and framebuffers that passes
 * draw into. BuildProgram compiles both stages through Compile, links them, then looks up the
 * uniforms and fixes the sampler units and the Frame block binding, so a draw has only to bind the
 * program and set its values. The two Ensure functions are cheap to call each frame: they keep a
 * target that still fits and otherwise free and rebuild it through DeleteTarget. Failures come
 * back as return values, with text in `error` for programs, and leave no half-built GL object
 * behind.
 */
#include "engine/render/gl/gl_common.h"

#include <vector>

namespace fp::gl {
namespace {

// Returns 0 on failure, with the stage and the driver's log in `error`. On success the caller owns
// the shader and must delete it.
GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A driver may report a log length of 0. One zeroed char keeps log.data() a valid empty string
    // for the concatenation below.
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error =
        std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Writes `out` only on success, so a failed build leaves the caller's handle as it was. A program
// already held in `out` is overwritten, not deleted. On success no program is left in use.
bool BuildProgram(const ShaderPair& sources, ProgramHandle& out, std::string& error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, sources.vertex, error);
  if (!vs) {
    // Compile names only the stage, so the program's name goes in front, as in "name, vertex
    // stage: log".
    error = std::string(sources.name) + ", " + error;
    return false;
  }
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, sources.fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    error = std::string(sources.name) + ", " + error;
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and goes when its program does. Marking both
  // here means that neither the link failure nor the success path has shaders left to free.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetProgramInfoLog(program, length, nullptr, log.data());
    error = std::string(sources.name) + ", link: " + log.data();
    glDeleteProgram(program);
    return false;
  }
  ProgramHandle p;
  p.id = program;
  // An unknown name gives -1, and glUniform calls ignore location -1. That lets callers set a
  // value without asking whether this program uses it.
  const auto loc = [program](const char* name) { return glGetUniformLocation(program, name); };
  p.color = loc("u_color");
  p.emission = loc("u_emission");
  p.surface = loc("u_surface");
  p.flags = loc("u_flags");
  p.tex_st = loc("u_tex_st");
  p.light_vp = loc("u_light_vp");
  p.inv_view_proj = loc("u_inv_view_proj");
  p.sun_color = loc("u_sun_color");
  p.sky_params = loc("u_sky_params");
  p.cloud_color = loc("u_cloud_color");
  p.sky_flags = loc("u_sky_flags");
  p.proj = loc("u_proj");
  p.ao = loc("u_ao");
  p.texel = loc("u_texel");
  p.post = loc("u_post");
  // Samplers take fixed units once; ES 3.0 has no layout(binding) for them.
  glUseProgram(program);
  // Four of the names share kUnitMain, so one program can use only one of them unless both are
  // meant to read the same texture.
  const std::pair<const char*, int> samplers[] = {
      {"u_main_tex", kUnitMain}, {"u_splat_tex", kUnitSplat}, {"u_shadow_map", kUnitShadow},
      {"u_depth", kUnitMain},    {"u_source", kUnitMain},     {"u_scene", kUnitMain},
      {"u_ao_tex", kUnitAux0},   {"u_bloom", kUnitAux1}};
  // glUniform1i writes to the program in use, hence the glUseProgram above. The values stay with
  // the program, so draws need only bind textures to the right units.
  for (const auto& [name, unit] : samplers)
    if (const GLint l = loc(name); l >= 0) glUniform1i(l, unit);
  // Programs that do not read the Frame block have no such index and are skipped.
  const GLuint block = glGetUniformBlockIndex(program, "Frame");
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, kFrameBlockBinding);
  glUseProgram(0);
  out = p;
  return true;
}

// The reset sets the id to 0 and the locations to -1, so a second call does nothing.
void DeleteProgram(ProgramHandle& program) {
  if (program.id) glDeleteProgram(program.id);
  program = {};
}

// Returns false when the framebuffer is incomplete. The target is then emptied, so the next call
// tries again instead of taking it for a match. A rebuild loses the old contents and leaves
// framebuffer 0 and no 2D texture bound on the active unit, so call this before binding what a
// pass needs.
bool EnsureTarget(RenderTarget& t, int width, int height, GLenum color_format, bool depth) {
  if (t.fbo && t.width == width && t.height == height && t.color_format == color_format &&
      t.has_depth == depth)
    return true;
  DeleteTarget(t);
  t.width = width;
  t.height = height;
  t.color_format = color_format;
  t.has_depth = depth;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  // The base format and component type must suit the sized format, even though no pixels are
  // passed: GL_R16F goes with GL_RED and GL_HALF_FLOAT, GL_RGBA8 with GL_RGBA and
  // GL_UNSIGNED_BYTE. A new format needs its case in both lines.
  const bool is_float = color_format == GL_RGBA16F || color_format == GL_R16F;
  const GLenum base = color_format == GL_R16F || color_format == GL_R8 ? GL_RED : GL_RGBA;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color_format), width, height, 0, base,
               is_float ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
  // There is only mip level 0, and GL's default minifying filter wants a full mip chain, without
  // which the texture could not be sampled. Linear filtering also smooths passes that read a
  // target at another size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (depth) {
    glGenTextures(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Depths are read unfiltered: a blend of two texels across an edge would be a depth where no
    // surface lies.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  }
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) DeleteTarget(t);
  return complete;
}

// Size alone decides whether the map is kept, as its format is fixed. Like EnsureTarget, it
// empties the target on failure and changes the framebuffer and texture bindings when it rebuilds.
bool EnsureShadowTarget(RenderTarget& t, int size) {
  if (t.fbo && t.width == size) return true;
  DeleteTarget(t);
  t.width = t.height = size;
  t.has_depth = true;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glGenTextures(1, &t.depth);
  glBindTexture(GL_TEXTURE_2D, t.depth);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Linear filtering with comparison gives a 2x2 percentage-closer filter per tap.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns how far the reference depth passes the test, not the
  // depth itself: 1 where it is at or before the stored depth, 0 where something nearer to the
  // light was drawn.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  // There is no colour attachment, so drawing and reading colour are turned off. Desktop GL may
  // otherwise call the framebuffer incomplete. The setting belongs to this framebuffer and does
  // not touch others.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) DeleteTarget(t);
  return complete;
}

// Works on a partly built or empty target, since unset names are 0. Clearing the size and format
// with the names makes the next Ensure call rebuild.
void DeleteTarget(RenderTarget& t) {
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteTextures(1, &t.depth);
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  t = {};
}

}  // namespace fp::gl
