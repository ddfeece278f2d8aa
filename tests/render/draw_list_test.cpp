// Culling and batching, the CPU half of the renderer, on scenes built headless.
#include "engine/render/draw_list.h"

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality.h"

#include "fixtures/render_demo_scene.h"
#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace fp {
namespace {

// A camera at the origin looking along +z, and whatever the test adds.
class DrawListTest : public ::testing::Test {
 protected:
  // The callback has already run when the constructor returns, so a test may use camera_ and its
  // own pointers straight after Build. Those pointers are borrowed from the scene that app_ holds:
  // calling Build again or dropping app_ leaves them dangling.
  void Build(const std::function<void(Scene&)>& extra) {
    app_ = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      camera_ = scene.CreateGameObject("Camera")->AddComponent<Camera>();
      // The far plane is part of what the tests measure. The furthest barrier stands at 5 + 3 x 49
      // = 152 m and is seen, while a box at 500 m is culled.
      camera_->farClipPlane = 200;
      extra(scene);
    });
  }
  // The view is made anew from the camera on each call, so a test can change the mask or move
  // things between two calls and compare the lists. Without a shadow setup the list is built for
  // the camera alone.
  DrawList Draw(const ShadowSetup* shadow = nullptr) {
    DrawList list;
    BuildDrawList(MakeViewSetup(*camera_, 1280, 720), shadow, list);
    return list;
  }
  std::unique_ptr<test::HeadlessApp> app_;
  Camera* camera_ = nullptr;
};

// A batch needs the same mesh and the same material. Box with concrete, box with red and sphere
// with red make three batches, although the boxes share a mesh and two of the groups share a
// material.
TEST_F(DrawListTest, RepeatedMeshAndMaterialIsOneInstancedBatch) {
  const MaterialRef concrete = MakeLitMaterial("Concrete", {0.7f, 0.7f, 0.7f, 1});
  const MaterialRef red = MakeLitMaterial("Red", {1, 0, 0, 1});
  Build([&](Scene& scene) {
    for (int i = 0; i < 50; ++i)
      CreateMeshObject(scene, "Barrier", Meshes::Box(), concrete,
                       {-3, 0, 5.0f + 3 * static_cast<float>(i)});
    for (int i = 0; i < 5; ++i)
      CreateMeshObject(scene, "Banner", Meshes::Box(), red,
                       {3, 0, 5.0f + 3 * static_cast<float>(i)});
    CreateMeshObject(scene, "Ball", Meshes::Sphere(), red, {0, 0, 10});
  });
  const DrawList list = Draw();
  ASSERT_EQ(list.opaque.size(), 3u);
  int largest = 0;
  // The order of the batches is not part of the contract, so the barriers' batch is found by its
  // size rather than by its index.
  for (const DrawBatch& b : list.opaque) largest = std::max(largest, static_cast<int>(b.count));
  EXPECT_EQ(largest, 50);
  EXPECT_EQ(list.renderers_visible, 56);
  // All batches share this one array of matrices, and each owns the range from first to first +
  // count. Column 3 of a matrix is its translation, so the x found there tells which group an
  // instance came from.
  EXPECT_EQ(list.instances.size(), 56u);
  // A box has 6 faces of 2 triangles, hence 12 each: 600 for the barriers and 60 for the banners,
  // plus the sphere's own.
  EXPECT_EQ(list.triangles, 50 * 12 + 5 * 12 + Meshes::Sphere()->triangleCount());
  // Each batch's instances are its own renderers' matrices.
  for (const DrawBatch& b : list.opaque)
    for (uint32_t i = b.first; i < b.first + b.count; ++i)
      EXPECT_EQ(list.instances[i][3].x,
                b.mesh == Meshes::Sphere().get() ? 0.0f : (b.count == 50 ? -3.0f : 3.0f));
}

