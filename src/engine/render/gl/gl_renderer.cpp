// The OpenGL 3.3 renderer. One frame, in this order:
//   1. pick the camera (Camera::Rendering); without one, clear and stop;
//   2. resolve the quality level, the camera's post-processing and the size the
//      scene is drawn at (the screen's render resolution times the camera's scale);
//   3. fit the sun's shadow map to the view and build the draw list (culling
//      and instanced batches, no GL yet);
//   4. upload the frame's instance data and uniform block in one go each;
//   5. shadow pass: depth of every caster batch into the shadow map;
//   6. scene pass into the HDR target (with post-processing), a smaller LDR
//      target (render scale without post) or the screen: opaque batches,
//      then the sky behind them, then blended meshes and particles far to near;
//   7. post chain or up-scaling blit onto the screen;
//   8. leave the default framebuffer bound with neutral state for the GUI.
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl/gl_common.h"
#include "engine/render/gl/gl_post.h"
#include "engine/render/gl/gl_resources.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_overdraw.h"
#include "engine/render/post_process.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"
#include "engine/ui/gui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fp {
namespace {

using gl::Program;

// Mirrors the Frame block of the shaders (std140: only mat4 and vec4, so no padding).
struct FrameUniforms {
  glm::mat4 view_proj, view, shadow_matrix;
  glm::vec4 camera_pos, light_dir, light_color, ambient, fog;
  glm::vec4 sky_zenith, sky_horizon, sky_ground;
  glm::vec4 shadow_params, shadow_params2, output, cam_right, cam_up;
};
static_assert(sizeof(FrameUniforms) == 3 * 64 + 13 * 16, "the Frame block is tightly packed");

// Converts display-gamma colour to linear light with the same 2.2 exponent as ToLinear in the
// shaders, so 0.5 becomes about 0.218. Negative channels are clamped first, because pow of a
// negative base with a fractional exponent gives NaN. Values above 1 pass through and grow. Alpha
// is dropped; callers that need it pass it on unconverted.
Vector3 Linear(Color c) {
  return {std::pow(std::max(c.r, 0.0f), 2.2f), std::pow(std::max(c.g, 0.0f), 2.2f),
          std::pow(std::max(c.b, 0.0f), 2.2f)};
}

// The dusk colour of the fairground, for scenes without a camera (menus drawn by the GUI).
constexpr float kNoCameraClear[3] = {0.09f, 0.10f, 0.13f};

// Owns the GL objects of the scene and shadow passes and needs a current GL context from
// construction through destruction. Between frames it keeps the draw list and the view it was
// built for, so that questions about the last picture can be answered without drawing again.
class GlRenderer final : public Renderer {
 public:
  // Builds each program up front. A failed build is logged and clears ok_ rather than stopping the
  // loop, so one run reports all broken shaders; RenderFrame then takes its path without a camera.
  GlRenderer() {
    for (int i = 0; i < static_cast<int>(Program::count); ++i) {
      std::string error;
      if (!gl::BuildProgram(gl::ShaderSources(static_cast<Program>(i)),
                            programs_[static_cast<size_t>(i)], error)) {
        Log::Error("renderer: shader " + error);
        ok_ = false;
      }
    }
    // A core profile draws nothing without a bound vertex array, even when the vertex shader works
    // from gl_VertexID alone, as the fullscreen triangle does.
    glGenVertexArrays(1, &empty_vao_);
    glGenBuffers(1, &frame_ubo_);
    glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glGenBuffers(1, &instance_vbo_);
    glGenBuffers(1, &particle_vbo_);
    MakeParticleQuad();
    // The cache must exist before the resolver is installed, since the GUI is handed a raw pointer
    // to it.
    cache_ = std::make_unique<gl::ResourceCache>();
    // The GUI shows textures (UI images) through the same GPU copies as the scene.
    GUI::SetTextureResolver(
        [](const Texture& texture, void* cache) -> void* {
          // Runs whenever the GUI resolves an image, which may upload the texture and leave it
          // bound on the active unit.
          const GLuint name = static_cast<gl::ResourceCache*>(cache)->Texture(&texture, 1);
          // The GL name travels inside the pointer value; it is a number to convert back, not an
          // address to read from.
          return reinterpret_cast<void*>(static_cast<uintptr_t>(name));
        },
        cache_.get());
    if (!ok_) Log::Error("renderer: drawing only the clear colour");
  }

