/*
 * Checks sound clips, the clip registry, playback on the null device, master volume and 3D
 * placement without making any sound. Playback tests build a PlayerScene, set up its source, run a
 * number of frames and compare the play position with the time those frames stand for. The
 * placement tests call the falloff and mix functions directly with distances and directions. The
 * clip registry and the current device are global, so tests that change them put them back at the
 * end.
 */
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

// The sample count is the length times the rate, cut to a whole number: 1 s at 32000 gives 32000
// zero samples.
AudioClipPtr SilentClip(float seconds, int rate = 32000) {
  return std::make_shared<AudioClip>("test/silent",
                                     std::vector<float>(static_cast<size_t>(seconds * rate)), rate);
}

// ---- Clips

TEST(AudioClip, LengthComesFromSamplesAndRate) {
  // Four samples at 8 per second last 0.5 s.
  const AudioClip floats("f", std::vector<float>{0.5f, -0.25f, 1, 0}, 8);
  EXPECT_TRUE(floats.isFloat());
  EXPECT_EQ(floats.samples(), 4);
  EXPECT_FLOAT_EQ(floats.length(), 0.5f);
  EXPECT_FLOAT_EQ(floats.Sample(1), -0.25f);
  EXPECT_FLOAT_EQ(floats.Sample(4), 0) << "beyond the end reads as silence";

  // 11025 samples at 22050 per second are again 0.5 s. 16-bit samples are scaled by 32768, so
  // 16384 reads as 0.5.
  const AudioClip pcm("p", std::vector<int16_t>(11025, 16384), 22050);
  EXPECT_FALSE(pcm.isFloat());
  EXPECT_FLOAT_EQ(pcm.length(), 0.5f);
  EXPECT_FLOAT_EQ(pcm.Sample(0), 0.5f);
  EXPECT_NE(floats.id(), pcm.id());
}

TEST(AudioClips, AProviderMakesAFamilyOnceAndMissingNamesAreLoggedOnce) {
  AudioClips::Reset();
  int made = 0;
  // The provider holds a reference to the local counter, so it must be replaced or reset before
  // this test returns. It returns true only for names it can serve, after registering both clips.
  AudioClips::SetProvider("test", [&](std::string_view name) {
    if (!name.starts_with("family/")) return false;
    ++made;
    AudioClips::Register(std::make_shared<AudioClip>("family/a", std::vector<float>(10), 10));
    AudioClips::Register(std::make_shared<AudioClip>("family/b", std::vector<float>(20), 10));
    return true;
  });
  ASSERT_TRUE(AudioClips::Get("family/b"));
  EXPECT_FLOAT_EQ(AudioClips::Get("family/b")->length(), 2);
  EXPECT_TRUE(AudioClips::Get("family/a"));
  EXPECT_EQ(made, 1) << "the second clip of the family was made with the first";

  // Capturing starts here, so the two failed lookups below must together account for the single
  // line.
  LogCapture log;
  EXPECT_FALSE(AudioClips::Get("nothing/here"));
  EXPECT_FALSE(AudioClips::Get("nothing/here"));
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.Contains("nothing/here"));

  // Setting a provider again under its key replaces it instead of adding one.
  AudioClips::SetProvider("test", [](std::string_view) { return false; });
  // The name has the old provider's prefix, so if that provider were still asked, the counter
  // would go up to 2.
  EXPECT_FALSE(AudioClips::Has("family/c"));
  EXPECT_EQ(made, 1);
  AudioClips::Reset();
  EXPECT_TRUE(AudioClips::Names().empty());
}

// ---- Players on the null device, in a headless app

struct PlayerScene {
  // Points into the scene that the app runs, so it may be used only while app is alive. The scene
  // callback fills it in during construction, which lets tests set up the source before the first
  // frame.
  AudioSource* source = nullptr;
  std::unique_ptr<test::HeadlessApp> app;

  explicit PlayerScene(AudioClipPtr clip, bool play_on_awake = false) {
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      source = scene.CreateGameObject("player")->AddComponent<AudioSource>();
      source->playOnAwake = play_on_awake;
      source->clip = clip;
    });
  }
};

TEST(NullAudioDevice, HeadlessAppsKeepIt) {
  PlayerScene s(SilentClip(1));
  EXPECT_STREQ(AudioDevice::Current().name(), "null");
  EXPECT_TRUE(AudioDevice::Current().silent());
}

// One run of a player: its settings, how many frames to run, and the state and position in seconds
// expected afterwards.
struct PositionCase {
  const char* what;
  float clip_seconds;
  float pitch;
  bool loop;
  int frames;
  bool playing;
  float time;  // s
};

