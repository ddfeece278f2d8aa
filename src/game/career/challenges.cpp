// The track side of the distance challenges: the open list as the pull set-up reads it, the
// check after a final result, and the address of the page that submits a result.

#include "game/career/challenges.h"

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "game/career/answer_text.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace fp {
namespace {

// Distance challenges live in Prefs as two id lists, open and completed, plus one class|level|feet
// record per id. RebuildChallenges turns the open list and its records into the Challenges map, so
// it has to run before CheckChallenge, which matches a result against that map alone. A match
// moves the id between the stored lists and drops its record, but leaves the map as it is.
constexpr std::string_view kOpenIdsKey = "challenge_ids";
constexpr std::string_view kCompletedIdsKey = "challenge_completed_ids";

std::string RecordKey(std::string_view id) {
  return "challenge_" + std::string(id);
}

}  // namespace

std::vector<std::string> SplitIdList(std::string_view list) {
  std::vector<std::string> ids;
  // Each item is copied out of the view, so the ids stay usable after the text behind `list` is
  // gone.
  for (std::string_view item : SplitAt(list, '|'))
    if (!item.empty()) ids.emplace_back(item);
  return ids;
}

std::string JoinIdList(const std::vector<std::string>& ids) {
  std::string list;
  for (const std::string& id : ids) {
    if (id.empty()) continue;
    // The separator depends on the text so far, not on the position, so a skipped empty id leaves
    // no stray bar: an empty id, 5 and 15 give 5|15.
    if (!list.empty()) list += '|';
    list += id;
  }
  return list;
}

bool IdListHolds(std::string_view list, std::string_view id) {
  const std::vector<std::string> ids = SplitIdList(list);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string IdListAdd(std::string_view list, std::string_view id) {
  std::vector<std::string> ids = SplitIdList(list);
  if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
  return JoinIdList(ids);
}

std::string IdListRemove(std::string_view list, std::string_view id) {
  std::vector<std::string> ids = SplitIdList(list);
  std::erase(ids, id);
  return JoinIdList(ids);
}

// An id listed twice is read once, in its first place. A record that is missing, has other
// than three parts or no whole number of feet is skipped with a log line; the others load.
void SceneController::RebuildChallenges() {
  Challenges.Clear();
  for (const std::string& id : SplitIdList(Prefs::GetString(kOpenIdsKey))) {
    if (Challenges.Contains(id)) continue;
    const std::string key = RecordKey(id);
    if (!Prefs::HasKey(key)) {
      Log::Warning("challenge " + id + " skipped: no record " + key);
      continue;
    }
    const std::string record = Prefs::GetString(key);
    const std::vector<std::string_view> parts = SplitAt(record, '|');
    // The count is tested first because parts[2] exists only with three parts; "Pro Stock|2|abc"
    // has three but still yields no feet.
    const std::optional<int32_t> feet =
        parts.size() == 3 ? ParseInt32(parts[2]) : std::optional<int32_t>();
    if (!feet) {
      Log::Warning("challenge " + id + " skipped: record '" + record + "' is not class|level|feet");
      continue;
    }
    Challenges.Set(id, ChallengeData{std::string(parts[0]), std::string(parts[1]), *feet});
  }
}

bool SceneController::CheckChallenge(std::string_view vehicle_class, std::string_view comp_level,
                                     int32_t feet_pulled) {
  for (const auto& [id, challenge] : Challenges) {
    if (challenge.vehicle_class != vehicle_class || challenge.comp_level != comp_level) continue;
    // Reaching the distance is enough: a pull of 300 feet beats a challenge of 300, and 299 does
    // not.
    if (challenge.feet_pulled > feet_pulled) continue;
    // The id joins the completed list before it leaves the open one, so at no moment is it in
    // neither.
    Prefs::SetString(kCompletedIdsKey, IdListAdd(Prefs::GetString(kCompletedIdsKey), id));
    Prefs::SetString(kOpenIdsKey, IdListRemove(Prefs::GetString(kOpenIdsKey), id));
    const std::string key = RecordKey(id);
    if (Prefs::HasKey(key)) Prefs::DeleteKey(key);
    // One call settles at most one challenge, the first match in the map's order.
    return true;
  }
  return false;
}

std::string ChallengeSubmissionAddress(std::string_view base_address, std::string_view device_id,
                                       std::string_view vehicle_class, std::string_view comp_level,
                                       float pull_distance, const RequestCipher& cipher) {
  std::string address(base_address);
  address += kChallengeScriptPath;
  address += "?action=SubmitChallenge&device_id=";
  // Calling an empty std::function throws, so without a cipher the parameter stays in the address
  // with no value.
  address += cipher ? cipher(device_id) : std::string();
  address += "&vehicle_class=" + QueryValue(vehicle_class, /*space_as_underscore=*/true);
  address += "&comp_level=" + QueryValue(comp_level, /*space_as_underscore=*/true);
  address += "&feet_pulled=" + std::to_string(RoundToInt(pull_distance));
  return address;
}

}  // namespace fp
