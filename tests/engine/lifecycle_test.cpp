/*
 * Runs small scenes in a headless app and checks when component callbacks, fixed steps and
 * routines run. The lambda given to the app builds the scene, and each RunFrame then drives one
 * frame through Start, the fixed steps, Update, LateUpdate and OnGUI. Recorders append their
 * callbacks to one shared list, which tests compare as a whole, so an extra, missing or misplaced
 * call fails. The list is cleared before each test, and within a test wherever earlier callbacks
 * would get in the way.
 */
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fp {
namespace {

// Shared by all components of a test, so that the order between components shows as well as the
// order within one.
std::vector<std::string> events;

// Notes each callback as its id and name, such as "a.Start", and counts updates apart from the
// list.
class Recorder : public Component {
 public:
  explicit Recorder(std::string id) : id_(std::move(id)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override {
    ++fixed_updates;
    // Read inside the step, where deltaTime must be the fixed step and not the length of the
    // frame.
    fixed_dt_seen = Time::deltaTime;
    Note("FixedUpdate");
  }
  void Update() override {
    ++updates;
    Note("Update");
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnGUI() override { Note("OnGUI"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  // The counters go on after the list has reached its 64 entries, so tests with many frames check
  // these instead.
  int fixed_updates = 0;
  int updates = 0;
  float fixed_dt_seen = 0;

 private:
  void Note(const char* what) {
    // Only the first few frames matter for ordering; keep the record short.
    if (events.size() < 64) events.push_back(id_ + "." + what);
  }
  std::string id_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  // Runs before the test body builds its app, so the Awake and OnEnable of scene building are
  // kept.
  void SetUp() override { events.clear(); }
};

TEST_F(LifecycleTest, CallbacksRunInEngineOrder) {
  Recorder* r = nullptr;
  test::HeadlessApp app(
      [&](Scene& scene) { r = scene.CreateGameObject("A")->AddComponent<Recorder>("a"); });
  // Awake and OnEnable run when the scene is built, before any frame.
  ASSERT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  // The frame is as long as one fixed step, which is why FixedUpdate appears exactly once.
  app.RunFrame(0.02f);
  const std::vector<std::string> first_frame{"a.Awake",  "a.OnEnable",   "a.Start", "a.FixedUpdate",
                                             "a.Update", "a.LateUpdate", "a.OnGUI"};
  EXPECT_EQ(events, first_frame);
}

TEST_F(LifecycleTest, FixedStepsFollowScaledFrameTime) {
  struct Case {
    const char* what;
    float frame_time;
    int frames;
    float time_scale;
    int expected_steps;
  };
  // Steps are scaled time divided by 0.02 s, with the remainder kept for later frames. Thirty
  // frames of 1/30 s make 1 s and 50 steps; ten of 0.01 s make 0.1 s and 5 steps; 0.04 s at half
  // speed is one step a frame. The 3 s frame is cut to 0.5 s, hence 25.
  const Case cases[] = {
      {"one step per 0.02 s frame", 0.02f, 10, 1, 10},
      {"30 fps: 5 steps per 0.1 s", 1.0f / 30, 30, 1, 50},
      {"short frames carry time over", 0.01f, 10, 1, 5},
      {"half-second frames run whole", 0.5f, 2, 1, 50},
      {"a stalled frame counts as 0.5 s", 3.0f, 1, 1, 25},
      {"slow motion halves the steps", 0.04f, 10, 0.5f, 10},
      {"paused: no steps", 0.04f, 10, 0, 0},
  };
  for (const Case& c : cases) {
    Recorder* r = nullptr;
    test::HeadlessApp app(
        [&](Scene& scene) { r = scene.CreateGameObject("A")->AddComponent<Recorder>("a"); });
    // The scale is shared through Time, so each case sets its own value instead of inheriting the
    // one before.
    Time::timeScale = c.time_scale;
    for (int i = 0; i < c.frames; ++i) app.RunFrame(c.frame_time);
    EXPECT_EQ(r->fixed_updates, c.expected_steps) << c.what;
    // Update runs once a frame whatever the scale, even when paused.
    EXPECT_EQ(r->updates, c.frames) << c.what;
    // Without a step the recorded value is still its initial 0, so there is nothing to compare.
    if (c.expected_steps > 0) {
      EXPECT_FLOAT_EQ(r->fixed_dt_seen, 0.02f) << c.what;
    }
  }
}

TEST_F(LifecycleTest, HalfSecondFramesReachUpdateWhole) {
  // Declared before the app, so it is still alive whenever the probe writes through its pointer.
  float seen = 0;
  struct Probe : Component {
    float* out;
    explicit Probe(float* o) : out(o) {}
    void Update() override { *out = Time::deltaTime; }
  };
  test::HeadlessApp app(
      [&](Scene& scene) { scene.CreateGameObject("P")->AddComponent<Probe>(&seen); });
  app.RunFrame(0.5f);
  EXPECT_FLOAT_EQ(seen, 0.5f);
  // The 10 s frame is cut to 0.5 s in deltaTime too, not only in the number of fixed steps.
  app.RunFrame(10.0f);
  EXPECT_FLOAT_EQ(seen, 0.5f);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateJoinsLaterPassesAfterStart) {
  struct Spawner : Component {
    Recorder* spawned = nullptr;
    void Update() override {
      // The check limits this to one new component, although Update runs each frame.
      if (!spawned) spawned = gameObject().AddComponent<Recorder>("late");
    }
  };
  Spawner* spawner = nullptr;
  test::HeadlessApp app(
      [&](Scene& scene) { spawner = scene.CreateGameObject("S")->AddComponent<Spawner>(); });
  // The fixed step of this frame comes before Update, so the new component has no FixedUpdate in
  // the list.
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(events, (std::vector<std::string>{"late.Awake", "late.OnEnable", "late.Start",
                                              "late.LateUpdate", "late.OnGUI"}))
      << "the Update pass that created it does not run it; its Start comes before anything else";
  app.RunFrame(1.0f / 30);
  // Two frames have run but only the second counts, as the component missed the Update pass that
  // made it.
  EXPECT_EQ(spawner->spawned->updates, 1);
}

// The passes skip components that do not override their callback; that must not move
// a Start (it comes in the first pass that meets the component, as before) nor lose
// a callback declared further down a class tree or privately.
TEST_F(LifecycleTest, PassesSkipOnlyWhatHasNothingToRun) {
  // Overrides nothing but Start, so no pass has a callback of its own to run on it; skipping it
  // altogether would lose the Start.
  struct StartOnly : Component {
    void Start() override { events.push_back("late.Start"); }
  };
  struct Spawner : Component {
    bool spawned = false;
    void Update() override {
      if (!spawned) gameObject().AddComponent<StartOnly>();
      spawned = true;
    }
  };
  struct Updating : Component {
    int updates = 0;
    void Update() override { ++updates; }
  };
  // Declares no Update itself, so a check of the class's own members alone would wrongly skip it.
  struct Inherited : Updating {};
  class Private : public Component {
   public:
    int guis = 0;

   private:
    // C++ checks access against the type used in the call, so a call through the base class
    // reaches this private override.
    void OnGUI() override { ++guis; }
  };
  Inherited* inherited = nullptr;
  Private* hidden = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    scene.CreateGameObject("S")->AddComponent<Spawner>();
    scene.CreateGameObject("R")->AddComponent<Recorder>("r");
    inherited = scene.CreateGameObject("I")->AddComponent<Inherited>();
    hidden = scene.CreateGameObject("P")->AddComponent<Private>();
  });
  // Drops the callbacks from building the scene, leaving only those of the frame.
  events.clear();
  app.RunFrame(0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update",
                                              "r.LateUpdate", "late.Start", "r.OnGUI"}))
      << "a component made in Update without LateUpdate still starts in the LateUpdate pass";
  // Two more frames after the first give the counts of 3 below.
  app.RunFrames(2);
  EXPECT_EQ(inherited->updates, 3) << "an Update from a base class runs";
  EXPECT_EQ(hidden->guis, 3) << "a private OnGUI runs";
}

// Routines resume in the order their components were made, whenever they started.
TEST_F(LifecycleTest, RoutinesResumeInCreationOrder) {
  std::vector<std::string> resumed;
  struct Host : Component {};
  // The coroutine reaches resumed through the lambda object, which must therefore outlive every
  // routine made from it; declaring it before the app ensures that. The name is taken by value, so
  // each coroutine keeps its own copy.
  auto routine = [&resumed](std::string name, int frames) -> Routine {
    for (int i = 0; i < frames; ++i) {
      co_await NextFrame();
      resumed.push_back(name);
    }
  };
  Host *first = nullptr, *second = nullptr, *third = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    first = scene.CreateGameObject("1")->AddComponent<Host>();
    second = scene.CreateGameObject("2")->AddComponent<Host>();
    third = scene.CreateGameObject("3")->AddComponent<Host>();
  });
  // Started in reverse, so resuming in order of starting would give third, second, first.
  third->StartRoutine(routine("third", 1));
  second->StartRoutine(routine("second", 2));
  first->StartRoutine(routine("first", 1));
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(resumed, (std::vector<std::string>{"first", "second", "third"}));
  resumed.clear();
  // The first and third have nothing left; a new routine on the third rejoins its place.
  third->StartRoutine(routine("third again", 1));
  // The second routine has one of its two frames left and resumes before the third's new one,
  // though it was started earlier only by chance of this script; position comes from the
  // component.
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(resumed, (std::vector<std::string>{"second", "third again"}));
  resumed.clear();
  third->gameObject().SetActive(false);  // its routines end
  first->StartRoutine(routine("first again", 1));
  app.RunFrame(1.0f / 30);
  EXPECT_EQ(resumed, (std::vector<std::string>{"first again"}));
}

