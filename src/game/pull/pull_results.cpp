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
#include "game/pull/rivals.h"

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

// One distance of the table and who pulled it: the player, or an entry of the class's roster
// of rivals (-1 when the roster has none to give).
struct Entry {
  float feet;
  int rival = -1;
  bool player = false;
};

struct ResultsLists {
  std::vector<Entry> main;     // below 300 ft
  std::vector<Entry> pulloff;  // 300 ft or more
};

// Longest first; the player's distance after a rival's equal one.
bool Before(const Entry& a, const Entry& b) {
  if (a.feet != b.feet) return a.feet > b.feet;
  return !a.player && b.player;
}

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
  const auto rival_at = [](const std::vector<int>& rivals, size_t i) {
    return i < rivals.size() ? rivals[i] : -1;
  };
  ResultsLists lists;
  const Entry player{c.pull_distance, -1, true};
  if (!c.pulloff_round) {
    const int roster =
        c.rival_roster ? static_cast<int>(c.rival_roster->Of(sc.competition_class).size()) : 0;
    std::vector<float> feet;
    for (int i = 0; i < kOpponents; ++i) feet.push_back(draw());
    // Who pulled which distance follows from the distances themselves.
    uint64_t seed = 0;
    for (float f : feet) seed = seed * 1000003u + static_cast<uint64_t>(std::lround(f * 100));
    const std::vector<int> rivals = DrawRivals(roster, kOpponents, seed);
    for (size_t i = 0; i < feet.size(); ++i) {
      const Entry rival{feet[i], rival_at(rivals, i)};
      (rival.feet >= kPulloffFeet ? lists.pulloff : lists.main).push_back(rival);
    }
    (c.pull_distance >= kPulloffFeet ? lists.pulloff : lists.main).push_back(player);
  } else {
    // The pull that led here kept its shorter distances; the ones past 300 ft pull again.
    for (size_t i = 0; i < sc.place_results.size(); ++i)
      lists.main.push_back({sc.place_results[i], rival_at(sc.place_rivals, i)});
    const int again = kOpponents - static_cast<int>(lists.main.size());
    for (int i = 0; i < again; ++i)
      lists.pulloff.push_back({draw(), rival_at(sc.pulloff_rivals, static_cast<size_t>(i))});
    lists.pulloff.push_back(player);
  }
  std::stable_sort(lists.main.begin(), lists.main.end(), Before);
  std::stable_sort(lists.pulloff.begin(), lists.pulloff.end(), Before);
  return lists;
}

// Writes the rows top to bottom, pulloff list first, with who pulled each distance beside
// it, and returns the player's place.
int FillTable(Controller& c, const SceneController& sc, const ResultsLists& lists) {
  int place = 0;
  int row = 0;
  const std::vector<Rival>* roster =
      c.rival_roster ? &c.rival_roster->Of(sc.competition_class) : nullptr;
  const auto write = [&](const Entry& entry, const char* suffix) {
    ++row;
    const bool player = entry.player;
    if (player) place = row;
    const size_t index = static_cast<size_t>(row - 1);
    if (index >= c.results.size()) return;
    c.results_effect_colors[index] = player ? kPlayerEffect : kOtherEffect;
    if (UILabel* label = c.results[index].get()) {
      label->text = FormatF1(entry.feet) + suffix;
      label->style.color = player ? kPlayerText : kOtherText;
      label->style.effectColor = c.results_effect_colors[index];
      label->style.outline = true;
    }
    if (UILabel* who = c.results_names[index].get()) {
      const bool named =
          roster && entry.rival >= 0 && static_cast<size_t>(entry.rival) < roster->size();
      who->text = player  ? std::string(kPlayerRowText)
                  : named ? RivalRowText((*roster)[static_cast<size_t>(entry.rival)])
                          : std::string();
      who->style.color = player ? kPlayerText : kOtherText;
    }
  };
  for (const Entry& entry : lists.pulloff) write(entry, " FT PULLOFF");
  for (const Entry& entry : lists.main) write(entry, " FT");
  return place;
}

void CallPulloff(Controller& c, SceneController& sc, const ResultsLists& lists) {
  c.pulloff_round = true;
  sc.pulloff_round = true;
  sc.place_results.clear();
  sc.place_rivals.clear();
  for (const Entry& entry : lists.main) {
    sc.place_results.push_back(entry.feet);
    sc.place_rivals.push_back(entry.rival);
  }
  sc.pulloff_rivals.clear();
  for (const Entry& entry : lists.pulloff)
    if (!entry.player) sc.pulloff_rivals.push_back(entry.rival);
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
  sc.place_rivals.clear();
  sc.pulloff_rivals.clear();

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

// What ended the pull, from the pull's own flags and the message it showed.
std::string PullEndReason(const Controller& c) {
  if (c.explosion) return "Ended by an engine explosion";
  if (c.broken) return "Ended by a broken axle";
  if (c.oob) return "Ended out of bounds";
  const UILabel* message = c.message_label.get();
  if (message && message->gameObject().activeSelf()) {
    if (message->text.starts_with("You Killed The Engine")) return "Ended by a stalled engine";
    if (message->text.starts_with("No Boost Built")) return "Ended with no boost built";
  }
  return "Stopped by the sled";
}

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
  const int place = FillTable(*this, *sc, lists);
  if (end_reason) end_reason->text = PullEndReason(*this);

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