  // The resolver goes first because it holds a raw pointer to cache_. The cache frees its own GL
  // objects when the members are destroyed, which is after this body, so the context must still be
  // current then.
  ~GlRenderer() override {
    GUI::SetTextureResolver(nullptr, nullptr);
    for (auto& p : programs_) gl::DeleteProgram(p);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &particle_vao_);
    GLuint buffers[] = {frame_ubo_, instance_vbo_, particle_vbo_, quad_vbo_};
    glDeleteBuffers(4, buffers);
    gl::DeleteTarget(shadow_);
    gl::DeleteTarget(scaled_);
  }

  const char* name() const override { return "opengl"; }
  const RenderStats& lastFrame() const override { return stats_; }

  void RenderFrame(Scene& scene, int width, int height) override;
  void Finish() override { glFinish(); }
  // Measures from list_ and last_view_, which belong together. A frame without a camera returns
  // before replacing either, so afterwards this still describes the last frame that had one.
  ParticleOverdraw LastParticleOverdraw() const override {
    return MeasureParticleOverdraw(list_, last_view_);
  }

 private:
  void MakeParticleQuad();
  void UploadFrame(const ViewSetup& view, const RenderSettings& rs, const Light* light,
                   const ShadowSetup& shadow, const QualityLevel& q, bool direct, float exposure);
  void ShadowPass(const ShadowSetup& shadow);
  void DrawMeshBatch(const DrawBatch& b, const QualityLevel& q);
  void DrawParticleBatch(const DrawBatch& b);
  void DrawSky(const ViewSetup& view, const RenderSettings& rs, const Light* light,
               const QualityLevel& q);
  void SetBlend(BlendMode blend);
  void Draw(GLenum mode, GLsizei count, GLsizei instances, bool indexed);

  // False once a program failed to build; it is not set back to true, so the renderer stays on the
  // clear colour for its lifetime.
  bool ok_ = true;
  gl::Programs programs_{};
  GLuint empty_vao_ = 0, frame_ubo_ = 0, instance_vbo_ = 0, particle_vbo_ = 0;
  GLuint particle_vao_ = 0, quad_vbo_ = 0;
  std::unique_ptr<gl::ResourceCache> cache_;
  gl::PostChain post_;
  // Filled in on first use by the Ensure calls in ShadowPass and RenderFrame, and released in the
  // destructor.
  gl::RenderTarget shadow_, scaled_;
  DrawList list_;
  ViewSetup last_view_;  // the camera of list_
  RenderStats stats_;
  gl::DrawCounter counter_;
  // Counts only frames drawn with a camera. The cache measures idleness with it, so GPU copies do
  // not age while no camera renders.
  int64_t frame_ = 0;
  FrameUniforms frame_uniforms_{};
};