TEST_F(LifecycleTest, ActivationDrivesAwakeEnableAndDisable) {
  Recorder* r = nullptr;
  GameObject* object = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    object = scene.CreateGameObject("Hidden");
    // Must come before AddComponent; on an active object Awake and OnEnable would already have
    // run.
    object->SetActive(false);
    r = object->AddComponent<Recorder>("h");
  });
  app.RunFrames(2);
  EXPECT_TRUE(events.empty()) << "an inactive object's components wait for activation";
  // Both callbacks run within this call, without waiting for a frame.
  object->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"h.Awake", "h.OnEnable"}));
  events.clear();
  // Disabled before its first active frame, the component gets OnDisable but no Start or Update.
  r->SetEnabled(false);
  app.RunFrame(0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"h.OnDisable"})) << "a disabled component is not run";
  events.clear();
  // Enabling again repeats OnEnable but not Awake, and switching the object off gives OnDisable
  // although the component itself is still enabled.
  r->SetEnabled(true);
  object->SetActive(false);
  EXPECT_EQ(events, (std::vector<std::string>{"h.OnEnable", "h.OnDisable"}));
}

TEST_F(LifecycleTest, ThrowingComponentIsLoggedAndOthersRun) {
  struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
  };
  Recorder* r = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    scene.CreateGameObject("T")->AddComponent<Thrower>();
    r = scene.CreateGameObject("R")->AddComponent<Recorder>("r");
  });
  LogCapture log;
  app.RunFrames(3);
  // The other component throws in each of the three frames, so a full count shows that the
  // exception ends neither the frame nor the run.
  EXPECT_EQ(r->updates, 3);
  EXPECT_TRUE(log.Contains("boom"));
}

}  // namespace
}  // namespace fp
