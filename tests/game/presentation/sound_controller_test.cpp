/*
 * Runs the vehicle's sound through idle, launch, pull, run-down and explosion without real audio,
 * and checks which players sound, how loud and where. A rig builds a vehicle whose speed, engine
 * speed, throttle and boost are set by hand, then steps frames so the sound controller reacts to
 * them. Clips are silent but have known lengths, so moments in a recording can be predicted in
 * frames, at 30 frames a second. A recording device notes the audible players each frame, which
 * the explosion test reads back. The last test covers the master and music levels and their stored
 * preferences.
 */
#include "game/presentation/sound_controller.h"

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/platform/prefs.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/drivetrain.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// At 1000 samples a second the sample count sets the length directly: 4 s is 4000 zero samples,
// and length() reports 4.
AudioClipPtr Clip(const std::string& name, float seconds) {
  return std::make_shared<AudioClip>(name, std::vector<float>(static_cast<size_t>(seconds * 1000)),
                                     1000);
}

// Plays nothing, like the null device, and notes at every frame's end which
// players a listener would hear: those playing at a volume above nothing.
class ListeningDevice final : public AudioDevice {
 public:
  const char* name() const override { return "listening"; }
  void Update(float dt) override {
    std::vector<const AudioSource*> heard;
    // Both conditions matter: a player faded to zero may still be running, and a stopped one may
    // keep its volume.
    for (AudioSource* source : AllAudioSources())
      if (source->isPlaying() && source->volume > 1e-4f) heard.push_back(source);
    frames.push_back(std::move(heard));
    // Advancing comes after the snapshot, since a clip that ends in this step was still heard in
    // this frame. Without it the clips would stand still, and phases that wait for a clip's end
    // would never finish.
    for (AudioSource* source : AllAudioSources()) AdvanceSilently(*source, dt);
  }
  // One entry for each Update, empty when nothing is heard, so an index into it counts frames. The
  // pointers are borrowed and serve for comparing players.
  std::vector<std::vector<const AudioSource*>> frames;
};

// Tests name only the options they change; designated initialisers must keep the order of
// declaration here. If both marker options are set, the one on the vehicle wins.
struct RigOptions {
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
  bool clips = true;
  bool turbo = false;
  bool marker_on_vehicle = false;  // a marker child at (0.3, 1.2, 2.5)
  bool marker_in_world = false;    // a marker object of its own at (7, 1, -2)
  float launch_seconds = 4;
};

// A vehicle in a track scene as the sound sees it: a stand-in drivetrain whose
// readings the test sets, a switched-off vehicle behaviour that only carries
// the link to a switched-off pull controller, and the sound with short silent
// clips of known lengths.
struct Rig {
  Controller* pull = nullptr;
  GameObject* vehicle = nullptr;
  GameObject* marker = nullptr;
  Drivetrain* dt = nullptr;
  SoundController* sc = nullptr;
  // Owns the app and with it the scene; the raw pointers above are of use only as long as this
  // lives.
  std::unique_ptr<test::HeadlessApp> app;
  ListeningDevice* device = nullptr;

  explicit Rig(RigOptions o = {}) {
    app = std::make_unique<test::HeadlessApp>([&](Scene& scene) {
      GameObject* controller = scene.CreateGameObject("Controller");
      controller->SetTag("Controller");
      pull = controller->AddComponent<Controller>();
      pull->SetEnabled(false);

      vehicle = scene.CreateGameObject("Tractor");
      vehicle->transform().SetPositionAndRotation(o.position, o.rotation);
      dt = vehicle->AddComponent<Drivetrain>();
      dt->minRPM = 1000;
      // Half speed is therefore 3000, the border that the tests approach with values such as 2900,
      // 3000 and 3001.
      dt->maxRPM = 6000;
      dt->has_turbo = o.turbo;
      dt->max_psi = o.turbo ? 40 : 0;
      auto* vc = vehicle->AddComponent<VehicleController>();
      vc->SetEnabled(false);
      vc->controller = pull;

      sc = vehicle->AddComponent<SoundController>();
      if (o.clips) {
        // Tests reckon with these lengths: a 4 s launch hands over at 3.5 s, and a 3 s run-down
        // ends its phase at 2.5 s.
        sc->engineStart = Clip("launch", o.launch_seconds);
        sc->enginePull = Clip("pull", 2);
        sc->engineStop = Clip("rundown", 3);
        sc->engineThrottle = Clip("loop", 1);
        sc->engineExplosion = Clip("explosion", 3);
        sc->turboWhistle = Clip("whistle", 1);
        sc->turboBlowOff = Clip("blow_off", 0.8f);
      }
      if (o.marker_on_vehicle) {
        marker = scene.CreateGameObject("EnginePosition", &vehicle->transform());
        marker->transform().SetLocalPosition(Vector3(0.3f, 1.2f, 2.5f));
      } else if (o.marker_in_world) {
        marker = scene.CreateGameObject("EnginePosition");
        marker->transform().SetPosition(Vector3(7, 1, -2));
      }
      // Stays null when neither marker option is set, which is the case where players fall back to
      // the vehicle's origin.
      sc->enginePosition = marker;
    });
    auto listening = std::make_unique<ListeningDevice>();
    // Taken before the move, which leaves the unique_ptr empty; the audio system owns the device
    // from then on.
    device = listening.get();
    AudioDevice::SetCurrent(std::move(listening));
  }