TEST_F(DrawListTest, WhatTheCameraCannotSeeIsCulledAndWhatIsSwitchedOffIsSkipped) {
  GameObject* hidden = nullptr;
  GameObject* off_layer = nullptr;
  Build([&](Scene& scene) {
    CreateMeshObject(scene, "Ahead", Meshes::Box(), nullptr, {0, 0, 10});
    CreateMeshObject(scene, "Behind", Meshes::Box(), nullptr, {0, 0, -10});
    // Seen from the origin this box is atan(100 / 10), about 84 degrees, off the view axis, far
    // outside the side planes.
    CreateMeshObject(scene, "FarLeft", Meshes::Box(), nullptr, {-100, 0, 10});
    CreateMeshObject(scene, "TooFar", Meshes::Box(), nullptr, {0, 0, 500});
    hidden = CreateMeshObject(scene, "Hidden", Meshes::Box(), nullptr, {0, 1, 10});
    hidden->SetActive(false);
    off_layer = CreateMeshObject(scene, "OtherLayer", Meshes::Box(), nullptr, {0, 2, 10});
    off_layer->SetLayer(5);
  });
  // Clears bit 5 alone, so layer 5 is hidden and the other layers stay visible.
  camera_->cullingMask = ~(1u << 5);
  DrawList list = Draw();
  EXPECT_EQ(list.renderers_visible, 1);
  // Culled counts what the view volume rejects: behind, far left and too far. The inactive object
  // and the masked one appear in neither number, so 1 + 3 covers four of the six objects.
  EXPECT_EQ(list.renderers_culled, 3);
  hidden->SetActive(true);
  camera_->cullingMask = kAllLayers;
  list = Draw();
  EXPECT_EQ(list.renderers_visible, 3);
  ASSERT_EQ(list.opaque.size(), 1u) << "same mesh, same (default) material";
}

// Depth from the light does not depend on colour, so casters are grouped by mesh only, and they
// are chosen by the light's volume instead of the camera's.
TEST_F(DrawListTest, ShadowCastersOutsideTheViewStillCastAndBatchByMeshAlone) {
  Build([&](Scene& scene) {
    CreateMeshObject(scene, "InView", Meshes::Box(), MakeLitMaterial("A", {1, 1, 1, 1}),
                     {0, 0, 10});
    CreateMeshObject(scene, "OtherMaterial", Meshes::Box(), MakeLitMaterial("B", {1, 0, 1, 1}),
                     {2, 0, 12});
    // Behind the camera, on the sun's side of the view: its shadow falls into it.
    CreateMeshObject(scene, "BehindTall", Meshes::Box(), nullptr, {0, 0, -2}, {1, 8, 1});
    GameObject* no_shadow =
        CreateMeshObject(scene, "NoShadow", Meshes::Box(), nullptr, {-2, 0, 10});
    no_shadow->GetComponent<MeshRenderer>()->castShadows = false;
    // The glass is in view and counts as visible, but its blend mode sends it to the transparent
    // list and keeps it out of the casters.
    auto glass = MakeLitMaterial("Glass", {1, 1, 1, 0.5f});
    glass->blend = BlendMode::alpha;
    CreateMeshObject(scene, "Glass", Meshes::Box(), glass, {1, 0, 8});
  });
  // The same view must go into FitShadow and BuildDrawList, since the shadow volume is fitted to
  // it. The sun here stands at 45 degrees, so a shadow moves one metre ahead for each metre it
  // drops, which carries the tall box's shadow past the camera.
  const ViewSetup view = MakeViewSetup(*camera_, 1280, 720);
  // Light travelling forward and down: what stands behind the camera throws shadow ahead.
  const ShadowSetup shadow = FitShadow(view, glm::normalize(Vector3(0, -1, 1)), 40, 1024);
  DrawList list;
  BuildDrawList(view, &shadow, list);
  // In view are the two opaque casters, the non-caster and the glass. The tall box behind the
  // camera is missing here yet counts among the casters below.
  EXPECT_EQ(list.renderers_visible, 4);
  EXPECT_EQ(list.shadow_casters_count, 3)
      << "in view, behind the camera; not the non-caster or the glass";
  ASSERT_EQ(list.shadow_casters.size(), 1u) << "one box mesh, whatever the materials";
  EXPECT_EQ(list.shadow_casters[0].count, 3u);
  EXPECT_EQ(list.transparent.size(), 1u);
}

TEST_F(DrawListTest, BlendedWorkIsSortedByQueueThenFarToNear) {
  Build([&](Scene& scene) {
    for (float z : {10.0f, 30.0f, 20.0f}) {
      // Each pane gets a material of its own, so equal looks do not merge them and the sort can be
      // read from three separate entries.
      auto glass = MakeLitMaterial("Glass", {1, 1, 1, 0.5f});
      glass->blend = BlendMode::alpha;
      CreateMeshObject(scene, "Pane", Meshes::Plane(), glass, {0, 0, z});
    }
    GameObject* smoke = scene.CreateGameObject("Smoke");
    smoke->transform().SetPosition({0, 0, 5});
    auto* ps = smoke->AddComponent<ParticleSystem>();
    ps->material = MakeParticleMaterial("Smoke", "Particles/smoke", BlendMode::alpha, 3100);
    ps->startSpeed = {0, 0};
    ps->Emit(4);
  });
  // Emitted particles reach the draw list only after a frame has updated the system.
  app_->RunFrames(1);
  const DrawList list = Draw();
  ASSERT_EQ(list.transparent.size(), 4u);
  EXPECT_FLOAT_EQ(list.transparent[0].depth, 30);
  EXPECT_FLOAT_EQ(list.transparent[1].depth, 20);
  EXPECT_FLOAT_EQ(list.transparent[2].depth, 10);
  EXPECT_NE(list.transparent[3].particles, nullptr)
      << "the higher queue draws last, wherever it is";
  // A particle system is one entry whatever its size; count holds its puffs, here the 4 emitted.
  EXPECT_EQ(list.transparent[3].count, 4u);
  EXPECT_EQ(list.particles_visible, 4);
}

