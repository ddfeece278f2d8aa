// The garage side of the distance challenges: the update that brings the server's list of
// open challenges and reports the beaten ones, and the link to the device's challenge page.

#include "engine/core/log.h"
#include "engine/platform/browser.h"
#include "engine/platform/http.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/answer_text.h"
#include "game/career/challenges.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {
namespace {

constexpr std::string_view kOpenIdsKey = "challenge_ids";
constexpr std::string_view kCompletedIdsKey = "challenge_completed_ids";
constexpr std::string_view kNewChallengeMessage = "New Challenge Received!";
constexpr float kNewChallengeMessageSeconds = 3;

std::string ChallengeAddress() {
  return Settings::Current().Text("game_server_base_address") + std::string(kChallengeScriptPath);
}

std::string RecordKey(std::string_view id) {
  return "challenge_" + std::string(id);
}

// One open challenge as the answer lists it and as it is stored.
struct ListedChallenge {
  std::string id;
  std::string record;  // class|level|feet
};

constexpr size_t kMaxListedChallenges = 100;
constexpr int32_t kMaxChallengeFeet = 1000;  // no sled is pulled further
constexpr size_t kMaxIdDigits = 18;          // the server's ids are positive 64-bit integers

// The server's ids: 1 to 18 decimal digits, no leading zero. Nothing else can reach a key
// name or the "|" framing of the stored lists.
bool IsChallengeId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxIdDigits && id.front() != '0' &&
         std::all_of(id.begin(), id.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Why an item of the answer cannot be stored, or empty when it can.
std::string ItemFault(const std::vector<std::string_view>& parts,
                      const std::vector<ListedChallenge>& listed, std::optional<int32_t>* feet) {
  if (parts.size() != 4) return "not id:class:level:feet";
  if (!IsChallengeId(parts[0])) return "the id is not a number of ours";
  if (ClassIndex(parts[1]) < 0) return "no such class";
  if (LevelIndex(parts[2]) < 0) return "no such level";
  *feet = ParseInt32(parts[3], {.space_around = true});
  if (!*feet) return "the feet are not a whole number";
  if (**feet < 0 || **feet > kMaxChallengeFeet) return "the feet are outside 0 to 1000";
  const bool repeated = std::any_of(listed.begin(), listed.end(),
                                    [&](const ListedChallenge& c) { return c.id == parts[0]; });
  if (repeated) return "the id is listed twice";
  return {};
}

// The answer is items id:class:level:feet separated by "|". An item with an id that is not
// the server's form, a class or level the game does not know, feet that are not a whole
// number from 0 to 1000, or an id seen before is skipped, each with a log line that says why;
// past the first 100 items the rest are skipped with one line. An empty answer is an empty
// list; an answer that is not empty but has no usable item at all is not a list (an error
// page, say) and gives nullopt.
std::optional<std::vector<ListedChallenge>> ReadChallengeList(std::string_view answer) {
  answer = TrimSpace(answer);
  std::vector<ListedChallenge> listed;
  if (answer.empty()) return listed;
  const std::vector<std::string_view> items = SplitAt(answer, '|');
  for (size_t i = 0; i < items.size(); ++i) {
    if (i == kMaxListedChallenges) {
      Log::Warning("UpdateChallenges: " + std::to_string(items.size() - i) +
                   " items past the first 100 skipped");
      break;
    }
    const std::vector<std::string_view> parts = SplitAt(items[i], ':');
    std::optional<int32_t> feet;
    const std::string fault = ItemFault(parts, listed, &feet);
    if (!fault.empty()) {
      Log::Warning("UpdateChallenges: item skipped (" + fault + "): '" + Excerpt(items[i]) + "'");
      continue;
    }
    listed.push_back({std::string(parts[0]), std::string(parts[1]) + "|" + std::string(parts[2]) +
                                                 "|" + std::to_string(*feet)});
  }
  if (listed.empty()) return std::nullopt;
  return listed;
}

}  // namespace

// Order of work: the new list replaces the open one as a whole; then each completed id the
// server no longer lists leaves the completed list, with its record if one is left. One save
// at the end keeps the two lists consistent in the store.
Routine GarageController::UpdateChallenges() {
  const std::vector<HttpField> form = {
      {"action", "UpdateChallenges"},
      {"device_id", Prefs::GetString("device_id")},
      {"challenge_completed_ids", Prefs::GetString(kCompletedIdsKey)},
  };
  const HttpResult answer = co_await Http::PostForm(ChallengeAddress(), form);
  if (!answer.ok()) {
    Log::Info("UpdateChallenges: " + answer.error);
    co_return;
  }
  const std::optional<std::vector<ListedChallenge>> listed = ReadChallengeList(answer.text);
  if (!listed) {
    Log::Warning(
        "UpdateChallenges: the answer lists no challenge in the id:class:level:feet "
        "form; the stored challenges are kept: '" +
        Excerpt(answer.text) + "'");
    co_return;
  }

  const std::string old_list = Prefs::GetString(kOpenIdsKey);
  std::vector<std::string> new_ids;
  for (const ListedChallenge& challenge : *listed) {
    new_ids.push_back(challenge.id);
    Prefs::SetString(RecordKey(challenge.id), challenge.record);
  }
  const std::string new_list = JoinIdList(new_ids);
  Prefs::SetString(kOpenIdsKey, new_list);
  // The lengths of the two texts are compared, not their ids: a new id that is shorter than
  // the one it replaced brings no message.
  if (new_list.size() > old_list.size())
    ShowMessage(kNewChallengeMessage, kNewChallengeMessageSeconds);

  std::string completed = Prefs::GetString(kCompletedIdsKey);
  for (const std::string& id : SplitIdList(completed)) {
    if (IdListHolds(new_list, id)) continue;
    completed = IdListRemove(completed, id);
    if (Prefs::HasKey(RecordKey(id))) Prefs::DeleteKey(RecordKey(id));
  }
  Prefs::SetString(kCompletedIdsKey, completed);
  Prefs::Save();
}

void GarageController::ViewChallenges() {
  const SceneController* controller = sc.get();
  const std::string device_id = Prefs::GetString("device_id");
  if (device_id.empty()) {
    Log::Warning("ViewChallenges: no device id yet; the challenge page is not opened");
    return;
  }
  if (!controller) {
    Log::Warning("ViewChallenges: no SceneController; the challenge page is not opened");
    return;
  }
  const std::string enciphered = controller->EC(device_id);
  if (enciphered.empty()) return;  // the cipher has logged why
  Browser::Open(ChallengeAddress() + "?action=ViewChallenges&device_id=" + enciphered);
}

}  // namespace fp
