/*
 * Takes the scene's HDR colour and depth to the screen through a series of full-screen triangles.
 * SceneTarget must have succeeded and the scene been drawn before Run, which reads its sizes and
 * textures from `scene_`. Occlusion and bloom each leave a texture and a ready flag, and the
 * composite uses what is ready, so an effect whose target cannot be made drops out without
 * stopping the chain. Targets persist between frames and are rebuilt when sizes change.
 */
#include "engine/render/gl/gl_post.h"

#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace fp::gl {

// The core profile refuses to draw without a vertex array, so an empty one is bound even though no
// attributes are read. The caller sets the program, target and viewport first.
void DrawFullscreen(GLuint empty_vao, DrawCounter& counter) {
  glBindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++counter.draws;
  ++counter.passes;
}

// Needs the GL context to be current still, as the targets are freed by GL calls.
PostChain::~PostChain() {
  DeleteTarget(scene_);
  DeleteTarget(ao_);
  DeleteTarget(ao_blur_);
  DeleteTarget(ldr_);
  for (RenderTarget& t : bloom_) DeleteTarget(t);
}

// Null means the target could not be made. The renderer then draws the scene without
// post-processing.
const RenderTarget* PostChain::SceneTarget(int width, int height) {
  return EnsureTarget(scene_, width, height, GL_RGBA16F, true) ? &scene_ : nullptr;
}

namespace {

// The viewport is global state and the targets differ in size, so each switch of target must set
// both.
void Bind(const RenderTarget& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, t.width, t.height);
}

