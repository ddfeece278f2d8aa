// Materials, textures, skies, quality levels and post-processing: the state
// game code sets, checked without a GPU.
#include "content/sky_presets.h"
#include "content/track_textures.h"
#include "content/tyre_mesh.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_process.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "engine/render/sky.h"
#include "engine/render/texture.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>

namespace fp {
namespace {

// Known names are aliases for plain fields and work both ways: _Glossiness writes smoothness, and
// GetFloat reads it back. The values are stored unconverted, so exact comparison holds.
TEST(Material, NamedValuesReachTheFieldsTheyName) {
  Material m("Paint");
  m.SetColor("_Color", {0.1f, 0.2f, 0.3f, 1});
  m.SetFloat("_Glossiness", 0.8f);
  m.SetFloat("_Metallic", 0.5f);
  // Emission may exceed 1 and must not be clamped, so 2 has to come back as 2.
  m.SetColor("_EmissionColor", {2, 2, 2, 1});
  EXPECT_EQ(m.color.g, 0.2f);
  EXPECT_EQ(m.smoothness, 0.8f);
  EXPECT_EQ(m.metallic, 0.5f);
  EXPECT_EQ(m.emission.r, 2);
  EXPECT_EQ(m.GetFloat("_Glossiness"), 0.8f);
  EXPECT_TRUE(m.HasColor("_Color"));
}

// Names without a field of their own go into a store by name. HasFloat tells a missing value from
// one that happens to equal the fallback.
TEST(Material, ShaderValuesAreKeptByNameAndChangesAreCounted) {
  auto tyre = std::make_shared<Material>("Tyre", ShaderKind::tyre);
  EXPECT_FALSE(tyre->HasFloat("_Lights"));
  EXPECT_EQ(tyre->GetFloat("_Lights", -1), -1) << "a missing value gives the fallback";
  const uint32_t v0 = tyre->version();
  // This 0.1 is replaced by 0.15 two lines on, so a store that appended or kept the first value
  // would fail.
  tyre->SetFloat("_Lights", 0.2f * 0.5f);
  tyre->SetFloat("_BumpPower", 0.01f + 0.99f * 0.5f);
  tyre->SetFloat("_Lights", 0.15f);
  EXPECT_FLOAT_EQ(tyre->GetFloat("_Lights"), 0.15f) << "setting again replaces the value";
  EXPECT_FLOAT_EQ(tyre->GetFloat("_BumpPower"), 0.505f);
  // Only growth is required, not one step per call, so a reader should compare versions for change
  // and not count on the difference.
  EXPECT_GT(tyre->version(), v0);
  // Renderers share the material: what one vehicle's tyre shows, all its tyres show.
  MeshRenderer left(Meshes::PullingTyre(), tyre), right(Meshes::PullingTyre(), tyre);
  // Set after both renderers were made, the value still shows through them because they hold the
  // same object. A tyre that should look different needs a Material of its own.
  tyre->SetFloat("_BumpPower", 1);
  EXPECT_EQ(left.sharedMaterial().GetFloat("_BumpPower"), 1);
  EXPECT_EQ(&right.sharedMaterial(), &left.sharedMaterial());
}

TEST(Material, QueueFollowsTheBlendUnlessSet) {
  Material m;
  EXPECT_EQ(m.queue(), kGeometryQueue);
  EXPECT_FALSE(m.transparent());
  // With no queue set, the blend mode picks it: geometry for the default blend, transparent for
  // additive. An explicit renderQueue then wins over both.
  m.blend = BlendMode::additive;
  EXPECT_EQ(m.queue(), kTransparentQueue);
  m.renderQueue = 31000;  // the exhaust's queue
  EXPECT_EQ(m.queue(), 31000);
  EXPECT_TRUE(m.transparent());
  // A renderer without a material hands out the shared default object itself, so changing that one
  // would change every bare renderer.
  MeshRenderer bare;
  EXPECT_EQ(&bare.sharedMaterial(), DefaultMaterial().get());
}

TEST(Textures, BuiltInNamesAreThereAndUnknownOnesAreReportedOnce) {
  RegisterTrackTextures();  // the game's dirt and crowd beside the engine's own
  for (const char* name :
       {"Tracks/dirt_dry", "Tracks/dirt_damp", "Tracks/dirt_wet", "Tracks/grass", "Materials/wood",
        "Materials/metal", "Materials/crowd", "Materials/concrete", "Particles/smoke",
        "Particles/dirt", "Particles/soft"}) {
    const TextureRef t = Textures::Find(name);
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(t->name, name);
    EXPECT_GE(t->width(), 64);
    // Compares addresses: the second lookup must return the cached texture, not an equal copy.
    EXPECT_EQ(Textures::Find(name).get(), t.get()) << "made once";
  }
  // Capturing has to start before the first failed lookup, since that is the one that writes the
  // line; the second must stay silent.
  LogCapture log;
  EXPECT_EQ(Textures::Find("Tracks/dirt_muddy"), nullptr);
  EXPECT_EQ(Textures::Find("Tracks/dirt_muddy"), nullptr);
  int lines = 0;
  // The comparison adds 1 or 0, so only lines naming this texture count and other log output does
  // no harm.
  for (const std::string& line : log.lines()) lines += line.find("dirt_muddy") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// Gives the mean of r + g + b down one column, up to 3 for white when channels end at 1. u must
// stay below 1, because u = 1 would pick the column just past the edge. On a texture 512 wide,
// 0.25 reads column 128.
float ColumnBrightness(const Texture& t, float u) {
  const int x = static_cast<int>(u * static_cast<float>(t.width()));
  float sum = 0;
  for (int y = 0; y < t.height(); ++y) {
    const Color c = t.GetPixel(x, y);
    sum += c.r + c.g + c.b;
  }
  return sum / static_cast<float>(t.height());
}

TEST(DirtTextures, TracksAreDarkerWetterIsDarkerAndTheyTile) {
  RegisterTrackTextures();
  const auto dry = Textures::Find("Tracks/dirt_dry");
  const auto damp = Textures::Find("Tracks/dirt_damp");
  const auto wet = Textures::Find("Tracks/dirt_wet");
  for (const auto& t : {dry, damp, wet}) {
    // The tyre tracks run along v at a quarter and three quarters across.
    EXPECT_LT(ColumnBrightness(*t, 0.25f), ColumnBrightness(*t, 0.5f) * 0.97f) << t->name;
    // Each rut must be at least 3 per cent darker than ground outside it: the left one is held
    // against the middle, the right one against a column near the edge.
    EXPECT_LT(ColumnBrightness(*t, 0.75f), ColumnBrightness(*t, 0.02f) * 0.97f) << t->name;
    // Lug marks repeat along a track: brightness down the track's centre varies.
    const int x = t->width() / 4 + t->width() / 16;
    // Both start outside the range of a colour channel, so the first pixel replaces them.
    float lo = 10, hi = 0;
    for (int y = 0; y < t->height(); ++y) {
      const Color c = t->GetPixel(x, y);
      lo = std::min(lo, c.r);
      hi = std::max(hi, c.r);
    }
    // The darkest pixel must lie below three quarters of the brightest: with a peak of 0.4 it has
    // to fall under 0.3.
    EXPECT_GT((hi - lo) / hi, 0.25f) << t->name << ": lug marks";
    // Opposite edges match closely, so the texture repeats without a seam.
    float seam = 0, inner = 0;
    for (int y = 0; y < t->height(); ++y) {
      // When the texture repeats across u, the first and last columns become neighbours. Their
      // summed difference is judged against that of two real neighbours in the middle.
      const Color a = t->GetPixel(0, y), b = t->GetPixel(t->width() - 1, y);
      const Color c = t->GetPixel(t->width() / 2, y), d = t->GetPixel(t->width() / 2 + 1, y);
      seam += std::abs(a.r - b.r);
      inner += std::abs(c.r - d.r);
    }
    // The added 1.0 is slack for the whole column, about 0.002 a row over 512 rows, so a very
    // smooth interior does not make the limit impossible to meet.
    EXPECT_LT(seam, inner * 2.5f + 1.0f) << t->name << ": the seam is no rougher than the inside";
  }
  // The weights add up to 1 and favour green, roughly as the eye does. Only the order of the three
  // results matters here.
  const auto luma = [](const Texture& t) {
    const Color c = t.Average();
    return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b;
  };
  EXPECT_GT(luma(*dry), luma(*damp));
  EXPECT_GT(luma(*damp), luma(*wet));
}

TEST(Skies, DayAndNightSkiesByIndex) {
  // Fills the sky table that the counts and indices below refer to, so it has to come first.
  UseGameSkies();
  ASSERT_GE(Skies::dayCount(), 3);
  ASSERT_GE(Skies::nightCount(), 2);
  for (int i = 0; i < Skies::dayCount(); ++i) EXPECT_FALSE(Skies::Get(Skies::Day(i)).night);
  for (int i = 0; i < Skies::nightCount(); ++i) {
    // Night(i) turns a position among the night skies into an index in the whole table, and Get
    // takes only that table index.
    const SkyMaterial& sky = Skies::Get(Skies::Night(i));
    EXPECT_TRUE(sky.night);
    EXPECT_GT(sky.stars, 0) << sky.name;
    EXPECT_GT(sky.sunSize, 0) << sky.name << ": a moon";
  }
  // The count is the first position past the end; with three day skies Day(3) would be Day(0)
  // again, so callers may step on without checking.
  EXPECT_EQ(Skies::Day(Skies::dayCount()), Skies::Day(0)) << "indices wrap round";
  // IndexOf undoes Get through the name, which works only while names are unique.
  EXPECT_EQ(Skies::IndexOf(Skies::Get(2).name), 2);
  EXPECT_EQ(Skies::IndexOf("No such sky"), -1);
  SkyMaterial own;
  own.name = "NightSkyFloodlit";
  own.night = true;
  const int index = Skies::Add(own);
  EXPECT_EQ(Skies::IndexOf("NightSkyFloodlit"), index);
  // Drops the added sky, which also keeps it from reaching later tests through the shared table.
  Skies::Reset();
  EXPECT_EQ(Skies::IndexOf("NightSkyFloodlit"), -1);
}

TEST(RenderSettings, EachSceneHasItsOwnAndApplySkySetsTheLight) {
  Light* sun = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    sun = scene.CreateGameObject("Sun")->AddComponent<Light>();
    // Settings belong to the scene, and values written while it is being built must be there once
    // it is active.
    RenderSettings::Of(scene).ambientLight = {0.1f, 0.1f, 0.1f, 1};
  });
  RenderSettings& rs = RenderSettings::Active();
  EXPECT_EQ(rs.ambientLight.r, 0.1f);
  UseGameSkies();
  const int night = Skies::Night(0);
  // One call sets the sky index, copies the sky's suggested ambient colour, and sets the given
  // light's intensity and direction.
  rs.ApplySky(night, sun);
  const SkyMaterial& sky = Skies::Get(night);
  EXPECT_EQ(rs.skyIndex, night);
  EXPECT_EQ(rs.ambientLight.b, sky.suggested_ambient.b);
  EXPECT_EQ(sun->intensity, sky.suggested_light_intensity);
  // Direction is the way the light travels, so a negative y means it comes from above.
  EXPECT_LT(sun->direction().y, -0.1f) << "the light shines down from the sky";
  // A factor of 1 means no fog and falls with distance. Switching fog off must give 1 even at 500
  // m.
  EXPECT_NEAR(rs.FogFactor(0), 1, 1e-6f);
  EXPECT_LT(rs.FogFactor(500), rs.FogFactor(100));
  rs.fog = false;
  EXPECT_EQ(rs.FogFactor(500), 1);
  // The reload replaces the scene and its settings, so after the frame that completes it Active()
  // is asked again; rs referred to the old scene's settings.
  SceneManager::ReloadScene();
  app.RunFrames(1);
  EXPECT_EQ(RenderSettings::Active().skyIndex, 0) << "a fresh scene starts from the defaults";
}

TEST(QualitySettings, LevelsClimbAndClamp) {
  QualitySettings::Reset();
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  const QualityLevel& fast = QualitySettings::Level(0);
  const QualityLevel& good = QualitySettings::Level(1);
  const QualityLevel& best = QualitySettings::Level(2);
  EXPECT_FALSE(fast.shadows);
  EXPECT_FALSE(fast.postProcessing);
  EXPECT_TRUE(good.shadows);
  EXPECT_TRUE(good.postProcessing);
  EXPECT_FALSE(good.bloom);
  EXPECT_FALSE(good.ambientOcclusion);
  EXPECT_TRUE(best.bloom);
  EXPECT_TRUE(best.ambientOcclusion);
  EXPECT_GT(best.shadowResolution, good.shadowResolution);
  EXPECT_GE(best.shadowTaps, good.shadowTaps);
  // Requests outside 0 to 2 are pulled to the nearest level: -3 gives 0 and 7 gives 2.
  const struct { int asked, got; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-3, 0}, {7, 2}};
  for (const auto& c : cases) {
    QualitySettings::SetQualityLevel(c.asked);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.got);
    // The current level is the table's own entry and not a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(&QualitySettings::current(), &QualitySettings::Level(c.got));
  }
  QualitySettings::Reset();
}