// Records the parts of the particle vertex array that stay the same: the shared corners, and three
// instance attributes advancing once per particle. The pointers of those three are left to
// DrawParticleBatch, because they depend on where a batch starts.
void GlRenderer::MakeParticleQuad() {
  // Ordered for a triangle strip: bottom left, bottom right, top left, top right. The corners lie
  // half a unit from the centre, so a particle's size is its full width.
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  glGenVertexArrays(1, &particle_vao_);
  glBindVertexArray(particle_vao_);
  glGenBuffers(1, &quad_vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  for (GLuint i = 4; i < 7; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
}

// Issues one instanced draw and counts it, however many instances it covers. The caller must have
// bound the program and vertex array; indexed draws read 32-bit indices from the element buffer
// recorded in that array.
void GlRenderer::Draw(GLenum mode, GLsizei count, GLsizei instances, bool indexed) {
  if (indexed)
    glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, instances);
  else
    glDrawArraysInstanced(mode, 0, count, instances);
  ++counter_.draws;
}

void GlRenderer::SetBlend(BlendMode blend) {
  if (blend == BlendMode::opaque) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  // Additive adds colour scaled by alpha, so the order of sprites does not matter. Alpha blending
  // treats the alpha channel separately to accumulate coverage: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5
  // = 0.75, where using GL_SRC_ALPHA for it too would give 0.5.
  if (blend == BlendMode::additive)
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Gathers what the passes share into one block and sends it in a single call, so it has to run
// before the first draw that reads the block. `light` may be null. `direct` means no post chain
// follows, which makes the scene shaders apply the tone curve themselves.
void GlRenderer::UploadFrame(const ViewSetup& view, const RenderSettings& rs, const Light* light,
                             const ShadowSetup& shadow, const QualityLevel& q, bool direct,
                             float exposure) {
  FrameUniforms& u = frame_uniforms_;
  u.view_proj = view.view_projection;
  u.view = view.view;
  u.shadow_matrix = shadow.view_projection;
  u.camera_pos = glm::vec4(view.position, Time::time);
  if (light) {
    // The shaders want the direction towards the light, hence the minus. A w of 1 lets the direct
    // term through.
    u.light_dir = glm::vec4(-light->direction(), 1);
    u.light_color = glm::vec4(Linear(light->color) * light->intensity,
                              std::clamp(light->shadowStrength, 0.0f, 1.0f));
  } else {
    // Without a light the direction is still a unit vector, because the shaders build half vectors
    // from it and the sky uses it too; the w of 0 removes the direct term.
    u.light_dir = glm::vec4(glm::normalize(Vector3(0.3f, 0.7f, -0.5f)), 0);
    u.light_color = glm::vec4(0);
  }
  u.ambient = glm::vec4(Linear(rs.ambientLight) * rs.ambientIntensity, 1);
  // Fog that is switched off becomes density 0: the shader's exp(-d * d) is then 1 and colours
  // stay as they are.
  u.fog = glm::vec4(Linear(rs.fogColor), rs.fog ? std::max(rs.fogDensity, 0.0f) : 0.0f);
  if (rs.skyIndex >= 0) {
    const SkyMaterial& sky = Skies::Get(rs.skyIndex);
    u.sky_zenith = glm::vec4(Linear(sky.zenith), 1);
    u.sky_horizon = glm::vec4(Linear(sky.horizon), 1);
    u.sky_ground = glm::vec4(Linear(sky.ground), 1);
  } else {
    // Reflections on lit surfaces sample the sky gradient even when there is no sky, so all three
    // bands take the ambient colour and the gradient turns flat.
    u.sky_zenith = u.sky_horizon = u.sky_ground = glm::vec4(u.ambient);
  }
  // Hard shadows take one filtered lookup; soft ones as many as the quality allows.
  const bool hard = light && light->shadows == LightShadows::hard;
  const float taps = static_cast<float>(hard ? 1 : q.shadowTaps);
  // Shadows fade out over the last fifth of their distance: with 100 m, the fade runs from 80 m to
  // 100 m. The texel size is the inverse of the resolution and is only computed for an enabled
  // shadow, whose resolution is set.
  u.shadow_params = glm::vec4(shadow.enabled ? 1.0f : 0.0f,
                              shadow.enabled ? 1.0f / static_cast<float>(shadow.resolution) : 0.0f,
                              shadow.distance * 0.8f, shadow.distance);
  const float normal_bias = light ? light->shadowNormalBias : 1.0f;
  const float bias_m = light ? light->shadowBias : 0.05f;
  // The shader subtracts this from a depth in 0..1, so metres are divided by the depth range: 0.05
  // m over a range of 200 m gives 0.00025. A range of 0 gives no bias instead of a division by
  // zero.
  const float bias = shadow.depth_range > 0 ? bias_m / shadow.depth_range : 0.0f;
  // The offset along the normal scales with the size of a shadow texel in the world, so a coarser
  // map pushes its lookups further out.
  u.shadow_params2 = glm::vec4(taps, shadow.texel_world * normal_bias, bias, 0);
  u.output = glm::vec4(direct ? 1.0f : 0.0f, exposure, 0, 0);
  // The first two columns of the inverse view matrix are the camera's right and up axes in world
  // space. The particle vertex shader spans its quads with them, which turns each sprite to the
  // camera.
  const Matrix4 inv_view = glm::inverse(view.view);
  u.cam_right = glm::vec4(glm::normalize(Vector3(inv_view[0])), 0);
  u.cam_up = glm::vec4(glm::normalize(Vector3(inv_view[1])), 0);
  glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameUniforms), &u);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  // The block stays attached to this binding point for the rest of the frame, so the passes need
  // not bind it again.
  glBindBufferBase(GL_UNIFORM_BUFFER, gl::kFrameBlockBinding, frame_ubo_);
}