// Play() before the first frame; the frame that starts a player does not move
// it on, as a sound card would only start it then, so n frames play n - 1.
TEST(NullAudioDevice, PlayPositionRunsWithTimeAndPitchAndStopsAtTheEnd) {
  // Each row works out as (frames - 1) / 30 * pitch. Seventeen frames at double speed give 16 / 30
  // * 2 = 1.067 s: past the end of a 1 s clip, so it stops and reads 0, while the looping one goes
  // on at 0.067 s. At pitch 1.5, 31 frames give 1.5 s, which wraps to 0.5.
  const PositionCase cases[] = {
      {"one second in", 2, 1, false, 31, true, 1.0f},
      {"half speed", 2, 0.5f, false, 31, true, 0.5f},
      {"near the end", 1, 1, false, 29, true, 28 * kFrame},
      {"past the end at double speed", 1, 2, false, 17, false, 0},
      {"a loop wraps", 1, 2, true, 17, true, 16 * kFrame * 2 - 1},
      {"a loop at 1.5", 1, 1.5f, true, 31, true, 0.5f},
      {"no speed, no progress", 1, 0, false, 40, true, 0},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerScene s(SilentClip(c.clip_seconds));
    s.source->pitch = c.pitch;
    s.source->loop = c.loop;
    s.source->Play();
    s.app->RunFrames(c.frames);
    EXPECT_EQ(s.source->isPlaying(), c.playing);
    EXPECT_NEAR(s.source->time(), c.time, 1e-4f);
  }
}

TEST(NullAudioDevice, PitchChangesWhilePlayingApplyFromThatFrame) {
  PlayerScene s(SilentClip(10));
  s.source->Play();
  s.app->RunFrames(31);  // 1 s at pitch 1
  s.source->pitch = 3;
  // All 30 frames count this time, since the player is already running: 1 s + 3 * 1 s = 4 s.
  s.app->RunFrames(30);  // 1 s at pitch 3
  EXPECT_NEAR(s.source->time(), 4.0f, 1e-3f);
}

TEST(AudioSource, StartsOnEnableOnlyWithPlayOnAwakeAndStopsWhenDisabled) {
  PlayerScene on(SilentClip(5), true);
  on.app->RunFrames(2);
  EXPECT_TRUE(on.source->isPlaying());
  on.source->SetEnabled(false);
  EXPECT_FALSE(on.source->isPlaying());
  // Disabling also rewinds, so enabling does not resume at the old position.
  EXPECT_EQ(on.source->time(), 0);
  on.source->SetEnabled(true);
  EXPECT_TRUE(on.source->isPlaying()) << "enabled again, it starts again";

  PlayerScene off(SilentClip(5), false);
  off.app->RunFrames(2);
  EXPECT_FALSE(off.source->isPlaying());
}

TEST(AudioSource, PlayRestartsStopRewindsAndNoClipPlaysNothing) {
  PlayerScene s(SilentClip(5));
  s.source->Play();
  // The first frame only starts the player, so 16 frames make 15 steps of 1/30 s, or 0.5 s.
  s.app->RunFrames(16);
  EXPECT_NEAR(s.source->time(), 0.5f, 1e-4f);
  s.source->Play();
  EXPECT_EQ(s.source->time(), 0) << "Play starts from the beginning again";
  // After the restart this is a starting frame again, so the position stays at 0.
  s.app->RunFrames(1);
  EXPECT_EQ(s.source->time(), 0);
  s.source->Stop();
  EXPECT_FALSE(s.source->isPlaying());

  s.source->clip = nullptr;
  s.source->Play();
  EXPECT_FALSE(s.source->isPlaying());
}

TEST(AudioSource, StartedAndStoppedInOneFrameNeverPlays) {
  PlayerScene s(SilentClip(5));
  s.source->Play();
  s.source->Stop();
  s.app->RunFrames(3);
  EXPECT_FALSE(s.source->isPlaying());
  EXPECT_EQ(s.source->time(), 0);
}

TEST(AudioSource, SetTimeSeeksAndPlayingGoesOnFromThere) {
  PlayerScene s(SilentClip(5));
  s.source->Play();
  s.app->RunFrames(2);
  s.source->SetTime(3);
  s.app->RunFrames(1);
  EXPECT_NEAR(s.source->time(), 3, 1e-5f) << "the frame that seeks does not move on";
  s.app->RunFrames(30);
  EXPECT_NEAR(s.source->time(), 4, 1e-4f);
  s.source->SetTime(99);
  EXPECT_FLOAT_EQ(s.source->time(), 5) << "a seek stays inside the clip";
}

// ---- Master volume

TEST(AudioDevice, MasterVolumeIsClampedAndSurvivesAChangeOfDevice) {
  // Out-of-range values go to the nearest end. NaN needs its own row because it compares false
  // with everything and can slip through a plain range check; it has to read as 0.
  const struct { float set, read; } cases[] = {{0.4f, 0.4f}, {-1, 0}, {7, 1}, {NAN, 0}};
  for (const auto& c : cases) {
    AudioDevice::Current().SetMasterVolume(c.set);
    EXPECT_FLOAT_EQ(AudioDevice::Current().masterVolume(), c.read) << c.set;
  }
  AudioDevice::Current().SetMasterVolume(0.3f);
  AudioDevice::SetCurrent(MakeNullAudioDevice());
  EXPECT_FLOAT_EQ(AudioDevice::Current().masterVolume(), 0.3f);
  // The volume outlives the device and so this test too; back to full for the tests that follow.
  AudioDevice::Current().SetMasterVolume(1);
}

