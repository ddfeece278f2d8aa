// The coach's steps, prompts and advice, as pure functions of what it sees.
#include "game/pull/pull_coach.h"

#include "engine/input/input.h"
#include "game/common/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fp {
namespace {

TEST(PullCoach, EachStepLeavesOnceDoneAndNeverComesBack) {
  struct Case {
    const char* what;
    CoachStep from;
    CoachView view;
    CoachStep to;
  };
  // Views are filled by position. The first flag is false for an automatic clutch, the second for
  // no turbo, the third tells whether it is in gear; throttle, clutch pedal and boost follow.
  const CoachView neutral{true, true, false, 0, 0, 0, 60};
  const CoachView in_gear{true, true, true, 0, 0, 0, 60};
  const CoachView full_throttle{true, true, true, 1, 0, 0, 60};
  // 14 and 15 psi stand on either side of the mark, which shows that reaching it exactly is
  // enough.
  const CoachView boost_below_mark{true, true, true, 1, 0.1f, 14, 60};
  const CoachView boost_at_mark{true, true, true, 1, 0.1f, 15, 60};
  const CoachView clutch_up{true, true, true, 1, 1, 40, 60};
  const CoachView no_turbo_up{true, false, true, 1, 1, 0, 0};
  const CoachView auto_clutch{false, true, true, 1, 0, 0, 60};
  const std::vector<Case> cases = {
      {"waits for first gear", CoachStep::shift, neutral, CoachStep::shift},
      {"first gear: the throttle next", CoachStep::shift, in_gear, CoachStep::throttle},
      {"waits for full throttle", CoachStep::throttle, in_gear, CoachStep::throttle},
      {"full throttle: the clutch next", CoachStep::throttle, full_throttle,
       CoachStep::raise_a_little},
      {"an automatic clutch has no clutch steps", CoachStep::throttle, auto_clutch,
       CoachStep::done},
      {"boost below the mark: keep waiting", CoachStep::raise_a_little, boost_below_mark,
       CoachStep::raise_a_little},
      {"boost at the mark: all the way", CoachStep::raise_a_little, boost_at_mark,
       CoachStep::raise_all_the_way},
      {"without a turbo the pedal up is the end", CoachStep::raise_a_little, no_turbo_up,
       CoachStep::done},
      {"pedal up: done", CoachStep::raise_all_the_way, clutch_up, CoachStep::done},
      {"out of gear later: no step back", CoachStep::raise_all_the_way, neutral,
       CoachStep::raise_all_the_way},
      {"done stays done", CoachStep::done, neutral, CoachStep::done},
  };
  // The step and the view go in and the next step comes out, with no memory kept, so the caller
  // must hold the current step. Some moves skip steps: an automatic clutch goes from throttle
  // straight to done.
  for (const Case& c : cases) EXPECT_EQ(NextCoachStep(c.from, c.view), c.to) << c.what;
}

TEST(PullCoach, PromptsNameTheKeysBoundNow) {
  // Key bindings are shared static state, and the texts below name the default keys E, W and C.
  Input::Reset();
  const CoachView view{true, true, true, 1, 0, 0, 60};
  EXPECT_EQ(CoachPrompt(CoachStep::shift, view), "Press E for first gear");
  CoachView geared = view;
  // Left at its default, the pulling gear gives the plain first gear prompt; a higher one names
  // the gear to shift up to.
  geared.pulling_gear = 4;
  EXPECT_EQ(CoachPrompt(CoachStep::shift, geared), "Press E up to gear 4, the gear it pulls in");
  EXPECT_NE(HintsText(true, true, 4).find("1. Press E up to gear 4"), std::string::npos);
  EXPECT_EQ(CoachPrompt(CoachStep::throttle, view), "Hold W: full throttle");
  EXPECT_EQ(CoachPrompt(CoachStep::raise_a_little, view),
            "Raise the clutch a little with C: watch heat and boost climb");
  EXPECT_EQ(CoachPrompt(CoachStep::done, view), "");
  // The default binding is copied, so changing its key leaves the default table alone. Both the
  // prompt and the hints must then name V, which they can do only by looking the key up at call
  // time.
  AxisBinding clutch = *FindDefaultBinding("Clutch");
  clutch.positive = {KeyCode::v};
  Input::SetBindings({clutch});
  EXPECT_EQ(CoachPrompt(CoachStep::raise_all_the_way, view),
            "Boost past the mark: raise it all the way (hold V)");
  EXPECT_NE(HintsText(true, true).find("with V"), std::string::npos);
  Input::Reset();
}

TEST(PullCoach, TheResultsSayHowThePullEndedAndOneThingToTry) {
  struct Case {
    const char* message;
    float feet, boost_at_release, peak_heat;
    const char* expected;
  };
  // An empty message means the sled stopped the pull, and only the first line of a longer one is
  // used. Boost of 8 is under the mark of 15, so that advice comes first. With boost at 40, a peak
  // heat of 4 is under 7 and gets the heat advice. The last case falls short in nothing and gets
  // praise.
  const std::vector<Case> cases = {
      {"No Boost Built\n\nSlowly Raise Clutch Pedal to Build Boost!", 40, 8, 9,
       "No Boost Built at 40.0 ft. Next time: boost was 8 psi when the clutch came out: wait "
       "for the mark (15 psi)."},
      {"", 120, 40, 4,
       "The sled stopped you at 120.0 ft. Next time: heat stayed under 7: hold the clutch a "
       "little off the floor at full throttle longer."},
      {"No Forward Progress", 0.2f, -1, 10,
       "No Forward Progress at 0.2 ft. Next time: the wheels spun in place: try other tyre "
       "pressure and ballast settings."},
      {"", 307.2f, 40, 10, "The sled stopped you at 307.2 ft. A full pull! Try the next level."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PullAdvice(c.message, c.feet, c.boost_at_release, 60, true, c.peak_heat), c.expected);
  // The next advice names the throttle key, so the default W has to be bound.
  Input::Reset();
  EXPECT_EQ(
      PullAdvice("", 23.8f, 10, 60, true, 5, true),
      "You let off the throttle at 23.8 ft. Next time: keep W held until the sled stops you.");
  // Only the key words are looked for, so the rest of the sentence can be reworded freely.
  EXPECT_NE(MoistureAdvice(true).find("upper half"), std::string::npos);
  EXPECT_NE(MoistureAdvice(false).find("lower half"), std::string::npos);
}

}  // namespace
}  // namespace fp