// Draws depth only, from the light's view. It leaves its own framebuffer, viewport and cull state
// behind, which RenderFrame and the batch methods set again before the scene is drawn.
void GlRenderer::ShadowPass(const ShadowSetup& shadow) {
  if (!gl::EnsureShadowTarget(shadow_, shadow.resolution)) return;
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
  glViewport(0, 0, shadow_.width, shadow_.height);
  // glClear obeys the depth mask, so with writes off the previous frame's depths would survive the
  // clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Both faces: planes and open shapes cast too; the bias keeps lit faces clean.
  glDisable(GL_CULL_FACE);
  // Pushes stored depths away from the light, more on surfaces steep to it, so that a surface does
  // not shadow itself. It is switched off again below because the scene pass would be offset as
  // well.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.1f, 2.0f);
  const gl::ProgramHandle& p = gl::Get(programs_, Program::shadow_depth);
  glUseProgram(p.id);
  glUniformMatrix4fv(p.light_vp, 1, GL_FALSE, &shadow.view_projection[0][0]);
  for (const DrawBatch& b : list_.shadow_casters) {
    // Fetched before the vertex array is bound: a first use uploads the mesh and ends by unbinding
    // the vertex array.
    const auto& mesh = cache_->Mesh(*b.mesh);
    glBindVertexArray(mesh.vao);
    // glVertexAttribPointer records whichever buffer is bound here. The batch's start goes into
    // the offsets because GL 3.3 has no base instance: with first = 10, column 2 starts at 10 * 64
    // + 2 * 16 = 672 bytes.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(
          4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4),
          reinterpret_cast<void*>(b.first * sizeof(Matrix4) + c * sizeof(glm::vec4)));
    Draw(GL_TRIANGLES, mesh.index_count, static_cast<GLsizei>(b.count), true);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws one batch with all state it depends on set afresh: program, material uniforms, textures,
