#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// Stored id lists ("challenge_ids", "challenge_completed_ids") are ids joined with "|" and no
// "|" at either end. Every operation works on whole items: "15|25" does not hold "5". Empty
// items (from "5||15" or a stray "|" at an end) are not ids and are dropped.
std::vector<std::string> SplitIdList(std::string_view list);
std::string JoinIdList(const std::vector<std::string>& ids);
bool IdListHolds(std::string_view list, std::string_view id);
// Appends `id` unless the list already holds it, so a challenge beaten twice is reported once.
std::string IdListAdd(std::string_view list, std::string_view id);
// Removes every occurrence of `id`: removing 5 from 5|15|25 leaves 15|25.
std::string IdListRemove(std::string_view list, std::string_view id);

inline constexpr std::string_view kChallengeScriptPath = "game_requests/draxmere_challenge2.php";

// The request cipher that enciphers the device id in the challenge links.
using RequestCipher = std::function<std::string(std::string_view value)>;

// The page that submits a pull's result as a challenge:
// base + script + "?action=SubmitChallenge&device_id=" + cipher(device id) + "&vehicle_class="
// + class + "&comp_level=" + level + "&feet_pulled=" + feet rounded halves to even. Spaces in
// the class and level become "_"; any other character outside letters, digits and "-._~" is
// percent-encoded, so a name can never add a parameter of its own (the game's names have none).
std::string ChallengeSubmissionAddress(std::string_view base_address, std::string_view device_id,
                                       std::string_view vehicle_class, std::string_view comp_level,
                                       float pull_distance, const RequestCipher& cipher);

}  // namespace fp
