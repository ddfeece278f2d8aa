// The ranking service client: the device's career totals go to the game server, and its
// places among all ranked players come back for the garage's rank table. The totals travel
// enciphered under field names that are integrity tags, which the server shares.

#include "engine/core/log.h"
#include "engine/platform/crypto.h"
#include "engine/platform/http.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/answer_text.h"
#include "game/career/class_points.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {
namespace {

constexpr std::string_view kRankingScriptPath = "game_requests/draxmere_scores2.php";

// The rank answer's names, in the order of their pairs: total_players:N1:total_points_rank:N2...
constexpr std::string_view kRankNames[] = {"total_players", "total_points_rank", "feet_pulled_rank",
                                           "avg_pull_rank"};

std::string RankingAddress() {
  return Settings::Current().Text("game_server_base_address") + std::string(kRankingScriptPath);
}

// Eleven classes: "Pro Stock" points are left out, as the rank table leaves them out. The sum
// wraps like the stored 32-bit values.
int32_t SubmittedPointsTotal() {
  uint32_t total = 0;
  for (std::string_view key : kClassPointsKeys)
    if (key != "Pro Stock_points") total += static_cast<uint32_t>(Prefs::GetInt(key));
  return static_cast<int32_t>(total);
}

// Stores each well-formed pair of an eight-part rank answer (its name, then a number of 0 or
// more); a pair that fails is skipped and the others still count. Another number of parts
// stores nothing.
void StoreRanks(std::string_view answer) {
  const std::vector<std::string_view> parts = SplitAt(answer, ':');
  if (parts.size() != 8) {
    Log::Warning("GetRanking: the answer has " + std::to_string(parts.size()) +
                 " fields, not 8; no rank stored: " + Excerpt(answer));
    return;
  }
  for (size_t pair = 0; pair < 4; ++pair) {
    const std::string_view name = parts[2 * pair];
    const std::optional<int32_t> number =
        ParseInt32(parts[2 * pair + 1], {.space_around = true, .plus = true});
    // A place or a count below 0 means nothing in the rank table; it is not kept either.
    if (name != kRankNames[pair] || !number || *number < 0) {
      Log::Warning("GetRanking: " + std::string(kRankNames[pair]) + " not stored: '" +
                   Excerpt(name) + ":" + Excerpt(parts[2 * pair + 1]) + "'");
      continue;
    }
    Prefs::SetInt(kRankNames[pair], *number);
  }
}

// The submission form, fields in the order the server reads them.
std::vector<HttpField> RankingForm(SceneController& sc) {
  std::vector<HttpField> form;
  form.push_back({"action", "SubmitRanking"});
  form.push_back({"device_id", Prefs::GetString("device_id")});
  if (const GarageController* garage = sc.gc.get()) {
    const char* device_type = garage->is_amazon   ? "Amazon"
                              : garage->is_google ? "Google"
                              : garage->is_apple  ? "Apple"
                                                  : nullptr;
    if (device_type) form.push_back({"device_type", device_type});
  }
  form.push_back({"total_games_opened", std::to_string(Prefs::GetInt("total_games_opened"))});
  form.push_back(
      {"total_sec_played", std::to_string(RoundToInt(Prefs::GetFloat("total_sec_played")))});

  // Each total: the mark first; the check only for a valid mark, and a failing check turns
  // the mark invalid, so that total is never sent again.
  const std::string valid = sc.Sum("1", true);
  const int32_t points = SubmittedPointsTotal();
  const struct {
    std::string_view total;
    bool (SceneController::*check)();
    int32_t value;
  } totals[] = {
      {"total_points", &SceneController::TPMatch, points},
      {"feet_pulled", &SceneController::FPMatch, Prefs::GetInt("feet_pulled")},
      {"avg_pull", &SceneController::APMatch, Prefs::GetInt("avg_pull")},
  };
  for (const auto& t : totals) {
    if (Prefs::GetString(sc.Sum(std::string(t.total) + "_valid", true)) != valid) continue;
    if (!(sc.*t.check)()) continue;
    const std::string enciphered = sc.EC(std::to_string(t.value) + "|real");
    if (enciphered.empty()) {
      Log::Error("SubmitRanking: " + std::string(t.total) + " left out: the cipher failed");
      continue;
    }
    form.push_back({sc.Sum(t.total, true), enciphered});
  }
  return form;
}

}  // namespace

std::string SceneController::EC(std::string_view value) const {
  const Settings& settings = Settings::Current();
  const std::optional<std::string> cipher = TripleDesCbcZeroPadded(
      value, settings.Text("request_cipher_key"), settings.Text("request_cipher_iv"));
  return cipher ? HexLower(*cipher) : std::string();
}

Routine SceneController::SubmitRanking() {
  const std::vector<HttpField> form = RankingForm(*this);
  const Ref<SceneController> self(this);
  const HttpResult answer = co_await Http::PostForm(RankingAddress(), form);
  if (!self) co_return;
  ranking_server_unreachable = !answer.ok() && answer.status == 0;
  if (!answer.ok()) {
    Log::Info("SubmitRanking: " + answer.error);
    co_return;
  }
  if (answer.text != "OK") {
    Log::Info("SubmitRanking: not accepted: '" + Excerpt(answer.text) + "'");
    co_return;
  }
  StartRoutine(GetRanking());
}

Routine SceneController::GetRanking() {
  const std::string address = RankingAddress() + "?action=GetRanking&device_id=" +
                              QueryValue(Prefs::GetString("device_id"));
  const HttpResult answer = co_await Http::Get(address);
  ranking_server_unreachable = !answer.ok() && answer.status == 0;
  if (!answer.ok()) {
    Log::Warning("GetRanking: " + answer.error);
    co_return;
  }
  StoreRanks(answer.text);
  Prefs::Save();
  if (GarageController* garage = gc.get()) garage->UpdateRankTable();
}

}  // namespace fp