void BindTexture(int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace

// Changes the program, active unit, viewport and depth, cull and blend state. On return the
// default framebuffer is bound and depth writes are on, but depth testing, culling and blending
// stay off.
void PostChain::Run(const PostEffects& fx, const Programs& programs, const ViewSetup& view,
                    int screen_width, int screen_height, GLuint empty_vao, DrawCounter& counter) {
  // The scene passes leave depth testing on and may leave culling on. Either could reject the
  // full-screen triangle.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  const int w = scene_.width, h = scene_.height;
  const PostProcessProfile& s = fx.settings;

  // 1. Ambient occlusion at half size, then a 4x4 blur that also removes the
  //    per-pixel rotation pattern of the samples.
  bool ao_ready = false;
  // The order of the tests matters: the blur target copies its size from `ao_`, which must have
  // been resized first. A 1920x1080 scene gives 960x540 for both.
  if (fx.ambientOcclusion &&
      EnsureTarget(ao_, std::max(w / 2, 1), std::max(h / 2, 1), GL_R8, false) &&
      EnsureTarget(ao_blur_, ao_.width, ao_.height, GL_R8, false)) {
    const ProgramHandle& p = Get(programs, Program::ssao);
    Bind(ao_);
    glUseProgram(p.id);
    BindTexture(kUnitMain, scene_.depth);
    // Half the view's height at distance 1, and times the aspect half its width. For 60 degrees
    // and 16:9 that is 0.577 and 1.026, enough to turn a screen position and a depth into a
    // view-space point.
    const float t = std::tan(glm::radians(view.fov_y) * 0.5f);
    glUniform4f(p.proj, view.near_clip, view.far_clip, t * view.aspect, t);
    // The texel size is that of the full-size scene, because this pass reads the scene's depth
    // while drawing at half size.
    glUniform4f(p.ao, s.aoRadius, s.aoIntensity, 1.0f / static_cast<float>(w),
                1.0f / static_cast<float>(h));
    DrawFullscreen(empty_vao, counter);
    const ProgramHandle& b = Get(programs, Program::ssao_blur);
    Bind(ao_blur_);
    glUseProgram(b.id);
    BindTexture(kUnitMain, ao_.color);
    glUniform4f(b.texel, 1.0f / static_cast<float>(ao_.width),
                1.0f / static_cast<float>(ao_.height), 0, 0);
    DrawFullscreen(empty_vao, counter);
    ao_ready = true;
  }

  // 2. Bloom: the bright parts at half size, down a chain of halvings, then
  //    back up with each level added onto the next finer one.
  bool bloom_ready = false;
  if (fx.bloom) {
    int levels = 0;
    for (int i = 0; i < kBloomLevels; ++i) {
      // Level i is the scene shifted right by i + 1. 1920x1080 gives 960x540, 480x270, 240x135,
      // 120x67 and 60x33. A 100x60 scene stops at its third level, 12x7, because one side is then
      // 8 or less.
      const int bw = std::max(w >> (i + 1), 1), bh = std::max(h >> (i + 1), 1);
      // If a level cannot be made, the levels before it are still used. `levels` counts just
      // those.
      if (!EnsureTarget(bloom_[static_cast<size_t>(i)], bw, bh, GL_RGBA16F, false)) break;
      levels = i + 1;
      if (bw <= 8 || bh <= 8) break;
    }
    if (levels > 0) {
      const ProgramHandle& pre = Get(programs, Program::bloom_prefilter);
      Bind(bloom_[0]);
      glUseProgram(pre.id);
      BindTexture(kUnitMain, scene_.color);
      // The last value is half the threshold but at least 0.05, so it stays above zero even for a
      // threshold of 0.
      glUniform4f(pre.texel, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h),
                  s.bloomThreshold, std::max(s.bloomThreshold * 0.5f, 0.05f));
      DrawFullscreen(empty_vao, counter);
      const ProgramHandle& down = Get(programs, Program::bloom_down);
      glUseProgram(down.id);
      // Each level reads the one before it, so they must run from fine to coarse. The texel size
      // passed is the source's, not that of the target.
      for (int i = 1; i < levels; ++i) {
        const RenderTarget& src = bloom_[static_cast<size_t>(i - 1)];
        Bind(bloom_[static_cast<size_t>(i)]);
        BindTexture(kUnitMain, src.color);
        glUniform4f(down.texel, 1.0f / static_cast<float>(src.width),
                    1.0f / static_cast<float>(src.height), 0, 0);
        DrawFullscreen(empty_vao, counter);
      }
      const ProgramHandle& up = Get(programs, Program::bloom_up);
      glUseProgram(up.id);
      // Each level keeps its own picture from the way down and gets the coarser one added. Five
      // levels run 4 to 3, 3 to 2, 2 to 1 and 1 to 0, so bloom_[0] ends up with the sum. With one
      // level the loop does not run and bloom_[0] is just the bright parts.
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      for (int i = levels - 2; i >= 0; --i) {
        const RenderTarget& src = bloom_[static_cast<size_t>(i + 1)];
        Bind(bloom_[static_cast<size_t>(i)]);
        BindTexture(kUnitMain, src.color);
        glUniform4f(up.texel, 1.0f / static_cast<float>(src.width),
                    1.0f / static_cast<float>(src.height), 0, 0);
        DrawFullscreen(empty_vao, counter);
      }
      glDisable(GL_BLEND);
      bloom_ready = true;
    }
  }

  // 3. Composite: occlusion, bloom, tone curve and vignette, into the picture
  //    that anti-aliasing reads, or straight onto the screen.
  const bool aa = fx.antialiasing && EnsureTarget(ldr_, w, h, GL_RGBA8, false);
  if (aa) {
    Bind(ldr_);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen_width, screen_height);
  }
  const ProgramHandle& c = Get(programs, Program::composite);
  glUseProgram(c.id);
  BindTexture(kUnitMain, scene_.color);
  // An effect that did not run gets texture 0 here and a zero in the uniform below, so a picture
  // left over from an earlier frame is not used.
  BindTexture(kUnitAux0, ao_ready ? ao_blur_.color : 0);
  BindTexture(kUnitAux1, bloom_ready ? bloom_[0].color : 0);
  glUniform4f(c.post, fx.toneMapping ? 1.0f : 0.0f, ao_ready ? 1.0f : 0.0f,
              bloom_ready ? s.bloomIntensity : 0.0f, fx.vignette ? s.vignetteIntensity : 0.0f);
  DrawFullscreen(empty_vao, counter);

  // 4. FXAA onto the screen; drawing at screen size also scales a smaller scene up.
  if (aa) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen_width, screen_height);
    const ProgramHandle& f = Get(programs, Program::fxaa);
    glUseProgram(f.id);
    BindTexture(kUnitMain, ldr_.color);
    glUniform4f(f.texel, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h), 0, 0);
    DrawFullscreen(empty_vao, counter);
  }
  // These textures are drawn into again next frame, so they must not stay bound for reading.
  // kUnitMain comes last and is left as the active unit.
  BindTexture(kUnitAux0, 0);
  BindTexture(kUnitAux1, 0);
  BindTexture(kUnitMain, 0);
  // A depth clear obeys the write mask, so leaving it off would make the next clear do nothing.
  glDepthMask(GL_TRUE);
}

}  // namespace fp::gl