  // Only sets the readings; the sound reacts to them when frames run next.
  void Drive(float velo, float rpm, float throttle = 1) {
    dt->velo = velo;
    dt->rpm = rpm;
    dt->throttle = throttle;
  }
  void Frames(int n) { app->RunFrames(n); }
  // Runs frames until `done` holds after one, at most `limit`; returns the frames run.
  template <typename Done>
  int FramesUntil(Done done, int limit = 600) {
    // The condition is tested after a frame, so at least one always runs and a return of 1 means
    // it held at once.
    for (int i = 1; i <= limit; ++i) {
      Frames(1);
      if (done()) return i;
    }
    // Marks the test as failed but does not stop it, so the lines after the call still run.
    ADD_FAILURE() << "never reached after " << limit << " frames";
    return limit;
  }
  // From rest to the pull recording: set off fast, then bog down below half speed.
  void GetPulling() {
    // 5400 is above half speed and the vehicle is moving, which sets off the launch.
    Drive(2, 5400);
    FramesUntil([&] { return sc->starting && sc->engineStartSource->isPlaying(); });
    // Below 3000 the pull takes over early, which saves waiting for the launch to play out.
    Drive(2, 2500);
    FramesUntil([&] { return sc->pulling; });
    // The pulling flag comes at the start of the fade-in; waiting for this one to clear means the
    // pull recording has reached its level.
    FramesUntil([&] { return !sc->start_pulling; });
  }
  // Finds players by the name of the vehicle's direct children, so it counts what exists in the
  // scene, not what the controller's fields say.
  std::vector<GameObject*> Players() const {
    std::vector<GameObject*> out;
    for (Transform* child : vehicle->transform().children())
      if (child->gameObject().name() == "audio") out.push_back(&child->gameObject());
    return out;
  }
  // The phase flags as one word, for messages.
  std::string Phase() const {
    std::string p;
    if (sc->idle) p += "idle ";
    if (sc->starting) p += "starting ";
    if (sc->pulling) p += "pulling ";
    if (sc->stopping) p += "stopping ";
    if (sc->finished) p += "finished ";
    return p;
  }
};

TEST(SoundController, StartsIdleWithOnlyTheRunningLoopPlaying) {
  Rig r;
  r.Frames(1);
  EXPECT_EQ(r.Phase(), "idle ");
  ASSERT_TRUE(r.sc->engineThrottleSource);
  EXPECT_TRUE(r.sc->engineThrottleSource->isPlaying());
  EXPECT_TRUE(r.sc->engineThrottleSource->loop);
  for (auto* s : {&r.sc->engineStartSource, &r.sc->enginePullSource, &r.sc->engineStopSource,
                  &r.sc->engineExplosionSource}) {
    ASSERT_TRUE(*s);
    EXPECT_FALSE((*s)->isPlaying());
  }
  // Loop and pull may last as long as needed, so they repeat; the launch plays once, because its
  // remaining time decides the handover.
  EXPECT_TRUE(r.sc->enginePullSource->loop);
  EXPECT_FALSE(r.sc->engineStartSource->loop);
  EXPECT_FALSE(r.sc->turboWhistleSource) << "no turbo, no whistle";
}

