/*
 * Answers the game's ranking and challenge requests and shows challenge pages to browsers, with
 * the state kept in a ServerStore. The transport hands each request to a handler in GameServer,
 * which lets the known paths through to GameProtocol::Handle; that picks a script, then an action,
 * and the action's method parses, checks and calls the store. Forms are parsed into decoded fields
 * first, and encrypted values are decrypted before they are checked. Settings are loaded before
 * either class is built, since both take the secrets in their constructors. A GameServer must bind
 * successfully before it can serve.
 */
#include "server/game_server.h"

#include "game/common/classes.h"
#include "server/http_transport.h"
#include "server/server_store.h"
#include "server/web_pages.h"

#include <sys/socket.h>
#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <tuple>
#include <utility>
#include <vector>

namespace fp::server {

// --- settings -----------------------------------------------------------------------------

std::optional<ServerSecrets> LoadServerSecrets(const std::filesystem::path& settings_file,
                                               std::string* problem) {
  // Problem messages about the content start with the bare file name, without its directories.
  const std::string name = settings_file.filename().string();
  toml::table table;
  // parse_error derives from std::exception, so its handler has to come first; the other way
  // round, a syntax error would lose its line number.
  try {
    table = toml::parse_file(settings_file.string());
  } catch (const toml::parse_error& error) {
    // The parser's description can quote the offending text, which may be a secret.
    *problem =
        name + " line " + std::to_string(error.source().begin.line) + ": cannot be read as TOML";
    return std::nullopt;
  } catch (const std::exception&) {
    *problem = "cannot read " + settings_file.string();
    return std::nullopt;
  }

  // Fetches one key and checks it, filling `problem` on failure. An empty `allowed` means any
  // printable ASCII character, otherwise each character must occur in `allowed`. `rule` is the
  // wording shown to the user and has to be kept in step with `length` and `allowed`.
  auto text = [&](std::string_view key, size_t length, std::string_view allowed,
                  std::string_view rule) -> std::optional<std::string> {
    // Looking up an absent key gives an empty value and does not throw. A value of another type,
    // such as a number written without quotes, is empty too and is reported as missing.
    const std::optional<std::string> value = table[key].value<std::string>();
    if (!value) {
      *problem = name + ": '" + std::string(key) + "' is missing";
      return std::nullopt;
    }
    const bool chars_ok = std::all_of(value->begin(), value->end(), [&](char c) {
      const auto byte = static_cast<unsigned char>(c);
      // The printable range is 0x20 to 0x7e, so a space is accepted, while a tab or any byte of a
      // multi-byte UTF-8 character is not.
      return allowed.empty() ? byte >= 0x20 && byte < 0x7f : allowed.find(c) != allowed.npos;
    });
    // The message repeats the rule and not the value, because the value is a secret.
    if (value->size() != length || !chars_ok) {
      *problem = name + ": '" + std::string(key) + "' must be " + std::string(rule);
      return std::nullopt;
    }
    return value;
  };
  ServerSecrets secrets;
  // The keys are checked one after another and the first bad one ends the load, so `problem` names
  // a single key even when several are wrong.
  auto key = text("request_cipher_key", 24, "", "24 ASCII characters");
  if (!key) return std::nullopt;
  auto iv = text("request_cipher_iv", 8, "", "8 ASCII characters");
  if (!iv) return std::nullopt;
  auto suffix = text("tag_suffix", 6, "abcdefghijklmnopqrstuvwxyz", "6 lower-case letters");
  if (!suffix) return std::nullopt;
  return ServerSecrets{.request_cipher_key = std::move(*key),
                       .request_cipher_iv = std::move(*iv),
                       .tag_suffix = std::move(*suffix)};
}

// --- cipher and digest --------------------------------------------------------------------

RequestCipher::RequestCipher(std::string_view key, std::string_view iv)
    : key_(24, '\0'), iv_(8, '\0') {
  // A short key or IV is filled up with zero bytes, a long one cut: the settings check has
  // already named a wrong length, and the cipher then fails each request rather than the start.
  key_.replace(0, std::min(key.size(), key_.size()), key.substr(0, key_.size()));
  // As many bytes are replaced as are put in, so the length stays 8. A 5-byte IV becomes those 5
  // bytes and 3 zero bytes.
  iv_.replace(0, std::min(iv.size(), iv_.size()), iv.substr(0, iv_.size()));
}

// A cipher failure gives an empty string, which is also the result for empty input, so a caller
// cannot tell the two apart by the result alone.
std::string RequestCipher::Encrypt(std::string_view plain) const {
  const auto cipher_bytes = TripleDesCbcZeroPadded(plain, key_, iv_);
  return cipher_bytes ? HexLower(*cipher_bytes) : std::string();
}

// Undoes Encrypt. The zero bytes at the end are taken for padding, so plain text that itself ends
// in a zero byte does not come back whole.
std::optional<std::string> RequestCipher::Decrypt(std::string_view hex) const {
  // One cipher block is 8 bytes, or 16 hex digits. "12345|real" is 10 bytes, padded to 16, and so
  // travels as 32 digits. Zero digits pass this test, which leaves callers to refuse an empty text
  // themselves.
  if (hex.size() % 16 != 0) return std::nullopt;
  const auto bytes = FromHex(hex);
  if (!bytes) return std::nullopt;
  auto plain = TripleDesCbcDecrypt(*bytes, key_, iv_);
  if (!plain) return std::nullopt;
  while (!plain->empty() && plain->back() == 0) plain->pop_back();
  return plain;
}

// The suffix follows the text directly, with no separator. GameProtocol uses these digests as the
// form field names of the three totals, so a different suffix makes those fields go unrecognised.
std::string Tag(std::string_view text, std::string_view suffix) {
  std::string input(text);
  input += suffix;
  return Md5Hex(input);
}

// --- request parsing ----------------------------------------------------------------------

namespace {

// Both strings are decoded copies, so a field does not depend on the request text it came from.
struct Field {
  std::string name;
  std::string value;
};

// The game sends at most eight; the cap keeps the repeat check below cheap.
constexpr size_t kMaxFormFields = 32;

// application/x-www-form-urlencoded (also a query string): "+" is a space, "%XY" a byte.
// Empty when an escape is broken, a name repeats (so no field can be read two ways) or there
// are too many fields.
std::optional<std::vector<Field>> ParseForm(std::string_view text) {
  // Decodes one name or one value. It runs after the split at "&" and "=", so an escaped "%26" or
  // "%3D" ends up as plain content and cannot divide a field.
  auto decode = [](std::string_view part) -> std::optional<std::string> {
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
      if (part[i] == '+') {
        out.push_back(' ');
      } else if (part[i] == '%') {
        // Two characters must follow the "%". In "%4" the index is 0 and the size 2, so 0 + 2 >= 2
        // refuses it; "%41" has size 3 and passes.
        if (i + 2 >= part.size()) return std::nullopt;
        const auto byte = FromHex(part.substr(i + 1, 2));
        if (!byte) return std::nullopt;
        out += *byte;
        // Together with the loop's own step this moves past all three characters of the escape.
        i += 2;
      } else {
        out.push_back(part[i]);
      }
    }
    return out;
  };
  std::vector<Field> fields;
  while (!text.empty()) {
    // Without a further "&", find returns npos, and the minimum turns that into the end of the
    // text.
    const size_t end = std::min(text.find('&'), text.size());
    const std::string_view pair = text.substr(0, end);
    // Drops the pair and its "&". The last pair has no "&" after it, and removing more than the
    // view holds would be undefined behaviour, hence the minimum.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Stray separators, as in "a=1&&b=2", are passed over and do not count towards the cap.
    if (pair.empty()) continue;
    // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". A pair without
    // "=" is a name with an empty value.
    const size_t equals = std::min(pair.find('='), pair.size());
    auto name = decode(pair.substr(0, equals));
    auto value = decode(pair.substr(std::min(equals + 1, pair.size())));
    if (!name || !value || fields.size() == kMaxFormFields) return std::nullopt;
    // The names are compared after decoding, so "a" and "%61" count as a repeat.
    for (const Field& field : fields)
      if (field.name == *name) return std::nullopt;
    fields.push_back({std::move(*name), std::move(*value)});
  }
  // Empty text gives an empty list, which is a success; only the cases above give no list.
  return fields;
}

// The pointer leads into `fields` and holds only while that vector lives unchanged. Null means the
// field is absent, whereas a field sent empty gives a pointer to an empty string.
const std::string* FindField(const std::vector<Field>& fields, std::string_view name) {
  for (const Field& field : fields)
    if (field.name == name) return &field.value;
  return nullptr;
}

// Exactly 8 hex digits, lower case only: "0a1b2c3d" passes and "0A1B2C3D" does not. On the browser
// links this check also weeds out ids that decrypt to meaningless bytes.
bool IsDeviceId(std::string_view text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// An optional "-" and 1 to 18 decimal digits: every such number fits a signed 64-bit value.
std::optional<int64_t> ParseInteger(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  // A lone "-" leaves no digits and is refused, as are a leading "+", spaces and a decimal point.
  if (digits.empty() || digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int64_t value = 0;
  // The result code needs no look: the checks above leave only text that from_chars reads in full,
  // its leading "-" included.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The match is exact, including case and spaces, against the table shared with the game code.
bool IsClassName(std::string_view name) {
  return std::any_of(kVehicleClasses.begin(), kVehicleClasses.end(),
                     [&](const VehicleClass& vehicle_class) { return vehicle_class.name == name; });
}

bool IsLevelName(std::string_view name) {
  return std::find(kCompetitionLevels.begin(), kCompetitionLevels.end(), name) !=
         kCompetitionLevels.end();
}

// The browser links carry class and level names with "_" for every space.
std::optional<std::string> LinkName(const std::string* text, bool (*is_name)(std::string_view)) {
  // An absent field and an unknown name give the same empty result. On success the caller gets the
  // name with spaces, which is the form the store receives.
  if (!text) return std::nullopt;
  std::string name = *text;
  std::replace(name.begin(), name.end(), '_', ' ');
  return is_name(name) ? std::optional<std::string>(std::move(name)) : std::nullopt;
}

constexpr int64_t kMaxChallengeFeet = 1000;  // ft; no sled is pulled further, and the game
                                             // takes no challenge past it
// Career totals and usage counters a game could have reached: 0 to 10^12. A larger or negative
// value is an edited or forged form, and would otherwise take rank 1 for good.
constexpr int64_t kMaxTotal = 1'000'000'000'000;
// Challenges one device may set; past them it is told so. Without a cap one device could fill
// every other player's open list.
constexpr int kMaxChallengesSetPerDevice = 10;
constexpr size_t kMaxCompletedIds = 500;  // per update; more are ignored
// Applied to the "Beaten" and "Set by you" lists of the challenge page; the open list is requested
// without it.
constexpr int kPageListLimit = 50;

// Status 200 and the plain-text type come from Reply's defaults.
Reply PlainReply(std::string body, bool last_of_exchange = false) {
  return Reply{.body = std::move(body), .last_of_exchange = last_of_exchange};
}

// The reason goes both to the log and to the client, so callers build it from fixed wording and
// field names, not from submitted values.
Reply PlainError(int status, std::string_view action, std::string reason) {
  LogLine(std::string(action) + ": " + std::to_string(status) + " " + reason);
  return Reply{.status = status, .body = std::move(reason)};
}

// A store that cannot be reached right now is a passing state the device waits out (503); any
// other failure is ours (500).
int StoreErrorStatus(StoreFault fault) {
  return fault == StoreFault::unavailable ? 503 : 500;
}

Reply StoreError(std::string_view action, StoreFault fault) {
  return PlainError(StoreErrorStatus(fault), action,
                    fault == StoreFault::unavailable ? "storage unavailable" : "storage error");
}

}  // namespace

// --- protocol -----------------------------------------------------------------------------

GameProtocol::GameProtocol(ServerStore& store, const ServerSecrets& secrets)
    : store_(store),
      leaderboard_(std::make_unique<LeaderboardPages>(store)),
      cipher_(secrets.request_cipher_key, secrets.request_cipher_iv),
      total_points_field_(Tag("total_points", secrets.tag_suffix)),
      feet_pulled_field_(Tag("feet_pulled", secrets.tag_suffix)),
      avg_pull_field_(Tag("avg_pull", secrets.tag_suffix)) {}

// Defined here because the header only declares LeaderboardPages, and a unique_ptr can delete its
// object only where the type is complete.
GameProtocol::~GameProtocol() = default;

Reply GameProtocol::Handle(std::string_view method, std::string_view path, std::string_view query,
                           std::string_view body) const {
  // Each script checks the method itself, since the right one depends on the action. The
  // leaderboard gets no body.
  if (path == kRankingPath) return Ranking(method, query, body);
  if (path == kChallengePath) return Challenges(method, query, body);
  if (path == kLeaderboardPath) return leaderboard_->Serve(method, query);
  return PlainError(404, "request", "no such script");
}

namespace {

// The action of a GET is in the query; that of a POST in its form body.
std::optional<std::string> ActionOf(std::string_view method, std::string_view query,
                                    std::string_view body) {
  // Any method other than POST is read from the query. The chosen action's method parses the same
  // text again for its own fields.
  const auto fields = ParseForm(method == "POST" ? body : query);
  // A malformed form and a missing action look alike to the callers, which answer both with
  // "unknown action".
  if (!fields) return std::nullopt;
  const std::string* action = FindField(*fields, "action");
  return action ? std::optional<std::string>(*action) : std::nullopt;
}

}  // namespace

Reply GameProtocol::Ranking(std::string_view method, std::string_view query,
                            std::string_view body) const {
  const std::optional<std::string> action = ActionOf(method, query, body);
  // Comparing an empty optional with text is false, so `action` is dereferenced only where it
  // holds a value.
  if (action == "SubmitRanking") {
    if (method != "POST") return PlainError(405, *action, "SubmitRanking needs POST");
    return SubmitRanking(body);
  }
  if (action == "GetRanking") {
    if (method != "GET") return PlainError(405, *action, "GetRanking needs GET");
    return GetRanking(query);
  }
  return PlainError(400, "ranking", "unknown action");
}

Reply GameProtocol::Challenges(std::string_view method, std::string_view query,
                               std::string_view body) const {
  const std::optional<std::string> action = ActionOf(method, query, body);
  if (action == "UpdateChallenges") {
    if (method != "POST") return PlainError(405, *action, "UpdateChallenges needs POST");
    return UpdateChallenges(body);
  }
  if (action == "ViewChallenges" || action == "SubmitChallenge") {
    // These two actions are opened in a browser, so errors are HTML pages too, unlike the plain
    // text of UpdateChallenges.
    if (method != "GET") return HtmlError(405, *action, *action + " needs GET");
    return *action == "ViewChallenges" ? ViewChallenges(query) : SubmitChallenge(query);
  }
  return PlainError(400, "challenges", "unknown action");
}

// Fills a submission field by field and returns at the first bad one. The store is called once, at
// the end, so a refused form leaves no partial record.
Reply GameProtocol::SubmitRanking(std::string_view body) const {
  constexpr std::string_view kAction = "SubmitRanking";
  const auto fields = ParseForm(body);
  if (!fields) return PlainError(400, kAction, "malformed form");

  PlayerSubmission submission;
  const std::string* device_id = FindField(*fields, "device_id");
  if (!device_id || !IsDeviceId(*device_id)) return PlainError(400, kAction, "bad device_id");
  submission.device_id = *device_id;

  // This field may be absent, in which case the submission keeps its default; a value that is sent
  // must match one of the names exactly.
  if (const std::string* device_type = FindField(*fields, "device_type")) {
    if (*device_type != "Amazon" && *device_type != "Google" && *device_type != "Apple")
      return PlainError(400, kAction, "bad device_type");
    submission.device_type = *device_type;
  }

  // Both counters are required and arrive as plain decimals. Each name is paired with the address
  // of the member it fills, so one loop body serves both.
  for (auto [name, slot] : {std::pair{"total_games_opened", &submission.total_games_opened},
                            std::pair{"total_sec_played", &submission.total_sec_played}}) {
    const std::string* text = FindField(*fields, name);
    const std::optional<int64_t> value = text ? ParseInteger(*text) : std::nullopt;
    if (!value || *value < 0 || *value > kMaxTotal)
      return PlainError(400, kAction, std::string("bad ") + name);
    *slot = *value;
  }

  // Each total travels as EC(decimal + "|real") under the name tag(total).
  const std::tuple<std::string_view, const std::string&, std::optional<int64_t>&> totals[] = {
      {"total_points", total_points_field_, submission.total_points},
      {"feet_pulled", feet_pulled_field_, submission.feet_pulled},
      {"avg_pull", avg_pull_field_, submission.avg_pull},
  };
  // `slot` is a reference into `submission`, so assigning it fills the record directly. A total
  // that was not sent stays empty.
  for (const auto& [name, field_name, slot] : totals) {
    const std::string* text = FindField(*fields, field_name);
    if (!text) continue;
    // Empty text is ruled out first because Decrypt does not refuse it.
    const std::optional<std::string> plain = text->empty() ? std::nullopt : cipher_.Decrypt(*text);
    if (!plain) return PlainError(400, kAction, "bad " + std::string(name) + ": not cipher text");
    constexpr std::string_view kReal = "|real";
    if (!std::string_view(*plain).ends_with(kReal))
      return PlainError(400, kAction, "bad " + std::string(name) + ": not marked real");
    // Cuts the marker off: "12345|real" has 10 characters, less 5 for "|real", which leaves
    // "12345".
    slot = ParseInteger(std::string_view(*plain).substr(0, plain->size() - kReal.size()));
    if (!slot) return PlainError(400, kAction, "bad " + std::string(name) + ": not a number");
    if (*slot < 0 || *slot > kMaxTotal)
      return PlainError(400, kAction, "bad " + std::string(name) + ": outside 0 to 10^12");
  }

  if (const StoreStatus stored = store_.SubmitPlayer(submission); !stored)
    return StoreError(kAction, stored.fault());
  return PlainReply("OK");
}

Reply GameProtocol::GetRanking(std::string_view query) const {
  constexpr std::string_view kAction = "GetRanking";
  const auto fields = ParseForm(query);
  if (!fields) return PlainError(400, kAction, "malformed query");
  const std::string* device_id = FindField(*fields, "device_id");
  if (!device_id || !IsDeviceId(*device_id)) return PlainError(400, kAction, "bad device_id");
  const StoreResult<PlayerRanks> ranks = store_.Ranks(*device_id);
  // A result without ranks has two meanings: with a fault the store failed, and with
  // StoreFault::none the device is simply not known, which is a 404.
  if (!ranks && ranks.fault() != StoreFault::none) return StoreError(kAction, ranks.fault());
  if (!ranks) return PlainError(404, kAction, "unknown device_id");
  return PlainReply("total_players:" + std::to_string(ranks->total_players) +
                        ":total_points_rank:" + std::to_string(ranks->total_points_rank) +
                        ":feet_pulled_rank:" + std::to_string(ranks->feet_pulled_rank) +
                        ":avg_pull_rank:" + std::to_string(ranks->avg_pull_rank),
                    true);
}

Reply GameProtocol::UpdateChallenges(std::string_view body) const {
  constexpr std::string_view kAction = "UpdateChallenges";
  const auto fields = ParseForm(body);
  if (!fields) return PlainError(400, kAction, "malformed form");
  const std::string* device_id = FindField(*fields, "device_id");
  if (!device_id || !IsDeviceId(*device_id)) return PlainError(400, kAction, "bad device_id");

  // Items that are not ids of ours are skipped rather than refused: the device drops them
  // from its completed list once the answer does not list them, so a bad one heals itself.
  std::vector<int64_t> completed;
  // Without this field the list of completed ids stays empty, and the device still receives its
  // open challenges.
  if (const std::string* list = FindField(*fields, "challenge_completed_ids")) {
    std::string_view rest = *list;
    // The cap counts accepted ids, not items. "12||x|7" yields 12 and 7: the empty item and "x"
    // are passed over.
    while (!rest.empty() && completed.size() < kMaxCompletedIds) {
      const size_t end = std::min(rest.find('|'), rest.size());
      const std::optional<int64_t> id = ParseInteger(rest.substr(0, end));
      if (id && *id > 0) completed.push_back(*id);
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  const auto open = store_.UpdateChallenges(*device_id, completed);
  if (!open) return StoreError(kAction, open.fault());
  std::string answer;
  for (const Challenge& challenge : *open) {
    // The game compares these names with its own; a record with any other text (written
    // into the database by hand, say) could also break the ":" and "|" framing.
    if (!IsClassName(challenge.vehicle_class) || !IsLevelName(challenge.comp_level)) continue;
    // Testing the text rather than the position keeps a leading "|" out when the first records
    // were skipped.
    if (!answer.empty()) answer += '|';
    answer += std::to_string(challenge.id) + ':' + challenge.vehicle_class + ':' +
              challenge.comp_level + ':' + std::to_string(challenge.feet_pulled);
  }
  // With nothing open the body is empty, and the status is still 200.
  return PlainReply(std::move(answer), true);
}

// Unlike in the game's own requests, the device id in this link is encrypted. A missing id, one
// that cannot be decrypted and one of the wrong shape all end in the same "Unknown player." page.
Reply GameProtocol::ViewChallenges(std::string_view query) const {
  constexpr std::string_view kAction = "ViewChallenges";
  const auto fields = ParseForm(query);
  if (!fields) return HtmlError(400, kAction, "The link is damaged.");
  const std::string* cipher_id = FindField(*fields, "device_id");
  const std::optional<std::string> device_id =
      cipher_id ? cipher_.Decrypt(*cipher_id) : std::nullopt;
  if (!device_id || !IsDeviceId(*device_id)) return HtmlError(400, kAction, "Unknown player.");

  const auto open = store_.OpenChallenges(*device_id);
  const auto beaten = store_.CompletedChallenges(*device_id, kPageListLimit);
  const auto set = store_.ChallengesSetBy(*device_id, kPageListLimit);
  // All three lists are fetched before any fault is looked at, and the first fault found decides
  // the status. The lists are dereferenced only after this loop.
  for (StoreFault fault : {open.fault(), beaten.fault(), set.fault()})
    if (fault != StoreFault::none)
      return HtmlError(StoreErrorStatus(fault), kAction, "Please try again later.");
  const std::string content =
      "<p class=\"note\">Player " + HtmlEscape(*device_id) + "</p>\n" +
      ChallengeSection("Open",
                       "Distances other players have set. Pull past one in the game to beat it.",
                       *open, "No open challenges just now: set one after your next pull.") +
      ChallengeSection("Beaten", "Challenges you have pulled past, the latest first.", *beaten,
                       "None beaten yet.") +
      ChallengeSection("Set by you", "Distances you have set for other players.", *set,
                       "You have not set a challenge yet.");
  return HtmlReply(200, "Full Pull challenges", content);
}

// Stores a challenge on a GET, so reloading the page sends it again; the repeat check and
// `already_there` let that end in a normal answer.
Reply GameProtocol::SubmitChallenge(std::string_view query) const {
  constexpr std::string_view kAction = "SubmitChallenge";
  const auto fields = ParseForm(query);
  if (!fields) return HtmlError(400, kAction, "The link is damaged.");
  const std::string* cipher_id = FindField(*fields, "device_id");
  const std::optional<std::string> device_id =
      cipher_id ? cipher_.Decrypt(*cipher_id) : std::nullopt;
  if (!device_id || !IsDeviceId(*device_id)) return HtmlError(400, kAction, "Unknown player.");
  const std::optional<std::string> vehicle_class =
      LinkName(FindField(*fields, "vehicle_class"), IsClassName);
  if (!vehicle_class) return HtmlError(400, kAction, "Unknown vehicle class.");
  const std::optional<std::string> comp_level =
      LinkName(FindField(*fields, "comp_level"), IsLevelName);
  if (!comp_level) return HtmlError(400, kAction, "Unknown competition level.");
  const std::string* feet_text = FindField(*fields, "feet_pulled");
  const std::optional<int64_t> feet = feet_text ? ParseInteger(*feet_text) : std::nullopt;
  // Both ends are allowed, and only whole feet: ParseInteger refuses "250.5". The error text
  // spells out the limit, so it has to change together with kMaxChallengeFeet.
  if (!feet || *feet < 1 || *feet > kMaxChallengeFeet)
    return HtmlError(400, kAction, "A challenge needs a distance of 1 to 1000 feet.");

  // The same challenge set again is answered as before; a new one past the cap is refused.
  const auto set = store_.ChallengesSetBy(*device_id, kMaxChallengesSetPerDevice + 1);
  if (!set) return HtmlError(StoreErrorStatus(set.fault()), kAction, "Please try again later.");
  // The creator needs no comparison, because the list holds only this device's challenges.
  const bool repeat = std::any_of(set->begin(), set->end(), [&](const Challenge& c) {
    return c.vehicle_class == *vehicle_class && c.comp_level == *comp_level &&
           c.feet_pulled == *feet;
  });
  // With 9 set, a new one is let through as the tenth; with 10 set, only a repeat goes on to the
  // store.
  if (!repeat && set->size() >= static_cast<size_t>(kMaxChallengesSetPerDevice))
    return HtmlError(429, kAction,
                     "You have set " + std::to_string(kMaxChallengesSetPerDevice) +
                         " challenges, the most one player may set.");

  // Filled in by the store. It affects only the wording of the page; both outcomes are a 200.
  bool already_there = false;
  const StoreResult<int64_t> id = store_.AddChallenge({.vehicle_class = *vehicle_class,
                                                       .comp_level = *comp_level,
                                                       .feet_pulled = *feet,
                                                       .created_by = *device_id},
                                                      &already_there);
  if (!id) return HtmlError(StoreErrorStatus(id.fault()), kAction, "Please try again later.");
  const std::string what = HtmlEscape(*vehicle_class) + " at " + HtmlEscape(*comp_level) + ", " +
                           HtmlEscape(std::to_string(*feet)) + " ft";
  return HtmlReply(200, "Full Pull challenges",
                   already_there ? "<section class=\"good\"><p class=\"message\">You have already "
                                   "set this challenge: " +
                                       what + ".</p></section>\n"
                                 : "<section class=\"good\"><p class=\"message\">Challenge set "
                                   "for other players: " +
                                       what + ".</p></section>\n");
}

// --- HTTP ---------------------------------------------------------------------------------

GameServer::GameServer(ServerStore& store, const ServerSecrets& secrets, GameServerOptions options)
    : options_(std::move(options)), protocol_(store, secrets) {
  HttpLimits limits;
  limits.keep_alive_timeout_ms = options_.keep_alive_timeout_ms;
  limits.header_timeout_ms = options_.header_timeout_ms;
  limits.request_timeout_ms = options_.request_timeout_ms;
  // Writing the answer has no option of its own and gets the same time as receiving a request.
  limits.write_timeout_ms = options_.request_timeout_ms;
  limits.max_header_bytes = options_.max_header_bytes;
  limits.max_body_bytes = options_.max_body_bytes;
  // An option of 0 is raised to 1, so the transport is not told to allow no connections at all.
  limits.max_connections = std::max<size_t>(1, options_.max_connections);
  // The handler keeps `this` and uses protocol_, so it must not run after the protocol is gone. As
  // http_ is declared after protocol_, it is built later and destroyed earlier.
  auto handler = [this](std::string_view method, std::string_view path, std::string_view query,
                        std::string_view body) {
    // Turns unknown paths away before the protocol sees them. A new path has to be added here as
    // well as in GameProtocol::Handle.
    if (path != kRankingPath && path != kChallengePath && path != kLeaderboardPath) {
      LogLine(std::string(method) + " request: 404 no such script");
      return Reply{.status = 404, .body = "no such script"};
    }
    return protocol_.Handle(method, path, query, body);
  };
  http_ = std::make_unique<HttpTransport>(handler, limits, options_.worker_threads,
                                          options_.store_threads);
}

GameServer::~GameServer() {
  // Also runs after an explicit Stop, so the transport's Stop has to accept a second call.
  Stop();
}

bool GameServer::Bind() {
  std::string error;
  if (!http_->Bind(options_.bind_address, options_.port, &error)) {
    LogLine("cannot listen on " + options_.bind_address + " port " + std::to_string(options_.port) +
            ": " + error);
    // Zero marks the server as not bound, which makes Serve refuse, even if an earlier Bind had
    // succeeded.
    port_ = 0;
    return false;
  }
  // Taken from the transport rather than the options, because option port 0 leaves the choice to
  // the system.
  port_ = http_->port();
  return true;
}

bool GameServer::Serve() {
  // Without a successful Bind this returns false and the transport is not asked to serve.
  return port_ > 0 && http_->Serve();
}

void GameServer::Stop() {
  http_->Stop();
}

bool GameServer::running() const {
  return http_->running();
}

size_t GameServer::open_connections() const {
  return http_->open_connections();
}

}  // namespace fp::server
