/*
 * Runs coroutines on a component of a small headless scene and steps the app by hand to see in
 * which frame they move on. The tests share one routine body that writes its progress through a
 * pointer, so the test reads from outside where it stopped and whether its frame still exists.
 * Waits are checked first, then the ways a routine can end: by itself, with its object, by
 * deactivation, by a stop call or by an exception.
 */
#include "engine/core/routine.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <memory>

namespace fp {
namespace {

// Counts how far a routine got; `alive` drops to false when its frame is destroyed.
struct Progress {
  int step = 0;
  int64_t resumed_in_frame = -1;
  bool alive = false;
};

struct AliveFlag {
  Progress* p;
  explicit AliveFlag(Progress* progress) : p(progress) { p->alive = true; }
  ~AliveFlag() { p->alive = false; }
};

class Host : public Component {};

// Takes a maker of waits, not one wait, so that both suspensions get a fresh condition. The
// parameters are copied into the coroutine frame, but `p` still points at the test's own Progress,
// which must outlive the routine.
Routine Steps(Progress* p, std::function<WaitCondition()> wait) {
  AliveFlag flag(p);
  p->step = 1;
  co_await wait();
  p->step = 2;
  p->resumed_in_frame = Time::frameCount;
  co_await wait();
  p->step = 3;
}

// The app outlives the locals of a test body, so a routine that holds a Progress pointer has to
// end before the body returns.
class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<test::HeadlessApp>(
        [this](Scene& scene) { host = scene.CreateGameObject("Host")->AddComponent<Host>(); });
  }
  std::unique_ptr<test::HeadlessApp> app;
  Host* host = nullptr;
};

TEST_F(RoutineTest, NextFrameResumesOnceEachFrame) {
  Progress p;
  app->RunFrame(1.0f / 30);  // frame 1
  host->StartRoutine(Steps(&p, NextFrame));
  EXPECT_EQ(p.step, 1) << "a routine runs to its first wait at once";
  app->RunFrame(1.0f / 30);
  EXPECT_EQ(p.step, 2);
  EXPECT_EQ(p.resumed_in_frame, 2);
  app->RunFrame(1.0f / 30);
  EXPECT_EQ(p.step, 3);
  EXPECT_FALSE(p.alive);
  EXPECT_EQ(host->routineCount(), 0);
}

// At half speed a 1/30 s frame adds 1/60 s of scaled time, so the same one-second wait takes 60
// frames, not 30.
TEST_F(RoutineTest, WaitSecondsCountsScaledTime) {
  struct Case {
    float time_scale;
    int frames_to_first_resume;  // at 1/30 s frames, waiting 1 s
  };
  for (Case c : {Case{1.0f, 30}, Case{0.5f, 60}}) {
    Progress p;
    Time::timeScale = c.time_scale;
    host->StartRoutine(Steps(&p, [] { return WaitSeconds(1.0f); }));
    int frames = 0;
    // The cap makes a wait that never ends fail the count below instead of hanging the run.
    while (p.step < 2 && frames < 200) {
      app->RunFrame(1.0f / 30);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames_to_first_resume) << "time scale " << c.time_scale;
    // The routine is now in its second wait and would write to `p`, which dies with this pass of
    // the loop.
    host->StopAllRoutines();
  }
}

TEST_F(RoutineTest, WaitUntilAsksEveryFrame) {
  Progress p;
  bool open = false;
  host->StartRoutine(Steps(&p, [&] { return WaitUntil([&] { return open; }); }));
  app->RunFrames(5);
  EXPECT_EQ(p.step, 1);
  open = true;
  app->RunFrame(1.0f / 30);
  EXPECT_EQ(p.step, 2);
  // The second wait sees the open gate on the next frame; the routine ends there, before
  // `p` goes out of scope, so its AliveFlag never writes to a dead stack frame.
  app->RunFrame(1.0f / 30);
  EXPECT_EQ(p.step, 3);
  EXPECT_FALSE(p.alive);
}

// The inner routine runs to its first wait as soon as the parent awaits it, and the parent goes on
// in the very frame in which the inner one ends.
TEST_F(RoutineTest, AwaitingARoutineWaitsForItsEnd) {
  Progress inner, outer;
  auto parent = [](Progress* in, Progress* out) -> Routine {
    AliveFlag flag(out);
    out->step = 1;
    co_await Steps(in, NextFrame);
    out->step = 2;
  };
  host->StartRoutine(parent(&inner, &outer));
  EXPECT_EQ(inner.step, 1);
  app->RunFrame(1.0f / 30);
  EXPECT_EQ(inner.step, 2);
  EXPECT_EQ(outer.step, 1);
  app->RunFrame(1.0f / 30);
  EXPECT_EQ(inner.step, 3);
  EXPECT_EQ(outer.step, 2);
}

TEST_F(RoutineTest, RoutineDiesWithItsObject) {
  Progress p;
  host->StartRoutine(Steps(&p, NextFrame));
  ASSERT_TRUE(p.alive);
  Destroy(&host->gameObject());
  app->RunFrame(1.0f / 30);  // destruction happens at the end of this frame
  EXPECT_FALSE(p.alive);
  // Read after the frame, because the object lives until the frame's end and its routine may still
  // move on before that.
  const int step = p.step;
  app->RunFrames(3);
  EXPECT_EQ(p.step, step) << "a dead routine never resumes";
}

TEST_F(RoutineTest, DeactivationEndsRoutines) {
  Progress p;
  host->StartRoutine(Steps(&p, NextFrame));
  host->gameObject().SetActive(false);
  EXPECT_FALSE(p.alive);
  host->gameObject().SetActive(true);
  app->RunFrames(2);
  EXPECT_EQ(p.step, 1);
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatOne) {
  Progress a, b;
  const RoutineId id_a = host->StartRoutine(Steps(&a, NextFrame));
  host->StartRoutine(Steps(&b, NextFrame));
  host->StopRoutine(id_a);
  EXPECT_FALSE(a.alive);
  EXPECT_FALSE(host->IsRoutineRunning(id_a));
  app->RunFrames(2);
  EXPECT_EQ(b.step, 3);
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithALogLine) {
  LogCapture log;
  // Throws after a wait, so the exception comes up while a frame runs and not inside StartRoutine.
  auto failing = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("lost the server");
  };
  host->StartRoutine(failing());
  app->RunFrames(2);
  EXPECT_TRUE(log.Contains("lost the server"));
  EXPECT_EQ(host->routineCount(), 0);
}

}  // namespace
}  // namespace fp