TEST(SoundController, RevvingInPlaceNeverLeavesIdle) {
  const struct {
    float velo, rpm;
  } cases[] = {{0, 9000}, {0.5f, 6000}, {0.3f, 3500}, {5, 3000}, {5, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "velo " << c.velo << " rpm " << c.rpm);
    Rig r;
    r.Drive(c.velo, c.rpm);
    // Three seconds, checked frame by frame, so a launch that starts and falls back at once is
    // caught too.
    for (int i = 0; i < 90; ++i) {
      r.Frames(1);
      ASSERT_EQ(r.Phase(), "idle ");
      ASSERT_FALSE(r.sc->engineStartSource->isPlaying());
    }
  }
}

TEST(SoundController, SettingOffFastFadesTheLaunchInAndTheRunningLoopOut) {
  Rig r;
  r.Frames(2);
  // Just past both limits.
  r.Drive(0.6f, 3001);
  r.Frames(1);
  EXPECT_EQ(r.Phase(), "starting ");
  EXPECT_TRUE(r.sc->start_starting);
  EXPECT_TRUE(r.sc->stop_idle);
  EXPECT_TRUE(r.sc->engineStartSource->isPlaying());
  // The first easing step from silence: 0.35 * 0.2 = 0.07.
  EXPECT_NEAR(r.sc->engineStartSource->volume, 0.35f * 0.2f, 1e-5f) << "from 0, a fifth of the way";
  r.FramesUntil([&] { return !r.sc->engineThrottleSource->isPlaying(); }, 60);
  EXPECT_FALSE(r.sc->stop_idle);
  // With a fifth of the gap closed each frame, 0.35 * 0.8^16 is below 0.01, so some sixteen frames
  // are enough to get this close.
  EXPECT_NEAR(r.sc->engineStartSource->volume, 0.35f, 0.01f);
}

TEST(SoundController, TheLaunchHandsOverHalfASecondBeforeItsEndOrAtOnceBelowHalfSpeed) {
  const struct {
    const char* what;
    float rpm_after_a_second;
    float max_left, min_left;  // s of the launch left when the pull takes over
  } cases[] = {
      {"flat out: the launch plays to its last half second", 5400, 0.5f, 0.4f},
      {"bogged down: the pull takes over early", 2900, 3.0f, 2.8f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.Drive(2, 5400);
    r.FramesUntil([&] { return r.sc->engineStartSource->isPlaying(); });
    // One second into the 4 s launch leaves about 3 s, the upper bound of the bogged-down case;
    // the lower bound allows a few frames to react.
    r.Frames(30);
    r.Drive(2, c.rpm_after_a_second);
    float left = 0;
    r.FramesUntil([&] {
      // Taken on each check before the flag is read, so after the loop it holds the time left in
      // the very frame the pull took over.
      left = r.sc->engineStartSource->clip->length() - r.sc->engineStartSource->time();
      return r.sc->pulling;
    });
    EXPECT_LE(left, c.max_left);
    EXPECT_GE(left, c.min_left);
    EXPECT_TRUE(r.sc->start_pulling);
    EXPECT_TRUE(r.sc->enginePullSource->isPlaying());
  }
}

TEST(SoundController, TheRunningLoopFollowsEngineSpeedAndThrottle) {
  const struct {
    float throttle, rpm_share, pitch_factor, level;
    float volume, pitch;
  } cases[] = {
      {0, 0, 1, 0.35f, 0.2f, 0.5f},     // at rest: the floor of 0.2, half pitch
      {1, 1, 1, 0.35f, 0.42f, 1.5f},    // flat out at top speed
      {0.5f, 0.5f, 1, 0.35f, 0.2f, 1},  // 0.1225 is below the floor
      {1, 0.8f, 1, 0.35f, 0.336f, 1.3f},
      {1, 1, 2, 0.35f, 0.42f, 2.5f},  // the pitch factor scales the rise
      {1, 1, 1, 1, 1, 1.5f},          // never above full volume
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "throttle " << c.throttle << " rpm " << c.rpm_share);
    Rig r;
    r.sc->engineThrottlePitchFactor = c.pitch_factor;
    r.sc->engineThrottleVolume = c.level;
    // Speed stays at zero because a moving vehicle at this engine speed would launch and fade the
    // loop out.
    r.Drive(0, c.rpm_share * 6000, c.throttle);
    r.Frames(3);
    // The expected volumes fit level * rpm share * (throttle + 0.2), held between 0.2 and 1: 0.35
    // * 0.8 * 1.2 = 0.336, and 0.35 * 0.5 * 0.7 = 0.1225 is raised to 0.2.
    EXPECT_NEAR(r.sc->engineThrottleSource->volume, c.volume, 1e-5f);
    // Pitch fits 0.5 + rpm share * factor: 0.5 + 0.8 = 1.3, and with a factor of 2 at top speed
    // 2.5.
    EXPECT_NEAR(r.sc->engineThrottleSource->pitch, c.pitch, 1e-5f);
    EXPECT_TRUE(r.sc->engineThrottleSource->isPlaying());
  }
}