struct PostCase {
  const char* profile;  // "none", "medium", "high"
  int quality;
  bool enabled, tone, aa, vignette, bloom, ao;
};

class PostEffectsByQuality : public ::testing::TestWithParam<PostCase> {};

// An effect is on only if the profile asks for it and the level permits it. A missing profile
// turns the whole chain off, even at the best level.
TEST_P(PostEffectsByQuality, TheLevelTakesEffectsAwayNeverAddsThem) {
  const PostCase& c = GetParam();
  const PostProcessProfile medium = PostProcessProfile::Medium();
  const PostProcessProfile high = PostProcessProfile::High();
  // Any name other than the two built-in ones, such as "none", gives a null profile. The pointer
  // refers to the locals above, which outlive its use.
  const PostProcessProfile* profile = std::string(c.profile) == "medium" ? &medium
                                      : std::string(c.profile) == "high" ? &high
                                                                         : nullptr;
  const PostEffects fx = ResolvePostEffects(profile, QualitySettings::Level(c.quality));
  EXPECT_EQ(fx.enabled, c.enabled);
  EXPECT_EQ(fx.toneMapping, c.tone);
  EXPECT_EQ(fx.antialiasing, c.aa);
  EXPECT_EQ(fx.vignette, c.vignette);
  EXPECT_EQ(fx.bloom, c.bloom);
  EXPECT_EQ(fx.ambientOcclusion, c.ao);
}

