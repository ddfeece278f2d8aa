#include "content/vehicle_sounds.h"

#include "engine/audio/synth.h"
#include "game/presentation/sound_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace fp {
namespace {

using synth::Buffer;

Buffer Samples(const AudioClip& clip) {
  return clip.floatData();
}

// The size of a step that only one in a thousand neighbouring samples exceeds.
float RareStep(const Buffer& b) {
  std::vector<float> steps;
  for (size_t i = 1; i < b.size(); ++i) steps.push_back(std::abs(b[i] - b[i - 1]));
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
  return steps[steps.size() * 999 / 1000];
}

// A loop is seamless when its seam is an ordinary step and the sound just
// before it is as loud as the sound just after it.
void ExpectSeamless(const AudioClip& clip) {
  const Buffer b = Samples(clip);
  ASSERT_GT(b.size(), 4000u);
  EXPECT_LE(synth::SeamStep(b), RareStep(b)) << clip.name();
  const int window = clip.frequency() / 20;
  const float head = synth::Rms(Buffer(b.begin(), b.begin() + window));
  const float tail = synth::Rms(Buffer(b.end() - window, b.end()));
  EXPECT_LT(std::max(head, tail) / std::min(head, tail), 2.0f) << clip.name();
}

void ExpectClean(const AudioClip& clip) {
  const Buffer b = Samples(clip);
  EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](float x) { return std::isfinite(x); }))
      << clip.name();
  EXPECT_LE(synth::Peak(b), 0.96f) << clip.name();
  EXPECT_GT(synth::Rms(b), 0.05f) << clip.name() << " is nearly silent";
}

TEST(EngineSounds, EveryKindHasItsFourCleanRecordingsAndSeamlessLoops) {
  const std::map<std::string, std::pair<float, float>> lengths = {
      {"loop", {1.5f, 3}}, {"launch", {3, 5}}, {"pull", {2, 4}}, {"rundown", {3, 5}}};
  for (EngineSoundKind kind : kAllEngineSoundKinds) {
    SCOPED_TRACE(std::string(EngineSoundKindName(kind)));
    const std::vector<AudioClipPtr> clips = SynthesizeEngineSounds(kind);
    ASSERT_EQ(clips.size(), 4u);
    for (const AudioClipPtr& clip : clips) {
      const std::string part = clip->name().substr(clip->name().rfind('/') + 1);
      ASSERT_TRUE(lengths.contains(part)) << clip->name();
      EXPECT_EQ(clip->name(), EngineClipName(kind, part));
      EXPECT_GE(clip->length(), lengths.at(part).first) << clip->name();
      EXPECT_LE(clip->length(), lengths.at(part).second) << clip->name();
      ExpectClean(*clip);
      if (part == "loop" || part == "pull") ExpectSeamless(*clip);
    }
  }
}

TEST(EngineSounds, TheRecordingsAreTheSameEveryRun) {
  const std::vector<AudioClipPtr> a = SynthesizeEngineSounds(EngineSoundKind::radial);
  const std::vector<AudioClipPtr> b = SynthesizeEngineSounds(EngineSoundKind::radial);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->floatData(), b[i]->floatData());
}

// The running loop's engine cycle repeats: a piston engine's firing pattern
// comes round every two revolutions, at half its top speed in the loop.
TEST(EngineSounds, TheRunningLoopRepeatsWithTheEngineCycle) {
  const struct {
    EngineSoundKind kind;
    float cycle_hz;  // half the top speed / 120
  } cases[] = {{EngineSoundKind::turbo_diesel, 2000 / 120.0f},
               {EngineSoundKind::alcohol_v8, 4000 / 120.0f},
               {EngineSoundKind::garden_single, 2400 / 120.0f}};
  for (const auto& c : cases) {
    const Buffer loop = Samples(*SynthesizeEngineSounds(c.kind)[0]);
    const int rate = 32000;
    const int lag = static_cast<int>(std::lround(rate / c.cycle_hz));
    // The cycle lag against lags a little off it: the engine repeats at its cycle.
    auto correlation = [&](int l) {
      double r = 0, e = 0;
      for (size_t i = 0; i + l < loop.size(); ++i)
        r += loop[i] * loop[i + l], e += loop[i] * loop[i];
      return r / e;
    };
    SCOPED_TRACE(std::string(EngineSoundKindName(c.kind)));
    EXPECT_GT(correlation(lag), 0.5);
    EXPECT_GT(correlation(lag), correlation(lag * 9 / 10) + 0.1);
  }
}