TEST(SoundController, TheRunDownStartsAtThePullVolume) {
  Rig r;
  // Levels far apart, and unlike the defaults, make it plain which one the run-down starts from.
  r.sc->enginePullVolume = 0.6f;
  r.sc->engineStopVolume = 0.1f;
  r.GetPulling();
  // Read before the pull ends, because the frame that starts the run-down also sets this volume to
  // zero.
  const float pull_volume = r.sc->enginePullSource->volume;
  ASSERT_NEAR(pull_volume, 0.6f, 0.01f);

  r.pull->pulling_status = Pull_Statuses::finished;
  r.Drive(0, 1500, 0);
  r.Frames(1);
  EXPECT_EQ(r.Phase(), "stopping finished ");
  ASSERT_TRUE(r.sc->engineStopSource->isPlaying());
  // One easing step of a tenth from the pull's level, not from silence.
  EXPECT_NEAR(r.sc->engineStopSource->volume, pull_volume + (0.1f - pull_volume) * 0.1f, 1e-5f);
  EXPECT_FALSE(r.sc->enginePullSource->isPlaying());
  EXPECT_EQ(r.sc->enginePullSource->volume, 0);
}

TEST(SoundController, APullGoesThroughEveryPhaseAndIdlesForGoodAfterwards) {
  Rig r;
  r.GetPulling();
  EXPECT_EQ(r.Phase(), "pulling ");
  r.Frames(30);  // the running loop fades out by a tenth a frame
  EXPECT_FALSE(r.sc->engineThrottleSource->isPlaying());
  EXPECT_LT(r.sc->engineStartSource->volume, 0.35f * 0.3f) << "the launch fades under the pull";

  // Still rolling when the pull ends: the sound waits until the vehicle stops.
  r.pull->pulling_status = Pull_Statuses::finished;
  r.Drive(3, 2000, 0);
  r.Frames(10);
  EXPECT_EQ(r.Phase(), "pulling ");
  // Slow enough to count as stopped, though not zero.
  r.Drive(0.2f, 1500, 0);
  r.Frames(1);
  EXPECT_EQ(r.Phase(), "stopping finished ");

  // The run-down plays to half a second before its end, then the loop returns.
  const int frames = r.FramesUntil([&] { return r.sc->idle; });
  // Three seconds less the last half second is 2.5 s, or 75 frames, give or take two.
  EXPECT_NEAR(frames, 2.5f * 30, 2);
  r.Frames(1);
  EXPECT_TRUE(r.sc->engineThrottleSource->isPlaying());
  EXPECT_FALSE(r.sc->engineStopSource->isPlaying());
  // The quiet floor: with the throttle closed at 1500, 0.35 * 0.25 * 0.2 is far below 0.2.
  EXPECT_NEAR(r.sc->engineThrottleSource->volume, 0.2f, 1e-5f);

  // Setting off again launches nothing: the pull is over for this scene.
  r.Drive(5, 5500);
  r.Frames(60);
  EXPECT_EQ(r.Phase(), "idle finished ");
  EXPECT_FALSE(r.sc->engineStartSource->isPlaying());
}

// What VehicleController does on an explosion or a broken wheel.
void Blow(SoundController& sc) {
  // The phase flags are set from outside after the call, so the sound must stay silent even though
  // stopping is on without a normal end of the pull.
  sc.Explosion();
  sc.stopping = true;
  sc.finished = true;
}