// High at level 1 loses bloom and occlusion because the level forbids them; medium at level 2
// lacks them because the profile never asked. Only high at level 2 has everything, and level 0
// switches off the chain as a whole.
INSTANTIATE_TEST_SUITE_P(
    Post, PostEffectsByQuality,
    ::testing::Values(PostCase{"none", 2, false, false, false, false, false, false},
                      PostCase{"medium", 0, false, false, false, false, false, false},
                      PostCase{"high", 0, false, false, false, false, false, false},
                      PostCase{"medium", 1, true, true, true, true, false, false},
                      PostCase{"high", 1, true, true, true, true, false, false},
                      PostCase{"medium", 2, true, true, true, true, false, false},
                      PostCase{"high", 2, true, true, true, true, true, true}));

TEST(PostProcessProfiles, FoundByNameAndAttachedToACamera) {
  EXPECT_TRUE(PostProcessProfiles::Find("Medium"));
  EXPECT_TRUE(PostProcessProfiles::Find("High")->bloom);
  EXPECT_EQ(PostProcessProfiles::Find("PP_med"), nullptr);
  // A copy is changed and registered under a new name, so the built-in Medium keeps its own
  // vignette.
  PostProcessProfile own = PostProcessProfile::Medium();
  own.vignetteIntensity = 0.5f;
  PostProcessProfiles::Register("PP_med", own);
  const auto found = PostProcessProfiles::Find("PP_med");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->vignetteIntensity, 0.5f);
  PostProcessLayer* layer = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* cam = scene.CreateGameObject("Cam");
    cam->AddComponent<Camera>();
    layer = cam->AddComponent<PostProcessLayer>();
  });
  layer->profile = found;
  const PostEffects fx = ResolvePostEffects(layer->profile.get(), QualitySettings::Level(1));
  EXPECT_TRUE(fx.vignette);
  // Resolving must carry the profile's numbers along with the on and off flags; 0.5 shows that the
  // registered copy was used.
  EXPECT_EQ(fx.settings.vignetteIntensity, 0.5f);
  PostProcessProfiles::Reset();
  EXPECT_EQ(PostProcessProfiles::Find("PP_med"), nullptr);
}

}  // namespace
}  // namespace fp