// culling and blending. Batches can therefore follow each other in any order as far as GL state
// goes; depth writes are the exception and belong to RenderFrame.
void GlRenderer::DrawMeshBatch(const DrawBatch& b, const QualityLevel& q) {
  const Material& m = *b.material;
  Program kind = Program::lit;
  switch (m.shader) {
    case ShaderKind::lit:
      kind = Program::lit;
      break;
    case ShaderKind::terrain:
      kind = Program::terrain;
      break;
    case ShaderKind::tyre:
      kind = Program::tyre;
      break;
    case ShaderKind::unlit:
    // A particle material placed on a mesh has no camera-facing quad to draw, so it is shown as a
    // plain unlit surface.
    case ShaderKind::particle:
      kind = Program::unlit;
      break;
  }
  const gl::ProgramHandle& p = gl::Get(programs_, kind);
  glUseProgram(p.id);
  const Vector3 color = Linear(m.color);
  glUniform4f(p.color, color.r, color.g, color.b, m.color.a);
  const Vector3 emission = Linear(m.emission);
  glUniform4f(p.emission, emission.r, emission.g, emission.b, 0);
  // The named values have defaults for materials that do not set them. Bump power and lights are
  // read by the tyre variant alone, so sending them to the other programs has no effect.
  glUniform4f(p.surface, m.smoothness, m.metallic, m.GetFloat("_BumpPower", 1.0f),
              m.GetFloat("_Lights", 0.0f));
  glUniform4f(p.flags, b.receive_shadows ? 1.0f : 0.0f, m.GetFloat("_SplatTiling", 1.0f),
              m.doubleSided ? 1.0f : 0.0f, 0);
  glUniform4f(p.tex_st, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
  // The unit is chosen before the cache is asked, because the cache may bind the texture to upload
  // it and would otherwise replace the binding of another unit. A material without a texture gets
  // the white one, leaving its colour unchanged.
  glActiveTexture(GL_TEXTURE0 + gl::kUnitMain);
  glBindTexture(GL_TEXTURE_2D, cache_->Texture(m.mainTexture.get(), q.anisotropy));
  if (m.shader == ShaderKind::terrain) {
    const TextureRef splat = m.GetTexture("_SplatTex");
    glActiveTexture(GL_TEXTURE0 + gl::kUnitSplat);
    glBindTexture(GL_TEXTURE_2D, cache_->Texture(splat.get(), q.anisotropy));
  }
  // Set both ways for each batch, as the sky, a particle batch or an earlier material may have
  // left culling off.
  if (m.doubleSided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  SetBlend(m.blend);
  // Asking the cache may unbind the vertex array, so the bind comes after it. The instance
  // pointers are then aimed at this batch's matrices, overwriting those the shadow pass left in
  // the same array.
  const auto& mesh = cache_->Mesh(*b.mesh);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(
        4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4),
        reinterpret_cast<void*>(b.first * sizeof(Matrix4) + c * sizeof(glm::vec4)));
  Draw(GL_TRIANGLES, mesh.index_count, static_cast<GLsizei>(b.count), true);
}

// Draws one batch of sprites as instances of the shared quad. Depth writes must already be off, as
// they are in RenderFrame's transparent loop, or overlapping sprites would cut into each other.
void GlRenderer::DrawParticleBatch(const DrawBatch& b) {
  const Material& m = *b.material;
  const gl::ProgramHandle& p = gl::Get(programs_, Program::particles);
  glUseProgram(p.id);
  const Vector3 color = Linear(m.color);
  glUniform4f(p.color, color.r, color.g, color.b, m.color.a);
  glUniform4f(p.flags, m.blend == BlendMode::additive ? 1.0f : 0.0f, 0, 0, 0);
  glActiveTexture(GL_TEXTURE0 + gl::kUnitMain);
  // Never anisotropic: a sprite faces the camera, so there is no slant for it to sharpen,
  // and on large blended quads it only multiplies the samples.
  glBindTexture(GL_TEXTURE_2D, cache_->Texture(m.mainTexture.get(), 1));
  glDisable(GL_CULL_FACE);
  // A sprite's outline lives in its alpha, so a material marked opaque is alpha blended; without
  // blending its whole square would show.
  SetBlend(m.blend == BlendMode::opaque ? BlendMode::alpha : m.blend);
  glBindVertexArray(particle_vao_);
  // The vertex array is shared by all particle batches, so the three pointers are moved to this
  // batch's first particle each time.
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  const size_t base = b.first * sizeof(ParticleInstance);
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
  Draw(GL_TRIANGLE_STRIP, 4, static_cast<GLsizei>(b.count), false);
}

// Fills the pixels that the opaque meshes left at the far plane. The caller must check that
// skyIndex is not negative, and it runs after the opaque batches so that covered pixels cost no
// sky shading.
void GlRenderer::DrawSky(const ViewSetup& view, const RenderSettings& rs, const Light* light,
                         const QualityLevel& q) {
  const SkyMaterial& sky = Skies::Get(rs.skyIndex);
  const gl::ProgramHandle& p = gl::Get(programs_, Program::sky);
  glUseProgram(p.id);
  // Lets the fragment shader turn a screen position back into a world-space view ray.
  const Matrix4 inv = glm::inverse(view.view_projection);
  glUniformMatrix4fv(p.inv_view_proj, 1, GL_FALSE, &inv[0][0]);
  const Vector3 sun = Linear(sky.sunColor);
  // The size is given in degrees and sent in radians. Without a light it is 0, which the shader
  // takes as no disc and no moon.
  glUniform4f(p.sun_color, sun.r, sun.g, sun.b, light ? glm::radians(sky.sunSize) : 0.0f);
  glUniform4f(p.sky_params, sky.sunGlow, sky.cloudCover, sky.stars, sky.moonPhase);
  const Vector3 cloud = Linear(sky.cloudColor);
  glUniform4f(p.cloud_color, cloud.r, cloud.g, cloud.b,
              q.clouds && sky.cloudCover > 0 ? 1.0f : 0.0f);
  // How much of the horizon the fog swallows, judged at a few hundred metres.
  const float haze = rs.fog ? std::clamp(1.0f - rs.FogFactor(450.0f), 0.0f, 1.0f) * 0.85f : 0.0f;
  glUniform4f(p.sky_flags, sky.night ? 1.0f : 0.0f, haze, 0, 0);
  // Behind everything: depth 1 passes only where nothing was drawn.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  gl::DrawFullscreen(empty_vao_, counter_);
  --counter_.passes;  // the sky is part of the scene, not a post pass
  // The blended batches that follow expect the scene's usual depth test.
  glDepthFunc(GL_LESS);
}

// Renders one frame in the order given at the top. The order matters: instance data and the
// uniform block are uploaded before any draw reads them, the shadow map is finished before the
// scene samples it, and the scene is complete before it is post-processed or scaled.
void GlRenderer::RenderFrame(Scene& scene, int width, int height) {
  stats_ = {};
  counter_ = {};
  // A size of zero, as from a minimised window, would give an empty target and an undefined aspect
  // ratio, so at least one pixel is assumed.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Failed shaders are treated like a missing camera: the screen is cleared, and the statistics
  // stay at their reset values.
  Camera* camera = ok_ ? Camera::Rendering() : nullptr;
  if (!camera) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(kNoCameraClear[0], kNoCameraClear[1], kNoCameraClear[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  stats_.camera = true;
  const QualityLevel& q = QualitySettings::current();
  const RenderSettings& rs = RenderSettings::Of(scene);
  const PostProcessLayer* layer = camera->GetComponent<PostProcessLayer>();
  const PostEffects fx = ResolvePostEffects(
      layer && layer->enabled() && layer->profile ? layer->profile.get() : nullptr, q);
  // The screen's render resolution (the same for every camera), then the camera's own scale.
  const PixelSize scene_size = Screen::SceneSize(width, height);
  const float scale = Camera::ClampRenderScale(camera->renderScale);
  // Rounded to the nearest pixel and kept at 1 or more: 1366 pixels at a scale of 0.75 are 1024.5
  // and become 1025.
  const int rw =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(scene_size.width) * scale)));
  const int rh =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(scene_size.height) * scale)));
  stats_.sceneWidth = rw;
  stats_.sceneHeight = rh;

  const ViewSetup view = MakeViewSetup(*camera, rw, rh);
  last_view_ = view;
  const Light* light = Light::Main();
  ShadowSetup shadow;
  // Fitting a shadow is skipped when nothing would show it: quality without shadows, no light, a
  // light that casts none, or one with no intensity.
  if (q.shadows && light && light->shadows != LightShadows::none && light->intensity > 0)
    shadow = FitShadow(view, light->direction(), q.shadowDistance, q.shadowResolution);
  BuildDrawList(view, &shadow, list_);

  // The instances of all batches go up in one buffer, and each batch finds its own through
  // `first`. Allocating the store anew each frame lets the driver avoid waiting for draws still
  // using the old one.
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list_.instances.size() * sizeof(Matrix4)),
               list_.instances.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(list_.particle_instances.size() * sizeof(ParticleInstance)),
               list_.particle_instances.data(), GL_STREAM_DRAW);
  // Where the scene goes: the HDR target for the post chain, a smaller target
  // to be scaled up, or the screen itself.
  const gl::RenderTarget* target = fx.enabled ? post_.SceneTarget(rw, rh) : nullptr;
  // If the HDR target is not available, the frame falls back to the direct path and is drawn
  // without post-processing.
  const bool post = target != nullptr;
  if (!post && (rw != width || rh != height) && gl::EnsureTarget(scaled_, rw, rh, GL_RGBA8, true))
    target = &scaled_;
  UploadFrame(view, rs, light, shadow, q, !post, post ? fx.settings.exposure : 1.0f);

  if (shadow.enabled) ShadowPass(shadow);

  glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : 0);
  glViewport(0, 0, rw, rh);

  Vector3 clear = Linear(camera->backgroundColor);
  // A clear does not pass through a shader. In the direct path the colour must therefore already
  // be display-ready; with post-processing it is linear, and the tone curve is applied to it
  // later.
  if (!post)
    clear = {camera->backgroundColor.r, camera->backgroundColor.g, camera->backgroundColor.b};
  glClearColor(clear.r, clear.g, clear.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CW);  // the game's meshes wind clockwise seen from outside
  glCullFace(GL_BACK);
  glActiveTexture(GL_TEXTURE0 + gl::kUnitShadow);
  // Bound after the shadow pass, as a texture must not be sampled while it is being rendered to.
  // The unit is stated explicitly because uploads bind on whichever unit is active.
  glBindTexture(GL_TEXTURE_2D, shadow.enabled ? shadow_.depth : 0);

  for (const DrawBatch& b : list_.opaque) DrawMeshBatch(b, q);
  if (camera->clearFlags == CameraClear::skybox && rs.skyIndex >= 0) DrawSky(view, rs, light, q);
  // Blended surfaces are still hidden by nearer opaque ones but write no depth, so one does not
  // block another drawn after it.
  glDepthMask(GL_FALSE);
  for (const DrawBatch& b : list_.transparent) {
    if (b.particles)
      DrawParticleBatch(b);
    else
      DrawMeshBatch(b, q);
  }
  // Writes must be on again, since later depth clears, including the one in a frame without a
  // camera, obey the mask.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  if (post) {
    post_.Run(fx, programs_, view, width, height, empty_vao_, counter_);
  } else if (target) {
    // Only the colour is copied, with linear filtering as the sizes differ. Tone mapping was
    // already done in the scene shaders, so no further shading is needed.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, rw, rh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    ++counter_.passes;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glActiveTexture(GL_TEXTURE0 + gl::kUnitShadow);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glUseProgram(0);

  // Hands over the number of the frame just drawn, then advances it, which keeps this counter in
  // step with the cache's own.
  cache_->EndFrame(frame_++);
  stats_.drawCalls = counter_.draws;
  stats_.postPasses = counter_.passes;
  stats_.sceneBatches = static_cast<int>(list_.opaque.size());
  // Blended meshes count as scene batches; particle batches are left out.
  for (const DrawBatch& b : list_.transparent)
    if (!b.particles) ++stats_.sceneBatches;
  stats_.shadowBatches = static_cast<int>(list_.shadow_casters.size());
  stats_.instances = list_.renderers_visible;
  stats_.culled = list_.renderers_culled;
  stats_.particles = list_.particles_visible;
  stats_.triangles = list_.triangles;
}

}  // namespace

// A GL context must be current, because the constructor compiles shaders and creates buffers at
// once.
std::unique_ptr<Renderer> MakeGlRenderer() {
  return std::make_unique<GlRenderer>();
}

// Compiles and links the programs for desktop GL or GLES and returns one message per failure. An
// empty result can also mean that the check could not run, which `supported` tells apart; it may
// be null. Needs a current GL context.
std::vector<std::string> CheckShaderSources(bool gles, bool* supported) {
  std::vector<std::string> problems;
  // A desktop driver accepts GLSL ES sources only with this extension, so without it the ES check
  // is skipped rather than reported as failures.
  const bool can = !gles || epoxy_has_gl_extension("GL_ARB_ES3_compatibility");
  if (supported) *supported = can;
  if (!can) return problems;
  for (int i = 0; i < static_cast<int>(Program::count); ++i) {
    gl::ProgramHandle p;
    std::string error;
    const auto sources = gl::ShaderSources(static_cast<Program>(i),
                                           gles ? gl::kGlesVersionLine : "#version 330 core");
    if (gl::BuildProgram(sources, p, error))
      gl::DeleteProgram(p);
    else
      problems.push_back(error);
  }
  return problems;
}

}  // namespace fp