TEST(SoundController, NothingButTheExplosionIsHeardAfterIt) {
  const char* whens[] = {"idle", "starting", "pulling", "stopping"};
  for (const char* when : whens) {
    SCOPED_TRACE(when);
    // A turbo adds the whistle and blow-off players, two more that must fall silent.
    Rig r({.turbo = true});
    const std::string phase = when;
    if (phase == "starting") {
      r.Drive(2, 5400);
      r.FramesUntil([&] { return r.sc->engineStartSource->isPlaying(); });
      r.Frames(5);
    } else if (phase == "pulling" || phase == "stopping") {
      r.GetPulling();
      if (phase == "stopping") {
        r.pull->pulling_status = Pull_Statuses::finished;
        r.Drive(0, 1500, 0);
        r.Frames(5);
        ASSERT_TRUE(r.sc->engineStopSource->isPlaying());
      }
    } else {
      r.Frames(5);
    }
    // Full boost, since max_psi is 40, so the whistle is at its loudest when the engine blows.
    r.dt->turbo_psi = 40;  // a whistling turbo too
    r.Frames(2);

    Blow(*r.sc);
    // Whatever the engine does next, and whatever a fade would start.
    r.Drive(4, 5800, 1);
    const size_t before = r.device->frames.size();
    // Two seconds fit inside the 3 s explosion clip, so it should be heard in every one of these
    // frames.
    r.Frames(60);
    // Makes sure the device was updated once a frame; with fewer entries the loop below would
    // check less than it claims.
    ASSERT_EQ(r.device->frames.size(), before + 60);
    for (size_t f = before; f < r.device->frames.size(); ++f) {
      const auto& heard = r.device->frames[f];
      // Stops the test on a wrong count, so that heard[0] is never read from an empty list.
      ASSERT_EQ(heard.size(), 1u) << "frame " << f - before;
      EXPECT_EQ(heard[0], r.sc->engineExplosionSource.get());
    }
    EXPECT_FLOAT_EQ(r.sc->engineExplosionSource->volume, 0.5f);
    EXPECT_TRUE(r.sc->exploded);
    EXPECT_FALSE(r.sc->idle);
  }
}