// ---- Placement

TEST(LinearFalloff, FullUpToMinSilentFromMaxLinearBetween) {
  // Between 10 and 80 the gain is (80 - distance) / 70: 45 gives 35 / 70 = 0.5 and 62.5 gives 17.5
  // / 70 = 0.25.
  const struct {
    float distance, gain;
  } cases[] = {{0, 1}, {10, 1}, {45, 0.5f}, {62.5f, 0.25f}, {80, 0}, {500, 0}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(LinearFalloff(c.distance, 10, 80), c.gain) << c.distance;
  // With min equal to max the linear formula would divide by zero, so the result has to come from
  // comparing the distance alone.
  EXPECT_FLOAT_EQ(LinearFalloff(5, 10, 10), 1) << "no range: full inside, silent outside";
  EXPECT_FLOAT_EQ(LinearFalloff(11, 10, 10), 0);
}

TEST(ComputeSpatialMix, BlendsFallOffAndDirectionFromFlatToPlaced) {
  const Quaternion ahead(1, 0, 0, 0);
  const Quaternion facing_right = EulerToQuaternion(Vector3(0, 90, 0));  // looks down +x
  // Directions are as the listener hears them, with +z ahead and +x to the right. The blend moves
  // the gain from 1 towards the falloff: at 200 m the falloff is 0, so half placed gives 0.5. At
  // 20 m it is 60 / 70 = 6/7. A source at the listener's own position has no direction, so a zero
  // vector is expected instead of a division by zero length.
  const struct {
    const char* what;
    Quaternion listener;
    Vector3 source;
    float blend;
    float gain;
    Vector3 direction;
  } cases[] = {
      {"flat is full and ahead wherever it is", ahead, {45, 0, 0}, 0, 1, {0, 0, 1}},
      {"placed at 45 m is half as loud", ahead, {0, 0, 45}, 1, 0.5f, {0, 0, 1}},
      {"placed to the right", ahead, {45, 0, 0}, 1, 0.5f, {1, 0, 0}},
      {"half placed, out of range", ahead, {0, 0, 200}, 0.5f, 0.5f, {0, 0, 1}},
      {"half placed to the right is half way round",
       ahead,
       {5, 0, 0},
       0.5f,
       1,
       {0.70710677f, 0, 0.70710677f}},
      {"a turned listener hears +x ahead", facing_right, {20, 0, 0}, 1, 6 / 7.0f, {0, 0, 1}},
      {"and +z on its left", facing_right, {0, 0, 20}, 1, 6 / 7.0f, {-1, 0, 0}},
      {"placed at the listener comes through the middle", ahead, {0, 0, 0}, 1, 1, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SpatialMix mix = ComputeSpatialMix(Vector3(0), c.listener, c.source, c.blend, 10, 80);
    EXPECT_NEAR(mix.gain, c.gain, 1e-5f);
    EXPECT_NEAR(mix.direction.x, c.direction.x, 1e-5f);
    EXPECT_NEAR(mix.direction.y, c.direction.y, 1e-5f);
    EXPECT_NEAR(mix.direction.z, c.direction.z, 1e-5f);
  }
}

TEST(AudioListener, TheLastEnabledHearsAndWithNoneTheOriginDoes) {
  AudioListener* first = nullptr;
  AudioListener* second = nullptr;
  // Both listeners are enabled in the order they are added, so the one on camera B is the last.
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* a = scene.CreateGameObject("camera A");
    a->transform().SetPosition(Vector3(1, 2, 3));
    first = a->AddComponent<AudioListener>();
    GameObject* b = scene.CreateGameObject("camera B");
    b->transform().SetPosition(Vector3(-4, 0, 9));
    second = b->AddComponent<AudioListener>();
  });
  app.RunFrames(1);
  EXPECT_EQ(AudioListener::Active(), second);
  EXPECT_EQ(CurrentListenerPose().position, Vector3(-4, 0, 9));

  // Switching off the whole object must take its listener out as well, and the earlier one, still
  // enabled, takes over again.
  second->gameObject().SetActive(false);  // the pull switches cameras this way
  EXPECT_EQ(AudioListener::Active(), first);
  EXPECT_EQ(CurrentListenerPose().position, Vector3(1, 2, 3));

  first->SetEnabled(false);
  EXPECT_EQ(AudioListener::Active(), nullptr);
  EXPECT_EQ(CurrentListenerPose().position, Vector3(0));
}

}  // namespace
}  // namespace fp