// Merging happens after the sort and only between neighbours. With one material shared by the
// panes the three become one call, and their instances must keep the sorted order, or nearer panes
// would blend before farther ones.
TEST_F(DrawListTest, BlendedNeighboursThatMatchShareACallInFarToNearOrder) {
  Build([&](Scene& scene) {
    auto glass = MakeLitMaterial("Glass", {1, 1, 1, 0.5f});
    glass->blend = BlendMode::alpha;
    for (float z : {10.0f, 30.0f, 20.0f})
      CreateMeshObject(scene, "Pane", Meshes::Plane(), glass, {0, 0, z});
  });
  const DrawList list = Draw();
  ASSERT_EQ(list.transparent.size(), 1u);
  ASSERT_EQ(list.transparent[0].count, 3u);
  const uint32_t f = list.transparent[0].first;
  EXPECT_EQ(list.instances[f][3].z, 30);
  EXPECT_EQ(list.instances[f + 1][3].z, 20);
  EXPECT_EQ(list.instances[f + 2][3].z, 10);
}

TEST_F(DrawListTest, ParticlesOutOfViewAreNotDrawn) {
  ParticleSystem* ps = nullptr;
  Build([&](Scene& scene) {
    GameObject* o = scene.CreateGameObject("Dust");
    o->transform().SetPosition({0, 0, -20});
    ps = o->AddComponent<ParticleSystem>();
    // Without speed the puffs stay behind the camera; drifting ones could stretch the bounds into
    // view.
    ps->startSpeed = {0, 0};
    ps->Emit(10);
  });
  app_->RunFrames(1);
  EXPECT_EQ(ps->particleCount(), 10) << "the particles exist headless";
  EXPECT_EQ(Draw().particle_systems_visible, 0);
  ps->transform().SetPosition({0, 0, 20});
  // Emitting afresh after the move puts all ten puffs at the new place, so the result does not
  // depend on whether live puffs follow their emitter.
  ps->Clear();
  ps->Emit(10);
  app_->RunFrames(1);
  EXPECT_EQ(Draw().particle_systems_visible, 1);
}

// Smoke the camera drives into: a puff fades out over the last two of its sizes before the
// camera comes within half a size, where it is gone; none is drawn larger than 0.3 of the
// screen's height.
TEST_F(DrawListTest, PuffsNearTheCameraFadeAndNoneFillsTheScreen) {
  ParticleSystem* ps = nullptr;
  Build([&](Scene& scene) {
    ps = scene.CreateGameObject("Smoke")->AddComponent<ParticleSystem>();
    ps->startSpeed = {0, 0};
    ps->startSize = {3, 3};
    ps->startLifetime = {100, 100};
    ps->startColor = {{0.2f, 0.2f, 0.2f, 0.8f}, {0.2f, 0.2f, 0.2f, 0.8f}};
    // No fade over age, a long life and no emission of its own leave camera distance as the only
    // thing that changes the one puff's alpha.
    ps->fadeIn = ps->fadeOut = 0;
    ps->emissionRate = 0;
  });
  struct Case {
    float depth;  // m in front of the camera
    float alpha;  // as drawn; 0 is not drawn
  };
  // The view is 2 x depth x tan_half high, so 0.3 of it is 0.6 x depth x tan_half. With a 60
  // degree field of view that would be 2.77 m at 8 m, under the puff's 3 m.
  const float tan_half = std::tan(glm::radians(camera_->fieldOfView) * 0.5f);
  // For a 3 m puff the fade runs from 1.5 m (half a size) to 7.5 m (two and a half sizes). At 4.5
  // m it is (4.5 - 1.5) / 6 = 0.5 of the way, and 0.5 x 0.8 gives 0.4.
  const Case cases[] = {
      {100, 0.8f},   // far: as it is
      {8, 0.8f},     // two and a half sizes away: still fully shown
      {4.5f, 0.4f},  // half way through the fade
      {1.4f, 0},     // within half a size: gone
  };
  for (const Case& c : cases) {
    ps->Clear();
    ps->transform().SetPosition({0, 0, c.depth});
    ps->Emit(1);
    app_->RunFrames(1);  // into the bounds the renderer culls by
    const DrawList list = Draw();
    // A fully faded puff is left out of the list, not stored with zero alpha, so there is no
    // instance 0 to look at.
    if (c.alpha == 0) {
      EXPECT_EQ(list.particles_visible, 0) << c.depth;
      continue;
    }
    ASSERT_EQ(list.particle_instances.size(), 1u) << c.depth;
    EXPECT_NEAR(list.particle_instances[0].color.a, c.alpha, 1e-3f) << c.depth;
    // 0.3 of the screen's height at that depth, or the puff's own 3 m.
    EXPECT_NEAR(list.particle_instances[0].position_size.w,
                std::min(0.6f * tan_half * c.depth, 3.0f), 1e-3f)
        << c.depth;
  }
}

