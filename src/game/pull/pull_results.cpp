// The results of a pull: career totals, five made-up opponents, the six-row table, and then
// either a pull-off between those past 300 ft or the prize money and class points.

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/browser.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/ui/widgets.h"
#include "game/career/class_points.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/pull/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace fp {
namespace {

constexpr float kPulloffFeet = 300;    // ft; at or past it a distance pulls off
constexpr float kAverageMinFeet = 50;  // ft; shorter pulls leave the average alone
constexpr int kOpponents = 5;

constexpr Color kPlayerText{0, 0, 1, 1};
constexpr Color kPlayerEffect{1, 1, 1, 1};
constexpr Color kOtherText{1, 1, 1, 1};
constexpr Color kOtherEffect{0, 0, 0, 1};

struct ResultsLists {
  std::vector<float> main;     // ft, below 300
  std::vector<float> pulloff;  // ft, 300 or more
};

template <typename V>
V TableValue(const std::map<std::string, V>& table, const std::string& key, V fallback,
             const char* table_name) {
  const auto found = table.find(key);
  if (found != table.end()) return found->second;
  Log::Warning(std::string(table_name) + " has no entry '" + key + "'; " +
               std::to_string(fallback) + " is used");
  return fallback;
}

void ShowLabel(const Ref<UILabel>& label, bool shown) {
  if (label) label->gameObject().SetActive(shown);
}

// Stored counts are 32-bit and wrap, as the career totals' own sums do, so the points tag
// written just before stays that of the stored sum.
int32_t AddWrapping(int32_t stored, int32_t amount) {
  return static_cast<int32_t>(static_cast<uint32_t>(stored) + static_cast<uint32_t>(amount));
}

// Money saturates instead: a prize never turns a fortune into a debt.
int32_t AddSaturating(int32_t stored, int32_t amount) {
  const int64_t sum = int64_t{stored} + amount;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void RecordCareerFeet(SceneController& sc, float pull_distance) {
  const int32_t feet = RoundToInt(pull_distance);
  if (sc.FPMatch()) {
    sc.UpdateFP(feet);
  } else {
    Log::Info("Feet don't match!");
  }
  // The average is not asked about below 50 ft, so a short pull cannot mark it invalid.
  if (pull_distance >= kAverageMinFeet && sc.APMatch()) {
    sc.UpdateAP(feet);
  } else {
    Log::Info("AVG FT don't match! OR <50ft");
  }
}

ResultsLists FillLists(const Controller& c, const SceneController& sc, float multiplier) {
  const auto draw = [&c, multiplier] {
    return c.opponent_draw ? c.opponent_draw(multiplier) : DrawOpponentDistance(multiplier);
  };
  ResultsLists lists;
  if (!c.pulloff_round) {
    for (int i = 0; i < kOpponents; ++i) {
      const float feet = draw();
      (feet >= kPulloffFeet ? lists.pulloff : lists.main).push_back(feet);
    }
    (c.pull_distance >= kPulloffFeet ? lists.pulloff : lists.main).push_back(c.pull_distance);
  } else {
    // The pull that led here kept its shorter distances; the ones past 300 ft pull again.
    lists.main = sc.place_results;
    const int again = kOpponents - static_cast<int>(lists.main.size());
    for (int i = 0; i < again; ++i) lists.pulloff.push_back(draw());
    lists.pulloff.push_back(c.pull_distance);
  }
  std::sort(lists.main.begin(), lists.main.end(), std::greater<float>());
  std::sort(lists.pulloff.begin(), lists.pulloff.end(), std::greater<float>());
  return lists;
}

// Writes the rows top to bottom, pulloff list first, and returns the player's place: the last
// row holding pull_distance.
int FillTable(Controller& c, const ResultsLists& lists) {
  int place = 0;
  int row = 0;
  const auto write = [&](float feet, const char* suffix) {
    ++row;
    const bool player = feet == c.pull_distance;
    if (player) place = row;
    const size_t index = static_cast<size_t>(row - 1);
    if (index >= c.results.size()) return;
    c.results_effect_colors[index] = player ? kPlayerEffect : kOtherEffect;
    if (UILabel* label = c.results[index].get()) {
      label->text = FormatF1(feet) + suffix;
      label->style.color = player ? kPlayerText : kOtherText;
      label->style.effectColor = c.results_effect_colors[index];
      label->style.outline = true;
    }
  };
  for (float feet : lists.pulloff) write(feet, " FT PULLOFF");
  for (float feet : lists.main) write(feet, " FT");
  return place;
}

void CallPulloff(Controller& c, SceneController& sc, const ResultsLists& lists) {
  c.pulloff_round = true;
  sc.pulloff_round = true;
  sc.place_results = lists.main;
  SetShown(c.pulloff_button, true);
  SetShown(c.pull_again_button, false);
  SetShown(c.garage_button, false);
  ShowLabel(c.payout, false);
  ShowLabel(c.points, false);
}

void EndContest(Controller& c, SceneController& sc, int place) {
  if (sc.CheckChallenge(sc.competition_class, sc.competition_level, RoundToInt(c.pull_distance)))
    SetShown(c.BeatChallengeLabel, true);
  sc.pulloff_round = false;
  sc.place_results.clear();

  SetShown(c.pulloff_button, false);
  SetShown(c.pull_again_button, true);
  SetShown(c.garage_button, true);
  SetShown(c.challenge_button, true);
  ShowLabel(c.payout, true);
  ShowLabel(c.points, true);

  const int32_t base_prize = TableValue(c.payout_values, sc.competition_class, 0, "payout_values");
  const int32_t level_points = TableValue(c.point_values, sc.competition_level, 0, "point_values");
  const PullPrize prize = ComputePrize(base_prize, level_points, place);
  if (c.payout) c.payout->text = FormatMoney(prize.money);
  if (c.points) c.points->text = FormatThousands(prize.points);

  // The points tag is renewed first: it is computed from the stored points plus the new ones.
  if (sc.TPMatch()) {
    sc.UpdateTP(prize.points);
  } else {
    Log::Info("Points don't match!");
  }
  Prefs::SetInt("player_money", AddSaturating(Prefs::GetInt("player_money"), prize.money));
  const std::string points_key = ClassPointsKey(sc.competition_class);
  Prefs::SetInt(points_key, AddWrapping(Prefs::GetInt(points_key), prize.points));
  Prefs::Save();
}

}  // namespace

float OpponentDistance(float multiplier, float a, float b, float c) {
  return std::clamp(multiplier * (a * b), 0.0f, c);
}

float DrawOpponentDistance(float multiplier) {
  const float a = Random::Range(0.0f, 250.0f);
  const float b = Random::Range(1.0f, 2.0f);
  const float c = Random::Range(320.0f, 325.0f);
  return OpponentDistance(multiplier, a, b, c);
}

PullPrize ComputePrize(int32_t base_prize, int32_t level_points, int place) {
  const double root = std::sqrt(static_cast<double>(std::max(place, 1)));
  const double prize = static_cast<double>(base_prize);
  const double money = (prize + prize * (level_points / 10)) / root;
  return {RoundToInt(money), RoundToInt(level_points / root)};
}

// Order of work: distance, career feet, opponents and lists, table and place, then either the
// pull-off call or the end of the contest, and last the results screen. Everything the pull
// stores (feet, average and their tags, validity marks, money, class points, challenge state)
// reaches the file in one transaction when the batch ends, so a kill keeps all of it or none.
void Controller::PullingResults() {
  PrefsBatch one_save;
  ++results_produced;
  SetShown(pulling_interface, false);
  pull_distance = finish_distance >= 0 ? finish_distance : MetresToFeet(SledZ());
  if (!std::isfinite(pull_distance)) {
    Log::Error("the sled's distance is not a number; the pull counts 0 ft");
    pull_distance = 0;
  }
  if (!sc) {
    Log::Error("results without a SceneController: nothing is ranked, paid or stored");
    SetShown(pull_results_menu, true);
    return;
  }

  RecordCareerFeet(*sc, pull_distance);
  const float multiplier =
      TableValue(difficulty_multipliers, sc->competition_level, 1.0f, "difficulty_multipliers");
  const ResultsLists lists = FillLists(*this, *sc, multiplier);
  const int place = FillTable(*this, lists);

  if (!pulloff_round && pull_distance >= kPulloffFeet && lists.pulloff.size() > 1) {
    CallPulloff(*this, *sc, lists);
  } else {
    EndContest(*this, *sc, place);
  }
  SetShown(pull_results_menu, true);
}

void Controller::SubmitChallenge() {
  if (!sc) {
    Log::Warning("SubmitChallenge: no SceneController");
    return;
  }
  const std::string device_id = Prefs::GetString("device_id");
  if (device_id.empty()) {
    Log::Warning("SubmitChallenge: no device_id, the page is not opened");
    return;
  }
  SceneController& app_wide = *sc;
  const RequestCipher cipher =
      request_cipher
          ? request_cipher
          : RequestCipher([&app_wide](std::string_view value) { return app_wide.EC(value); });
  Browser::Open(ChallengeSubmissionAddress(Settings::Current().Text("game_server_base_address"),
                                           device_id, sc->competition_class, sc->competition_level,
                                           pull_distance, cipher));
}

}  // namespace fp