TEST(EffectSounds, ExplosionWhistleAndBlowOff) {
  const std::vector<AudioClipPtr> clips = SynthesizeEffectSounds();
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0]->name(), "effects/explosion");
  EXPECT_EQ(clips[1]->name(), "engine/turbo/whistle");
  EXPECT_EQ(clips[2]->name(), "engine/turbo/blow_off");
  for (const AudioClipPtr& clip : clips) ExpectClean(*clip);
  ExpectSeamless(*clips[1]);
  // The explosion is loudest at once and dies away.
  const Buffer boom = Samples(*clips[0]);
  const int tenth = clips[0]->frequency() / 10;
  EXPECT_GT(synth::Rms(Buffer(boom.begin(), boom.begin() + tenth)),
            4 * synth::Rms(Buffer(boom.end() - tenth, boom.end())));
}

TEST(GarageMusic, ASeamlessTuneThatKeepsGoingAndChangesFromBarToBar) {
  const AudioClipPtr music = SynthesizeGarageMusic();
  ASSERT_TRUE(music);
  EXPECT_EQ(music->name(), "music/garage");
  EXPECT_NEAR(music->length(), 16, 0.01f);
  ExpectClean(*music);
  ExpectSeamless(*music);
  const Buffer b = Samples(*music);
  const int rate = music->frequency();
  for (int w = 0; w < 32; ++w) {
    const Buffer window(b.begin() + w * rate / 2, b.begin() + (w + 1) * rate / 2);
    EXPECT_GT(synth::Rms(window), 0.05f) << "half-second " << w << " is nearly silent";
  }
  // Bars 1 and 2 differ (a tune, not one bar repeated); bars 1 and 4 share
  // their chord but not their melody.
  auto bar = [&](int i) {
    return Buffer(b.begin() + i * 2 * rate, b.begin() + (i + 1) * 2 * rate);
  };
  auto similarity = [](const Buffer& x, const Buffer& y) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < x.size(); ++i) xy += x[i] * y[i], xx += x[i] * x[i], yy += y[i] * y[i];
    return xy / std::sqrt(xx * yy);
  };
  EXPECT_LT(similarity(bar(0), bar(1)), 0.9);
  EXPECT_LT(similarity(bar(0), bar(3)), 0.9);
}

TEST(RegisterGameSounds, AFamilyIsMadeWhenFirstAskedFor) {
  AudioClips::Reset();
  RegisterGameSounds();
  RegisterGameSounds();  // twice is the same as once
  EXPECT_TRUE(AudioClips::Names().empty()) << "nothing is made before it is needed";
  ASSERT_TRUE(AudioClips::Get("engine/radial/pull"));
  EXPECT_EQ(AudioClips::Names(),
            (std::vector<std::string>{"engine/radial/launch", "engine/radial/loop",
                                      "engine/radial/pull", "engine/radial/rundown"}));
  EXPECT_TRUE(AudioClips::Get("engine/turbo/blow_off"));
  EXPECT_TRUE(AudioClips::Has("effects/explosion"));
  EXPECT_TRUE(AudioClips::Get("music/garage"));
  EXPECT_FALSE(AudioClips::Has("engine/steam_traction/loop"));
  AudioClips::Reset();
}

// A clip the game makes on first use sounds exactly like the one made at once.
TEST(RegisterGameSounds, AClipMadeOnFirstUseEqualsTheOneMadeAtOnce) {
  AudioClips::Reset();
  RegisterGameSounds();
  for (EngineSoundKind kind : {EngineSoundKind::turbo_diesel, EngineSoundKind::allison_v12}) {
    for (const AudioClipPtr& made : SynthesizeEngineSounds(kind)) {
      SCOPED_TRACE(made->name());
      const AudioClipPtr lazy = AudioClips::Get(made->name());
      ASSERT_TRUE(lazy);
      EXPECT_EQ(lazy->samples(), made->samples()) << "the length is known before the samples";
      EXPECT_EQ(lazy->floatData(), made->floatData());
    }
  }
  const AudioClipPtr music = AudioClips::Get("music/garage");
  ASSERT_TRUE(music);
  EXPECT_EQ(music->floatData(), SynthesizeGarageMusic()->floatData());
  AudioClips::Reset();
}

TEST(EngineSoundKinds, NamesGoBothWays) {
  for (EngineSoundKind kind : kAllEngineSoundKinds)
    EXPECT_EQ(ParseEngineSoundKind(EngineSoundKindName(kind)), kind);
  EXPECT_EQ(ParseEngineSoundKind("Turbine"), std::nullopt) << "names are exact";
}

}  // namespace
}  // namespace fp