namespace fp {
namespace {

// The game's textures are painted the first time their pixels are used, and
// then hold exactly what painting them at once gives.
TEST(Textures, ABuiltInTexturePaintedOnFirstUseEqualsTheOnePaintedAtOnce) {
  RegisterTrackTextures();  // the lane's dirt is the game's, added to the engine's
  Textures::Reset();        // and stays through a reset
  // The sizes must equal those the built-ins are registered with, since width and height are
  // compared as well as pixels.
  const std::pair<const char*, std::shared_ptr<Texture>> cases[] = {
      {"Tracks/dirt_wet", MakeDirtTexture(DirtMoisture::wet, 512)},
      {"Tracks/grass", MakeGrassTexture(256)},
      {"Materials/wood", MakeWoodTexture(256)},
  };
  for (const auto& [name, made] : cases) {
    SCOPED_TRACE(name);
    const TextureRef lazy = Textures::Find(name);
    ASSERT_TRUE(lazy);
    EXPECT_EQ(lazy->width(), made->width());
    EXPECT_EQ(lazy->height(), made->height());
    // Asking for the pixels is what sets off the painting. The exact match requires the painters
    // to be deterministic, with no random state carried over from earlier textures.
    EXPECT_EQ(lazy->pixels(), made->pixels());
  }
  Textures::Reset();
}

}  // namespace
}  // namespace fp