// Hundreds of puffs over the whole view are thinned to the budget, the same ones in every
// frame, and the ones left are more opaque.
TEST_F(DrawListTest, AFrameOfSmokeKeepsWithinItsOverdrawBudget) {
  ParticleSystem* ps = nullptr;
  Build([&](Scene& scene) {
    GameObject* o = scene.CreateGameObject("Smoke");
    o->transform().SetPosition({0, 0, 30});
    ps = o->AddComponent<ParticleSystem>();
    ps->startSpeed = {0, 0};
    ps->startSize = {6, 6};
    ps->startLifetime = {100, 100};
    ps->shapeRadius = 8;
    ps->startColor = {{0.2f, 0.2f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.2f, 0.3f}};
    ps->fadeIn = ps->fadeOut = 0;
    ps->emissionRate = 0;
    ps->Emit(400);
  });
  app_->RunFrames(1);
  const DrawList list = Draw();
  // Kept as a variable so that the budget can be raised below; Draw makes a view of its own and
  // would not see the change.
  ViewSetup view = MakeViewSetup(*camera_, 1280, 720);
  EXPECT_LE(list.particle_screens, view.particle_budget * 1.001f);
  EXPECT_GT(list.particle_screens, view.particle_budget * 0.8f) << "not thinned more than needed";
  EXPECT_GT(list.particles_thinned, 100);
  // Each puff is either drawn or thinned. The sum of 400 also shows that none was lost to culling
  // or to the near fade.
  EXPECT_EQ(list.particles_visible + list.particles_thinned, 400);
  EXPECT_GT(list.particle_instances[0].color.a, 0.3f) << "a kept puff stands for those left out";
  // No frame runs between the two lists, so equal input must give an equal choice. A choice that
  // varied would make the smoke flicker.
  const DrawList again = Draw();
  EXPECT_EQ(again.particles_visible, list.particles_visible) << "the same puffs every frame";

  view.particle_budget = 100;  // a budget the frame is within draws everything as it is
  DrawList all;
  BuildDrawList(view, nullptr, all);
  EXPECT_EQ(all.particles_visible, 400);
  EXPECT_EQ(all.particles_thinned, 0);
  EXPECT_NEAR(all.particle_instances[0].color.a, 0.3f, 1e-6f);
}

TEST(RenderDemoScene, BuildsHeadlessAndFitsTheDrawCallBudget) {
  test::HeadlessApp app([](Scene& scene) { BuildRenderDemoScene(scene, {}); });
  app.RunFrames(3);
  Camera* camera = Camera::Rendering();
  ASSERT_NE(camera, nullptr);
  const QualityLevel& q = QualitySettings::Level(2);
  ASSERT_NE(Light::Main(), nullptr);
  const ViewSetup view = MakeViewSetup(*camera, 1280, 720);
  const ShadowSetup shadow =
      FitShadow(view, Light::Main()->direction(), q.shadowDistance, q.shadowResolution);
  DrawList list;
  BuildDrawList(view, &shadow, list);
  EXPECT_GT(list.renderers_visible, 100);
  EXPECT_GT(list.particles_visible, 100) << "prewarmed smoke and dirt are in the air";
  // Scene batches, shadow batches, the sky and at most 16 post passes.
  const size_t calls =
      list.opaque.size() + list.transparent.size() + list.shadow_casters.size() + 1 + 16;
  // The sky and the post passes take 17 calls, which leaves at most 282 for the three lists
  // together.
  EXPECT_LT(calls, 300u);
  // On average more than four renderers must share an opaque batch: 101 visible ones would allow
  // 25 batches at most.
  EXPECT_LT(list.opaque.size() * 4, static_cast<size_t>(list.renderers_visible))
      << "instancing folds repeated parts together";
  // Quality is global state, so it is put back for the tests that follow in the same process.
  QualitySettings::Reset();
}

}  // namespace
}  // namespace fp
