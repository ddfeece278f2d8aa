// Integrity tags of the career totals. A total's tag is stored under a key that is itself a
// tag, beside a validity mark; a check that fails turns the mark invalid for good, and an
// invalid total is no longer sent to the ranking server. The server shares the tag suffix,
// because tags also name its form fields.

#include "engine/core/log.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/class_points.h"
#include "game/career/scene_controller.h"

#include <cstdint>
#include <string>

namespace fp {
namespace {

// Career arithmetic is that of 32-bit integers that wrap, as the stored values are; the sums
// go through 64 bits and back so that a wrap is defined rather than undefined.
int32_t Wrap(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

std::string SceneController::Sum(std::string_view input, bool encode) const {
  std::string text(input);
  if (encode) text += Settings::Current().Text("tag_suffix");
  return Md5Hex(text);
}

int32_t SceneController::StoredPointsTotal() const {
  int32_t total = 0;
  for (std::string_view key : kClassPointsKeys) total = Wrap(int64_t{total} + Prefs::GetInt(key));
  return total;
}

bool SceneController::TotalMatches(std::string_view total, int32_t value) {
  const std::string stored = Prefs::GetString(Sum(total, true));
  // The first run's tag of "0" passes whatever the value, so a fresh career can start.
  if (stored == Sum("0", true)) return true;
  if (stored == Sum(std::to_string(value), true)) return true;
  Prefs::SetString(Sum(std::string(total) + "_valid", true), Sum("0", true));
  return false;
}

bool SceneController::TPMatch() {
  return TotalMatches("total_points", StoredPointsTotal());
}

// Runs before the pull adds `amount` to its class key, so the tag is already that of the new
// sum; the pull saves the store right after.
void SceneController::UpdateTP(int32_t amount) {
  const int32_t total = Wrap(int64_t{amount} + StoredPointsTotal());
  Prefs::SetString(Sum("total_points", true), Sum(std::to_string(total), true));
}

bool SceneController::FPMatch() {
  return TotalMatches("feet_pulled", Prefs::GetInt("feet_pulled"));
}

void SceneController::UpdateFP(int32_t amount) {
  const int32_t feet = Wrap(int64_t{Prefs::GetInt("feet_pulled")} + amount);
  Prefs::SetInt("feet_pulled", feet);
  Prefs::SetString(Sum("feet_pulled", true), Sum(std::to_string(feet), true));
  Prefs::Save();
}

bool SceneController::APMatch() {
  return TotalMatches("avg_pull", Prefs::GetInt("avg_pull"));
}

void SceneController::UpdateAP(int32_t amount) {
  const int32_t average = Prefs::GetInt("avg_pull");
  const int32_t pulls = Prefs::GetInt("total_pulls");
  const int32_t numerator = Wrap(int64_t{amount} + int64_t{average} * pulls);
  const int32_t divisor = Wrap(int64_t{pulls} + 1);
  // Only an edited "total_pulls" (whose tag nobody checks) gets here; the quotient has no
  // 32-bit value, so the average stays as it was rather than crash the pull's results.
  if (divisor == 0 || (divisor == -1 && numerator == INT32_MIN)) {
    Log::Warning("avg_pull left as it was: total_pulls is " + std::to_string(pulls));
    return;
  }
  const int32_t new_average = numerator / divisor;  // truncated toward zero
  Prefs::SetInt("avg_pull", new_average);
  Prefs::SetInt("total_pulls", divisor);
  Prefs::SetString(Sum("avg_pull", true), Sum(std::to_string(new_average), true));
  Prefs::Save();
}

}  // namespace fp