TEST(SoundController, PlayersSitAtTheEngineOrAtTheVehiclesOrigin) {
  // Turning the vehicle makes a marker's local offset point elsewhere in the world, so adding it
  // unrotated would miss.
  const Quaternion turned = EulerToQuaternion(Vector3(0, 30, 0));
  const struct {
    const char* what;
    RigOptions options;
    Vector3 world;  // where every player should be
  } cases[] = {
      {"no marker: the vehicle's origin", {.position = {0, 0, 0}}, {0, 0, 0}},
      {"no marker, vehicle away from the world's origin",
       {.position = {3, 0.5f, -40}, .rotation = turned},
       {3, 0.5f, -40}},
      {"a marker on the vehicle",
       {.position = {3, 0.5f, -40}, .rotation = turned, .marker_on_vehicle = true},
       {}},
      {"a marker elsewhere in the world",
       {.position = {3, 0.5f, -40}, .rotation = turned, .marker_in_world = true},
       {7, 1, -2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.options);
    r.Frames(1);
    // With a marker its own world position is the reference, so the table leaves the position
    // empty for the marker on the vehicle.
    const Vector3 expected = r.marker ? r.marker->transform().position() : c.world;
    if (c.options.marker_in_world) {
      // Checks the rig itself: a marker without a parent must not pick up the vehicle's pose.
      EXPECT_NEAR(glm::length(expected - c.world), 0, 1e-5f);
    }
    const std::vector<GameObject*> players = r.Players();
    // Launch, pull, run-down, running loop and explosion; a turbo would make it seven.
    ASSERT_EQ(players.size(), 5u);
    for (GameObject* player : players) {
      EXPECT_NEAR(glm::length(player->transform().position() - expected), 0, 1e-4f);
      const auto* source = player->GetComponent<AudioSource>();
      ASSERT_TRUE(source);
      EXPECT_FLOAT_EQ(source->spatialBlend, 0.5f);
      EXPECT_FLOAT_EQ(source->minDistance, 10);
      EXPECT_FLOAT_EQ(source->maxDistance, 80);
      EXPECT_FALSE(source->playOnAwake);
    }
  }
}

TEST(SoundController, AVehicleWithoutClipsHasNoPlayersAndStillRuns) {
  Rig r({.clips = false});
  r.Frames(2);
  EXPECT_TRUE(r.Players().empty());
  r.Drive(2, 5400);
  r.Frames(5);
  EXPECT_EQ(r.Phase(), "starting ") << "without a launch player the phase waits";
  // The explosion has no player here, yet it must still be recorded and the frames after it must
  // run.
  Blow(*r.sc);
  r.Frames(5);
  EXPECT_TRUE(r.sc->exploded);
}

TEST(SoundController, TheTurboWhistlesWithBoostAndBlowsOffWhenItCollapses) {
  Rig r({.turbo = true});
  r.Frames(1);
  ASSERT_TRUE(r.sc->turboWhistleSource);
  ASSERT_TRUE(r.sc->turboBlowOffSource);
  EXPECT_EQ(r.Players().size(), 7u);

  const struct {
    float psi, volume, pitch;
  } levels[] = {{0, 0, 0.7f}, {20, 0.12f * 0.25f, 1.0f}, {40, 0.12f, 1.3f}};
  for (const auto& l : levels) {
    r.dt->turbo_psi = l.psi;
    r.Frames(2);
    EXPECT_NEAR(r.sc->turboWhistleSource->volume, l.volume, 1e-5f) << l.psi;
    EXPECT_NEAR(r.sc->turboWhistleSource->pitch, l.pitch, 1e-5f) << l.psi;
  }
  // Boost has only risen so far, which must not set off the blow-off.
  EXPECT_FALSE(r.sc->turboBlowOffSource->isPlaying());
  // A fall from 40 to 5 within one frame.
  r.dt->turbo_psi = 5;  // the driver lifts
  r.Frames(1);
  EXPECT_TRUE(r.sc->turboBlowOffSource->isPlaying());

  // Boost that ebbs slowly lets nothing go.
  Rig slow({.turbo = true});
  slow.dt->turbo_psi = 40;
  slow.Frames(2);
  // Falls by 0.4 a frame, about 12 a second, down to nearly nothing: it is the speed of the drop
  // that counts, not its size.
  for (float psi = 40; psi > 0; psi -= 0.4f) {
    slow.dt->turbo_psi = psi;
    slow.Frames(1);
    ASSERT_FALSE(slow.sc->turboBlowOffSource->isPlaying()) << psi;
  }
}

TEST(Volumes, SetStoreAndLoadThroughThePreferenceKeys) {
  AudioSource* music = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    music = scene.CreateGameObject("garage_music")->AddComponent<AudioSource>();
  });
  // Levels are held to 0..1 before they are stored: 1.7 becomes 1 and -0.5 becomes 0.
  const struct { float set, stored; } cases[] = {{0.25f, 0.25f}, {1.7f, 1}, {-0.5f, 0}};
  for (const auto& c : cases) {
    SetMasterVolume(c.set);
    EXPECT_FLOAT_EQ(MasterVolume(), c.stored);
    EXPECT_FLOAT_EQ(AudioDevice::Current().masterVolume(), c.stored);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), c.stored);
    SetMusicVolume(*music, c.set);
    EXPECT_FLOAT_EQ(music->volume, c.stored);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("music_volume"), c.stored);
  }

  // Written straight to the preferences, so only LoadVolumes can bring these values to the device
  // and the player.
  Prefs::SetFloat("volume", 0.6f);
  Prefs::SetFloat("music_volume", 0.3f);
  LoadVolumes(music);
  EXPECT_FLOAT_EQ(MasterVolume(), 0.6f);
  EXPECT_FLOAT_EQ(music->volume, 0.3f);

  Prefs::DeleteKey("volume");
  Prefs::DeleteKey("music_volume");
  LoadVolumes(music);
  EXPECT_FLOAT_EQ(MasterVolume(), 0.6f) << "without the keys the levels stay";
  EXPECT_FLOAT_EQ(music->volume, 0.3f);

  // Both levels are changed without the setters, leaving the preferences without them until
  // StoreVolumes copies the live values.
  music->volume = 0.9f;
  AudioDevice::Current().SetMasterVolume(0.8f);
  StoreVolumes(music);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.8f);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("music_volume"), 0.9f);
  // The current device is shared through a global accessor, so full volume is put back before the
  // test ends.
  AudioDevice::Current().SetMasterVolume(1);
}

}  // namespace
}  // namespace fp
