/*
 * Keeps players, rankings, challenges and completions in Redis and turns the answers back into the
 * store's records. Writes to these records run as Lua scripts, which Redis executes one at a time,
 * so a record and the counters and sorted sets beside it change together. Rankings live in sorted
 * sets whose members begin with a text form of the total that sorts the best value first, so
 * places and pages come from text order. The methods reach Redis through one shared pool, single
 * scripts by way of RunScript and pipelined batches by way of RunScripts. Open checks the schema
 * version before it hands out a store, and the export and import methods copy the data in batches.
 */
#include "server/redis_store.h"

#include "server/redis_client.h"
#include "server/redis_scripts.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>

namespace fp::server {

// --- keys and scripts ---------------------------------------------------------------------

namespace {

// Goes in front of every key built here, so the store can share a database with other data.
constexpr std::string_view kPrefix = "fullpull:";
// Written once into an empty database and compared by Open; a store holding another number is
// refused.
constexpr int kSchemaVersion = 1;
constexpr size_t kPipelineBatch = 1000;  // calls per round trip when seeding, importing, exporting

std::string Key(std::string_view part) {
  return std::string(kPrefix) + std::string(part);
}

std::string PlayerKey(std::string_view device_id) {
  return Key("player:") + std::string(device_id);
}

// The number is the RankedTotal value. Callers loop over 0 to 2 and pair them with total_points,
// feet_pulled and avg_pull, so the enum has to keep that order. The text from TotalName becomes
// part of the stored key, so changing it would leave the existing sets behind.
std::string RankSetKey(int total) {
  return Key("rank:") + std::string(TotalName(static_cast<RankedTotal>(total)));
}

// Built once at program start. They need nothing but Key and the constexpr prefix, so they do not
// depend on the start order of other source files.
const std::string kPlayerCountKey = Key("players");
const std::string kSchemaKey = Key("schema");
const std::string kChallengeIdsKey = Key("challenge_ids");
const std::string kChallengeNextIdKey = Key("challenge_next_id");
const std::string kChallengeByContentKey = Key("challenge_by_content");
const std::string kCompletionCountKey = Key("completions");

std::string SetByKey(std::string_view device_id) {
  return Key("set_by:") + std::string(device_id);
}

// A sorted set per player: the members are challenge ids and the scores are the times of
// completion, which is how ExportCompletions reads it.
std::string BeatenKey(std::string_view device_id) {
  return Key("beaten:") + std::string(device_id);
}

// One text per (creator, class, level, feet), with each part's length first so that no two
// different challenges can read alike whatever their names hold.
std::string ChallengeContentKey(const Challenge& challenge) {
  // Creator "ab", class "c", level "d" and 300 feet give "2:ab;1:c;1:d;300". Without the lengths,
  // a name holding ";" could shift text from one part into the next. AddChallenge and
  // ImportChallenges both use this text, so a changed format would no longer match what is already
  // stored.
  std::string key;
  for (std::string_view part :
       {std::string_view(challenge.created_by), std::string_view(challenge.vehicle_class),
        std::string_view(challenge.comp_level)})
    key += std::to_string(part.size()) + ":" + std::string(part) + ";";
  return key + std::to_string(challenge.feet_pulled);
}

// Whole seconds since the epoch from the system clock, so it can jump when the clock is set.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Script arguments are plain text, so an absent total travels as an empty string. That keeps it
// apart from a real total of zero, which travels as "0".
std::string OptionalText(std::optional<int64_t> value) {
  return value ? std::to_string(*value) : std::string();
}

// Redis names a cached script by the SHA-1 of its source in lowercase hex: 20 bytes, thus 40
// characters. Uppercase digits or another digest would not be the name Redis uses.
std::string Sha1Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Two hex digits and the terminating zero that snprintf writes.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

// Joins the parts of a Lua script and hashes the result once, so that EVALSHA and EVAL speak of
// the same bytes. The source must not be altered afterwards, or the hash would name a different
// script. It stands outside the unnamed namespace because member functions of RedisStore take it
// as a parameter.
struct RedisScript {
  std::string source;
  std::string sha;  // what EVALSHA names it by
  RedisScript(std::initializer_list<const char*> parts) {
    // Nothing is put between the parts, so the end of one and the start of the next must read as
    // valid Lua when they touch.
    for (const char* part : parts) source += part;
    sha = Sha1Hex(source);
  }
};

namespace {

// The prelude comes first in each script, since Lua needs a local function defined above the code
// that uses it. Adding and importing a challenge share one further part, as do the two scripts
// that deal with open challenges, so a change to a shared part reaches both.
const RedisScript kSubmitScript{scripts::kPrelude, scripts::kSubmit};
const RedisScript kImportPlayerScript{scripts::kPrelude, scripts::kImportPlayer};
const RedisScript kRanksScript{scripts::kPrelude, scripts::kRanks};
const RedisScript kLeaderboardScript{scripts::kPrelude, scripts::kLeaderboard};
const RedisScript kAddChallengeScript{scripts::kPrelude, scripts::kChallengeWrite,
                                      scripts::kAddChallenge};
const RedisScript kImportChallengeScript{scripts::kPrelude, scripts::kChallengeWrite,
                                         scripts::kImportChallenge};
const RedisScript kUpdateChallengesScript{scripts::kPrelude, scripts::kOpenList,
                                          scripts::kUpdateChallenges};
const RedisScript kOpenChallengesScript{scripts::kPrelude, scripts::kOpenList,
                                        scripts::kOpenChallenges};
const RedisScript kListChallengesScript{scripts::kPrelude, scripts::kListChallenges};
const RedisScript kImportCompletionScript{scripts::kPrelude, scripts::kImportCompletion};

// Lays a call out as Redis expects it: command, hash or source, number of keys, keys, arguments.
// The number tells Redis where KEYS ends and ARGV begins; with two keys and three arguments it is
// "2", and the last three texts become ARGV[1] to ARGV[3].
RedisCommand ScriptCommand(const RedisScript& script, bool by_sha,
                           const std::vector<std::string>& keys,
                           const std::vector<std::string>& args) {
  RedisCommand command = {by_sha ? "EVALSHA" : "EVAL", by_sha ? script.sha : script.source,
                          std::to_string(keys.size())};
  command.insert(command.end(), keys.begin(), keys.end());
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// Sorts an error answer into one of two faults. A transient one becomes unavailable and is not
// logged here; any other is logged with what was being done and becomes failed.
StoreFault ErrorFault(std::string_view what, const RedisValue& answer) {
  if (IsTransientError(answer.Text())) return StoreFault::unavailable;
  LogLine("redis: " + std::string(what) + ": " + answer.Describe());
  return StoreFault::failed;
}

// Reads a row as the challenge scripts return it: id, class, level, feet, creator, time of
// creation. The order is fixed by position alone, so this function and the Lua code have to change
// together. A wrong length or an unreadable field yields nothing rather than a half-filled
// challenge.
std::optional<Challenge> ReadChallengeRow(const RedisValue& row) {
  if (row.size() != 6) return std::nullopt;
  const auto id = row[0].Number(), feet = row[3].Number(), at = row[5].Number();
  if (!id || !feet || !at || !row[1].IsText() || !row[2].IsText() || !row[4].IsText())
    return std::nullopt;
  return Challenge{.id = *id,
                   .vehicle_class = std::string(row[1].Text()),
                   .comp_level = std::string(row[2].Text()),
                   .feet_pulled = *feet,
                   .created_by = std::string(row[4].Text()),
                   .created_at = *at};
}

// A player's hash as HGETALL answers it; empty when a field cannot be read.
std::optional<PlayerRecord> ReadPlayerHash(std::string_view device_id, const RedisValue& fields) {
  // HGETALL answers names and values in turn, so an odd length cannot be a hash.
  if (!fields.IsArray() || fields.size() % 2 != 0) return std::nullopt;
  // The id comes from the caller, who took it from the key. Fields absent from the hash keep the
  // record's defaults, so a total that was not stored stays empty instead of becoming zero.
  PlayerRecord player{.device_id = std::string(device_id)};
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string_view name = fields[i].Text();
    const RedisValue value = fields[i + 1];
    if (name == "device_type") {
      player.device_type = std::string(value.Text());
      continue;
    }
    // These pointers pair by index with the names in kNumbers, and totals pairs with kTotals in
    // the same way. A new field must be added at the same place in both lists, or values land in
    // the wrong member.
    int64_t* slots[] = {&player.total_games_opened, &player.total_sec_played, &player.submissions,
                        &player.first_seen, &player.last_seen};
    std::optional<int64_t>* totals[] = {&player.total_points, &player.feet_pulled,
                                        &player.avg_pull};
    constexpr std::string_view kNumbers[] = {"total_games_opened", "total_sec_played",
                                             "submissions", "first_seen", "last_seen"};
    constexpr std::string_view kTotals[] = {"total_points", "feet_pulled", "avg_pull"};
    // Parsed for any remaining field but tested only once the name matches, so an unknown field
    // holding text is passed over and does not spoil the record.
    const auto number = value.Number();
    for (size_t k = 0; k < std::size(kNumbers); ++k)
      if (name == kNumbers[k]) {
        if (!number) return std::nullopt;
        *slots[k] = *number;
      }
    for (size_t k = 0; k < std::size(kTotals); ++k)
      if (name == kTotals[k]) {
        if (!number) return std::nullopt;
        *totals[k] = *number;
      }
  }
  return player;
}

}  // namespace

// --- rank keys ----------------------------------------------------------------------------

std::string RedisStore::RankKey(int64_t value) {
  // The magnitude as an unsigned number, so the most negative value has one too.
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Room for the 20 digits a 64-bit unsigned number can have, plus the terminating zero. The
  // largest magnitude that occurs, 9223372036854775808, has 19 digits, so padding to 19 gives
  // equal length for every value, without which text order would not follow number order.
  char digits[21];
  std::snprintf(digits, sizeof digits, "%019llu", static_cast<unsigned long long>(magnitude));
  // The sign comes first, '0' for zero and above and '1' below zero, so negative values sort after
  // the others. Larger values thus get smaller keys: 42 becomes "0" and "9999999999999999957", 43
  // ends in 56 and sorts before it, and -42 becomes "1" and "0000000000000000042", which sorts
  // after -41.
  std::string key(1, value < 0 ? '1' : '0');
  // Digits of non-negative values are replaced by their complement to nine, '3' by '6', which
  // turns their order round. Negative digits stay, since a greater magnitude already means a lower
  // value there.
  for (const char* c = digits; *c; ++c)
    key.push_back(value < 0 ? *c : static_cast<char>('9' - *c + '0'));
  return key;
}

// Undoes RankKey. A key that is not 20 characters long, has another sign mark, holds a non-digit
// or stands for a number beyond int64_t gives nothing, so a damaged member cannot pass for a
// total.
std::optional<int64_t> RedisStore::ValueOfRankKey(std::string_view key) {
  if (key.size() != 20 || (key[0] != '0' && key[0] != '1')) return std::nullopt;
  uint64_t magnitude = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = key[0] == '1' ? c - '0' : '9' - c;
    // Tested before multiplying, because an unsigned overflow would wrap silently to a wrong
    // number.
    if (magnitude > (UINT64_MAX - static_cast<uint64_t>(digit)) / 10) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<uint64_t>(digit);
  }
  if (key[0] == '1') {
    // Exactly 2^63 is allowed on the negative side, as it is the magnitude of the lowest int64_t;
    // the positive side ends one below. The negation is done unsigned because that value has no
    // positive counterpart in int64_t.
    if (magnitude > uint64_t{1} << 63) return std::nullopt;
    return static_cast<int64_t>(uint64_t{0} - magnitude);
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

// --- opening ------------------------------------------------------------------------------

RedisStore::RedisStore(const StoreAddress& address, StoreOptions options)
    : options_(options),
      pool_(std::make_unique<RedisPool>(
          RedisEndpoint{
              .host = address.host,
              .port = address.port,
              .database = address.database,
              .connect_timeout = std::chrono::milliseconds(options.redis_connect_timeout_ms),
              .command_timeout = std::chrono::milliseconds(options.redis_command_timeout_ms),
              .user = options.redis_user,
              .password = options.redis_password},
          options.redis_connections, std::chrono::milliseconds(options.redis_retry_interval_ms),
          options.redis_pipelines)) {}

// Defined here, where RedisPool is a complete type, which the owning pointer needs in order to
// delete it.
RedisStore::~RedisStore() = default;

// Builds the store, then proves with one pipeline that Redis answers and holds the expected
// schema. On a fault it returns null and, when error is given, writes the address and the reason
// there; the half-opened store is destroyed on the way out.
std::unique_ptr<RedisStore> RedisStore::Open(const StoreAddress& address, StoreOptions options,
                                             std::string* error) {
  std::unique_ptr<RedisStore> store(new RedisStore(address, options));
  std::string problem;
  const StoreFault fault = store->pool_->Run([&](RedisConnection& connection) {
    // NX writes the version only where none exists, and the GET after it shows whichever value is
    // now in place. Two servers opening an empty database at the same moment therefore both read
    // the version that won. The answers are picked by position below, so the order of the four
    // commands matters.
    auto answers = connection.Pipeline({{"SET", kSchemaKey, std::to_string(kSchemaVersion), "NX"},
                                        {"GET", kSchemaKey},
                                        {"CONFIG", "GET", "appendonly"},
                                        {"CONFIG", "GET", "appendfsync"}});
    if (!answers) {
      problem = connection.error();
      return StoreFault::unavailable;
    }
    const RedisValue version = (*answers)[1].value();
    if (version.IsError()) {
      problem = std::string(version.Text());
      return StoreFault::failed;
    }
    if (version.Number() != kSchemaVersion) {
      problem = kSchemaKey + " is " + version.Describe() + ", not schema " +
                std::to_string(kSchemaVersion) + " (a newer server, or someone else's data)";
      return StoreFault::failed;
    }
    // CONFIG may be disabled on a managed Redis; then nothing is said.
    const RedisValue appendonly = (*answers)[2].value(), appendfsync = (*answers)[3].value();
    // CONFIG GET answers a name and its value, hence two elements with the setting in the second.
    // A weaker setting is logged but does not keep the store from opening.
    if (appendonly.size() == 2 && appendfsync.size() == 2 &&
        (appendonly[1].Text() != "yes" || appendfsync[1].Text() != "always"))
      LogLine("redis: appendonly is " + std::string(appendonly[1].Text()) + " and appendfsync " +
              std::string(appendfsync[1].Text()) +
              "; with anything but yes and always an answered submission can be lost when "
              "Redis stops without warning");
    return StoreFault::none;
  });
  if (fault != StoreFault::none) {
    // Nothing above left a reason, so the pool's own last error is used.
    if (problem.empty()) problem = "cannot be reached: " + store->pool_->last_error();
    if (error) *error = address.Describe() + ": " + problem;
    return nullptr;
  }
  return store;
}

// --- running scripts ----------------------------------------------------------------------

StoreFault RedisStore::RunScript(const RedisScript& script, const std::vector<std::string>& keys,
                                 const std::vector<std::string>& args, std::string_view what,
                                 const std::function<bool(const RedisValue&)>& read) {
  // Tries the short form with the hash first, so the source crosses the network only when Redis
  // does not know the script. The read callback sees just a non-error answer and returns false
  // when its shape is wrong, which is logged and becomes failed. What a callback has filled in by
  // then must be ignored by the caller.
  std::optional<RedisReply> answer;
  StoreFault fault = pool_->Send(ScriptCommand(script, true, keys, args), &answer);
  // A restarted or flushed Redis has forgotten its scripts; EVAL teaches it again.
  if (fault == StoreFault::none && answer->value().IsError() &&
      answer->value().Text().starts_with("NOSCRIPT"))
    fault = pool_->Send(ScriptCommand(script, false, keys, args), &answer);
  if (fault != StoreFault::none) return fault;
  const RedisValue value = answer->value();
  if (value.IsError()) return ErrorFault(what, value);
  if (!read(value)) {
    LogLine("redis: " + std::string(what) + ": unexpected answer, " + value.Describe());
    return StoreFault::failed;
  }
  return StoreFault::none;
}

// Runs one script many times in a single pipeline. Each inner list holds the keys and then the
// arguments of one call, and key_count says how many of its leading texts are keys. When added is
// given, the integer answers are summed into it, so the caller sets it to zero first.
StoreFault RedisStore::RunScripts(const RedisScript& script,
                                  const std::vector<std::vector<std::string>>& keys_and_args,
                                  int key_count, std::string_view what, int64_t* added) {
  return pool_->Run([&](RedisConnection& connection) {
    // The first round calls by hash, the second by source. The second is reached only when at
    // least one call of the first was answered with NOSCRIPT.
    for (bool by_sha : {true, false}) {
      std::vector<RedisCommand> commands;
      commands.reserve(keys_and_args.size());
      for (const std::vector<std::string>& call : keys_and_args) {
        RedisCommand command = {by_sha ? "EVALSHA" : "EVAL", by_sha ? script.sha : script.source,
                                std::to_string(key_count)};
        command.insert(command.end(), call.begin(), call.end());
        commands.push_back(std::move(command));
      }
      auto answers = connection.Pipeline(commands);
      if (!answers) return StoreFault::unavailable;
      bool forgotten = false;
      for (const RedisReply& answer : *answers) {
        const RedisValue value = answer.value();
        if (value.IsError() && value.Text().starts_with("NOSCRIPT")) {
          forgotten = true;
          continue;
        }
        // The whole pipeline has been sent by now and is not a transaction, so calls after the
        // failing one may have taken effect all the same.
        if (value.IsError()) return ErrorFault(what, value);
        // Calls of the first round that did run are counted here before a second round. The sum
        // stays right only if the script answers zero for a record it finds already stored.
        if (added) *added += value.Integer();
      }
      // Scripts are idempotent per record, so running the whole batch again by EVAL is safe.
      if (!forgotten) return StoreFault::none;
    }
    return StoreFault::none;
  });
}

// The key list shared by submitting, importing and the ranks script: the player, the three
// rankings, the player count. Lua knows these by position, and SeedPlayers and ImportPlayers pass
// 5 as the key count, so a key added here has to be added in those places too.
std::vector<std::string> RedisStore::PlayerKeys(std::string_view device_id) const {
  return {PlayerKey(device_id), RankSetKey(0), RankSetKey(1), RankSetKey(2), kPlayerCountKey};
}

// --- players ------------------------------------------------------------------------------

std::vector<std::string> RedisStore::SubmitArgs(const PlayerSubmission& submission, std::string now,
                                                bool skip_stored) {
  // Twelve texts in the order the Lua code numbers them: nine here and three ranking members
  // below. A new one in the middle would shift every later ARGV index. skip_stored is set when
  // seeding, so that players already there are left alone, and is off for a real submission.
  std::vector<std::string> args = {submission.device_id,
                                   submission.device_type,
                                   std::to_string(submission.total_games_opened),
                                   std::to_string(submission.total_sec_played),
                                   OptionalText(submission.total_points),
                                   OptionalText(submission.feet_pulled),
                                   OptionalText(submission.avg_pull),
                                   std::move(now),
                                   skip_stored ? "1" : "0"};
  // The members the new values go in as: cheaper made here than in Lua.
  for (const std::optional<int64_t>& total :
       {submission.total_points, submission.feet_pulled, submission.avg_pull})
    args.push_back(total ? RankKey(*total) + ":" + submission.device_id : std::string());
  return args;
}

// The script's answer is only checked for being an integer; its value is not needed for a single
// submission.
StoreStatus RedisStore::SubmitPlayer(const PlayerSubmission& submission) {
  return RunScript(kSubmitScript, PlayerKeys(submission.device_id),
                   SubmitArgs(submission, std::to_string(Now()), false),
                   "cannot store player " + submission.device_id,
                   [](const RedisValue& value) { return value.IsInteger(); });
}

// A player who is not stored is a success with an empty result, while a hash that cannot be read
// is a fault. Callers have to tell these two apart.
StoreResult<PlayerRecord> RedisStore::FindPlayer(std::string_view device_id) {
  std::optional<PlayerRecord> player;
  const std::string key = PlayerKey(device_id);
  const StoreFault fault = pool_->Run([&](RedisConnection& connection) {
    auto answer = connection.Command({"HGETALL", key});
    if (!answer) return StoreFault::unavailable;
    const RedisValue value = answer->value();
    if (value.IsError()) return ErrorFault("cannot read " + key, value);
    // HGETALL answers a missing key with an empty list, not with nil. Without this test the reader
    // below would make a player out of defaults.
    if (value.size() == 0) return StoreFault::none;
    player = ReadPlayerHash(device_id, value);
    if (!player) {
      LogLine("redis: " + key + " holds a field that is not a number");
      return StoreFault::failed;
    }
    return StoreFault::none;
  });
  if (fault != StoreFault::none) return fault;
  return player;
}

namespace {

// The answer of HMGET key total_points feet_pulled avg_pull first_seen: whether the player is
// stored, and the totals. False (logged with the key) when a total is not a whole number.
struct StoredTotals {
  // Set as soon as one of the four fields exists. first_seen is asked for so that a player who has
  // no totals at all still counts as stored.
  bool known = false;
  std::optional<int64_t> values[3];
  bool operator==(const StoredTotals&) const = default;
};

// Fills the totals it finds and leaves the others empty, so it must be given a fresh StoredTotals.
bool ReadTotals(const std::string& key, const RedisValue& fields, StoredTotals* totals) {
  if (fields.size() != 4) {
    LogLine("redis: " + key + ": unexpected answer, " + fields.Describe());
    return false;
  }
  for (size_t i = 0; i < 4; ++i) {
    if (fields[i].IsNil()) continue;
    totals->known = true;
    // first_seen proves that the player exists and is not a total, so its value is not parsed;
    // values has only three slots.
    if (i == 3) continue;
    const auto number = fields[i].Number();
    if (!number) {
      LogLine("redis: " + key + " holds a value that is not a whole number");
      return false;
    }
    totals->values[i] = number;
  }
  return true;
}

}  // namespace

// Every player asks for their places after each submission, so this is the call Redis serves
// most. A script would cost Redis about three times the commands themselves (the script's
// start, Lua's string work, every answer turned into Lua values), so the places are counted
// with plain commands: the totals are read, then one MULTI block reads them again and counts.
// When the second read still shows the first one's totals, every count in the block belongs
// to that one moment; when a submission came between, the script answers instead.
StoreResult<PlayerRanks> RedisStore::Ranks(std::string_view device_id) {
  const std::string key = PlayerKey(device_id);
  // Used twice, alone and again inside the block, so that both answers can be read by the same
  // function and compared field by field.
  const RedisCommand read = {"HMGET", key, "total_points", "feet_pulled", "avg_pull", "first_seen"};
  std::optional<RedisReply> first;
  StoreFault fault = pool_->Send(read, &first);
  if (fault != StoreFault::none) return fault;
  if (first->value().IsError()) return ErrorFault("cannot read " + key, first->value());
  StoredTotals totals;
  if (!ReadTotals(key, first->value(), &totals)) return StoreFault::failed;
  // An unknown player gets an empty result without the cost of the counting block.
  if (!totals.known) return std::optional<PlayerRanks>{};

  // Seven commands go out: MULTI, the second read, the player count, three counts and EXEC. The
  // replies before the last are mere acknowledgements; the results sit in the answer to EXEC as
  // five elements, the totals at 0, the player count at 1 and the counts at 2 to 4.
  std::vector<RedisCommand> block = {{"MULTI"}, read, {"GET", kPlayerCountKey}};
  for (int i = 0; i < 3; ++i)
    // "(" alone counts nothing, yet still fails on a key that is not a sorted set.
    block.push_back({"ZLEXCOUNT", RankSetKey(i), "-",
                     totals.values[i] ? "(" + RankKey(*totals.values[i]) + ":" : "("});
  block.push_back({"EXEC"});
  std::vector<RedisReply> answers;
  fault = pool_->SendAll(block, &answers);
  if (fault != StoreFault::none) return fault;
  const std::string what = "cannot count the places of " + std::string(device_id);
  // An error at this level means that a command was refused while being queued or that EXEC itself
  // failed. Errors met while the block runs appear inside the EXEC answer instead, which is why
  // its elements are tested one by one further down.
  for (const RedisReply& answer : answers)
    if (answer.value().IsError()) return ErrorFault(what, answer.value());
  const RedisValue done = answers.back().value();
  if (done.size() != 5) {
    LogLine("redis: " + what + ": unexpected answer, " + done.Describe());
    return StoreFault::failed;
  }
  if (done[0].IsError()) return ErrorFault("cannot read " + key, done[0]);
  StoredTotals again;
  if (!ReadTotals(key, done[0], &again)) return StoreFault::failed;
  // The counts were limited by the first totals, so they are worthless once those have changed.
  // The comparison covers known as well, so a player who vanished in between also goes to the
  // script. Falling back once, rather than trying again, keeps a busy player from causing a loop.
  if (again != totals) return RanksByScript(device_id);
  if (done[1].IsError()) return ErrorFault("cannot read " + kPlayerCountKey, done[1]);
  // The counter does not exist until something has been counted, so nil stands for zero.
  const auto players = done[1].IsNil() ? std::optional<int64_t>(0) : done[1].Number();
  if (!players) {
    LogLine("redis: " + kPlayerCountKey + " holds " + done[1].Describe() + ", not a number");
    return StoreFault::failed;
  }
  int64_t places[3] = {};
  for (int i = 0; i < 3; ++i) {
    const RedisValue count = done[2 + static_cast<size_t>(i)];
    if (count.IsError()) return ErrorFault("cannot count in " + RankSetKey(i), count);
    // The range ends before "key:", and members with the same total begin with that text, so only
    // better totals are counted. With three better players the place is 4, and players with equal
    // totals share it. Place 0 means that the player has no such total.
    places[i] = totals.values[i] ? count.Integer() + 1 : 0;
  }
  return std::optional<PlayerRanks>(PlayerRanks{.total_players = *players,
                                                .total_points_rank = places[0],
                                                .feet_pulled_rank = places[1],
                                                .avg_pull_rank = places[2]});
}

// Gives the same answer as Ranks from inside one script, where no submission can come between
// reading the totals and counting. It costs Redis more and is used when the plain commands saw two
// different states.
StoreResult<PlayerRanks> RedisStore::RanksByScript(std::string_view device_id) {
  std::optional<PlayerRanks> ranks;
  const StoreFault fault = RunScript(kRanksScript, PlayerKeys(device_id), {},
                                     "cannot count the places of " + std::string(device_id),
                                     [&](const RedisValue& value) {
                                       // Nil means that the player is not stored: a valid answer
                                       // that leaves ranks empty.
                                       if (value.IsNil()) return true;
                                       if (value.size() != 4) return false;
                                       const auto players = value[0].Number();
                                       if (!players) return false;
                                       ranks = PlayerRanks{.total_players = *players,
                                                           .total_points_rank = value[1].Integer(),
                                                           .feet_pulled_rank = value[2].Integer(),
                                                           .avg_pull_rank = value[3].Integer()};
                                       return true;
                                     });
  if (fault != StoreFault::none) return fault;
  return ranks;
}

StoreResult<int64_t> RedisStore::PlayerCount() {
  int64_t count = 0;
  const StoreFault fault = pool_->Run([&](RedisConnection& connection) {
    auto answer = connection.Command({"GET", kPlayerCountKey});
    if (!answer) return StoreFault::unavailable;
    const RedisValue value = answer->value();
    if (value.IsError()) return ErrorFault("cannot read " + kPlayerCountKey, value);
    // No counter yet means no players, not a fault.
    if (value.IsNil()) return StoreFault::none;
    const auto number = value.Number();
    if (!number) {
      LogLine("redis: " + kPlayerCountKey + " holds " + value.Describe() + ", not a number");
      return StoreFault::failed;
    }
    count = *number;
    return StoreFault::none;
  });
  if (fault != StoreFault::none) return fault;
  return count;
}

// Returns a page of one ranking together with the number of holders. The script answers three
// things: the holders, how many stand before the first entry's value, and the members of the page,
// best first. Value and device id are both taken from the member text, so no player hash is read
// here.
StoreResult<LeaderboardPage> RedisStore::Leaderboard(RankedTotal total, int64_t offset,
                                                     int64_t limit) {
  LeaderboardPage board;
  // Clamped before use because the same number goes to the script and into the ranks computed
  // below; a negative limit becomes zero in the same way.
  offset = std::max<int64_t>(0, offset);
  const std::string key = RankSetKey(static_cast<int>(total));
  const StoreFault fault = RunScript(
      kLeaderboardScript, {key},
      {std::to_string(offset), std::to_string(std::max<int64_t>(0, limit))},
      "cannot read the leaderboard " + key, [&](const RedisValue& value) {
        if (value.size() != 3 || !value[0].IsInteger() || !value[1].IsInteger()) return false;
        board.holders = value[0].Integer();
        const RedisValue members = value[2];
        for (size_t i = 0; i < members.size(); ++i) {
          const std::string_view member = members[i].Text();
          // A member is the 20-character rank key, a colon and a device id of at least one
          // character, hence the minimum of 22. The length is tested before member[20] is touched.
          const auto number = ValueOfRankKey(member.substr(0, 20));
          if (member.size() < 22 || member[20] != ':' || !number) return false;
          LeaderboardEntry entry{.device_id = std::string(member.substr(21)), .value = *number};
          // Equal values share the rank of the first among them. At offset 10 with values 90, 90,
          // 70 and eight players ahead of 90, the ranks are 9, 9 and 13: the first from the
          // script's count, the second copied, the third from 10 + 2 + 1. Only the first entry
          // needs the script's count, as its equals may stand on an earlier page.
          entry.rank = i == 0 ? value[1].Integer() + 1
                       : entry.value == board.entries.back().value
                           ? board.entries.back().rank
                           : offset + static_cast<int64_t>(i) + 1;
          board.entries.push_back(std::move(entry));
        }
        return true;
      });
  if (fault != StoreFault::none) return fault;
  return board;
}

// Stores made-up players in batches and returns the sum of the script's answers. The batches are
// separate, so a fault part way leaves the earlier ones stored.
StoreResult<int64_t> RedisStore::SeedPlayers(int64_t count, uint64_t seed) {
  int64_t added = 0;
  std::vector<std::vector<std::string>> batch;
  StoreFault fault = StoreFault::none;
  // Read once, so that the whole seeding carries one time.
  const std::string now = std::to_string(Now());
  // Sends nothing after a fault but still empties the batch. The final call sends what is left
  // over: 2500 players go out as 1000, 1000 and 500.
  auto flush = [&] {
    if (fault == StoreFault::none && !batch.empty())
      fault = RunScripts(kSubmitScript, batch, 5, "cannot seed players", &added);
    batch.clear();
  };
  MadeUpPlayers(count, seed, [&](const PlayerSubmission& player) {
    // The callback has no result with which to stop the generator, so after a fault the remaining
    // players are simply dropped.
    if (fault != StoreFault::none) return;
    std::vector<std::string> call = PlayerKeys(player.device_id);
    for (std::string& arg : SubmitArgs(player, now, true)) call.push_back(std::move(arg));
    batch.push_back(std::move(call));
    if (batch.size() == kPipelineBatch) flush();
  });
  flush();
  if (fault != StoreFault::none) return fault;
  return added;
}

// --- challenges ---------------------------------------------------------------------------

StoreResult<int64_t> RedisStore::AddChallenge(const Challenge& challenge, bool* already_there) {
  int64_t id = 0;
  bool existing = false;
  const StoreFault fault = RunScript(
      kAddChallengeScript,
      {kChallengeByContentKey, kChallengeNextIdKey, kChallengeIdsKey,
       SetByKey(challenge.created_by)},
      {ChallengeContentKey(challenge), challenge.vehicle_class, challenge.comp_level,
       std::to_string(challenge.feet_pulled), challenge.created_by, std::to_string(Now())},
      "cannot add a challenge", [&](const RedisValue& value) {
        const auto number = value[0].Number();
        if (value.size() != 2 || !number) return false;
        id = *number;
        existing = value[1].Integer() == 1;
        return true;
      });
  if (fault != StoreFault::none) return fault;
  // Written on success only, so after a fault the caller's flag keeps its old value; a null
  // pointer means the caller does not ask.
  if (already_there) *already_there = existing;
  return id;
}

// Shared by the four methods that return lists of challenges. One unreadable row fails the whole
// list, so a caller does not mistake a shortened list for a complete one. Rows keep the order of
// the script unless oldest_first is set, which turns that order round.
StoreResult<std::vector<Challenge>> RedisStore::ChallengeRows(const RedisScript& script,
                                                              const std::vector<std::string>& keys,
                                                              const std::vector<std::string>& args,
                                                              std::string_view what,
                                                              bool oldest_first) {
  std::vector<Challenge> challenges;
  const StoreFault fault = RunScript(script, keys, args, what, [&](const RedisValue& value) {
    if (!value.IsArray()) return false;
    for (size_t i = 0; i < value.size(); ++i) {
      auto challenge = ReadChallengeRow(value[i]);
      if (!challenge) return false;
      challenges.push_back(std::move(*challenge));
    }
    return true;
  });
  if (fault != StoreFault::none) return fault;
  if (oldest_first) std::reverse(challenges.begin(), challenges.end());
  return challenges;
}

StoreResult<std::vector<Challenge>> RedisStore::UpdateChallenges(
    std::string_view device_id, const std::vector<int64_t>& completed) {
  // Three fixed arguments come first and the completed ids follow as a tail of any length. A
  // further fixed argument has to go before the ids, and the Lua code must then start reading them
  // one place later.
  std::vector<std::string> args = {std::string(device_id), std::to_string(Now()),
                                   std::to_string(options_.open_challenge_limit)};
  for (int64_t id : completed) args.push_back(std::to_string(id));
  return ChallengeRows(kUpdateChallengesScript,
                       {BeatenKey(device_id), kChallengeIdsKey, kCompletionCountKey}, args,
                       "cannot record completions", true);
}

// Takes the first two keys of UpdateChallenges but neither the completion count nor a time, since
// it records nothing.
StoreResult<std::vector<Challenge>> RedisStore::OpenChallenges(std::string_view device_id) {
  return ChallengeRows(kOpenChallengesScript, {BeatenKey(device_id), kChallengeIdsKey},
                       {std::string(device_id), std::to_string(options_.open_challenge_limit)},
                       "cannot list open challenges", true);
}

// Uses the same script as ChallengesSetBy; the key alone decides whether beaten or created
// challenges are listed. Both keep the script's order.
StoreResult<std::vector<Challenge>> RedisStore::CompletedChallenges(std::string_view device_id,
                                                                    int limit) {
  return ChallengeRows(kListChallengesScript, {BeatenKey(device_id)}, {std::to_string(limit)},
                       "cannot list beaten challenges", false);
}

StoreResult<std::vector<Challenge>> RedisStore::ChallengesSetBy(std::string_view device_id,
                                                                int limit) {
  return ChallengeRows(kListChallengesScript, {SetByKey(device_id)}, {std::to_string(limit)},
                       "cannot list challenges set", false);
}

// --- copying the whole store --------------------------------------------------------------

StoreResult<StoreCounts> RedisStore::Counts() {
  // The three commands share a round trip but not a transaction, so a write between them can make
  // the numbers belong to slightly different moments.
  StoreCounts counts;
  const StoreFault fault = pool_->Run([&](RedisConnection& connection) {
    auto answers = connection.Pipeline(
        {{"GET", kPlayerCountKey}, {"ZCARD", kChallengeIdsKey}, {"GET", kCompletionCountKey}});
    if (!answers) return StoreFault::unavailable;
    // The keys, the slots and the commands above pair by index and must stay in the same order.
    const std::string* keys[] = {&kPlayerCountKey, &kChallengeIdsKey, &kCompletionCountKey};
    int64_t* slots[] = {&counts.players, &counts.challenges, &counts.completions};
    for (size_t i = 0; i < 3; ++i) {
      const RedisValue value = (*answers)[i].value();
      if (value.IsError()) return ErrorFault("cannot read " + *keys[i], value);
      // A counter that does not exist leaves its slot as it was set up, as nothing has been stored
      // under it.
      if (value.IsNil()) continue;
      const auto number = value.Number();
      if (!number) {
        LogLine("redis: " + *keys[i] + " holds " + value.Describe() + ", not a number");
        return StoreFault::failed;
      }
      *slots[i] = *number;
    }
    return StoreFault::none;
  });
  if (fault != StoreFault::none) return fault;
  return counts;
}

namespace {

using ScanPage = std::function<StoreFault(const std::vector<std::string>& names,
                                          const std::vector<RedisReply>& answers, bool* more)>;

// Walks every key that starts with `prefix` (SCAN, a thousand at a time), sends `read` for
// each key of a page in one round trip, and hands the names (the keys without the prefix)
// and answers to `page`, which clears `more` to stop early.
StoreFault ScanAndRead(RedisConnection& connection, const std::string& prefix,
                       std::string_view what,
                       const std::function<RedisCommand(const std::string& key)>& read,
                       const ScanPage& page) {
  // SCAN starts with cursor "0" and is finished when Redis hands "0" back, not when a page comes
  // out empty. COUNT is a hint, so pages vary in size. A key can turn up twice, and one added or
  // removed during the walk may or may not be seen, so this is no snapshot.
  std::string cursor = "0";
  do {
    auto scanned = connection.Command(
        {"SCAN", cursor, "MATCH", prefix + "*", "COUNT", std::to_string(kPipelineBatch)});
    if (!scanned) return StoreFault::unavailable;
    const RedisValue keys = scanned->value();
    if (keys.IsError() || keys.size() != 2) return ErrorFault(what, keys);
    // Kept as text, since it is merely handed back to Redis.
    cursor = std::string(keys[0].Text());
    std::vector<RedisCommand> reads;
    std::vector<std::string> names;
    for (size_t i = 0; i < keys[1].size(); ++i) {
      const std::string key(keys[1][i].Text());
      // The pattern ensures that the key begins with the prefix, so cutting it off leaves the
      // device id. The prefix ends in a colon, which keeps "fullpull:players", the counter, out of
      // a walk over "fullpull:player:".
      names.push_back(key.substr(prefix.size()));
      reads.push_back(read(key));
    }
    auto answers = connection.Pipeline(reads);
    if (!answers) return StoreFault::unavailable;
    // Set afresh for each page, so a callback that leaves it alone lets the walk go on.
    bool more = true;
    if (const StoreFault fault = page(names, *answers, &more); fault != StoreFault::none)
      return fault;
    if (!more) break;
  } while (cursor != "0");
  return StoreFault::none;
}

}  // namespace

// Hands over the players page by page, so they need not fit into memory together. When batch
// returns false the walk ends early, and that still counts as success. An empty page is not passed
// to batch, and the walk goes on.
StoreStatus RedisStore::ExportPlayers(
    const std::function<bool(const std::vector<PlayerRecord>&)>& batch) {
  return pool_->Run([&](RedisConnection& connection) {
    return ScanAndRead(
        connection, PlayerKey(""), "cannot list the players",
        [](const std::string& key) {
          return RedisCommand{"HGETALL", key};
        },
        [&](const std::vector<std::string>& ids, const std::vector<RedisReply>& answers,
            bool* more) {
          std::vector<PlayerRecord> players;
          for (size_t i = 0; i < answers.size(); ++i) {
            const RedisValue value = answers[i].value();
            if (value.IsError()) return ErrorFault("cannot read " + PlayerKey(ids[i]), value);
            auto player = ReadPlayerHash(ids[i], value);
            if (!player) {
              LogLine("redis: " + PlayerKey(ids[i]) + " holds a field that is not a number");
              return StoreFault::failed;
            }
            players.push_back(std::move(*player));
          }
          *more = players.empty() || batch(players);
          return StoreFault::none;
        });
  });
}

// Reads the ids from the sorted set first, then the fields of all challenges in one pipeline.
// Answer i belongs to id i, so nothing may be left out of reads. Unlike the other exports, the
// whole list is held in memory.
StoreResult<std::vector<Challenge>> RedisStore::ExportChallenges() {
  std::vector<Challenge> challenges;
  const StoreFault fault = pool_->Run([&](RedisConnection& connection) {
    auto ids = connection.Command({"ZRANGE", kChallengeIdsKey, "0", "-1"});
    if (!ids) return StoreFault::unavailable;
    if (ids->value().IsError()) return ErrorFault("cannot list the challenges", ids->value());
    std::vector<RedisCommand> reads;
    for (size_t i = 0; i < ids->value().size(); ++i)
      reads.push_back({"HMGET", Key("challenge:") + std::string(ids->value()[i].Text()),
                       "vehicle_class", "comp_level", "feet_pulled", "created_by", "created_at"});
    auto answers = connection.Pipeline(reads);
    if (!answers) return StoreFault::unavailable;
    for (size_t i = 0; i < answers->size(); ++i) {
      const RedisValue fields = (*answers)[i].value();
      if (fields.IsError()) return ErrorFault("cannot read a challenge", fields);
      // An id without a stored class has no usable hash behind it and is left out instead of
      // failing the export.
      if (fields[0].IsNil()) continue;
      // The indexes follow the HMGET above: class 0, level 1, feet 2, creator 3, time 4.
      const auto id = ids->value()[i].Number(), feet = fields[2].Number(), at = fields[4].Number();
      if (!id || !feet || !at) {
        LogLine("redis: challenge " + std::string(ids->value()[i].Text()) + " cannot be read");
        return StoreFault::failed;
      }
      challenges.push_back({.id = *id,
                            .vehicle_class = std::string(fields[0].Text()),
                            .comp_level = std::string(fields[1].Text()),
                            .feet_pulled = *feet,
                            .created_by = std::string(fields[3].Text()),
                            .created_at = *at});
    }
    return StoreFault::none;
  });
  if (fault != StoreFault::none) return fault;
  return challenges;
}

// Works page by page as ExportPlayers does, but a page is counted in players, so one batch can
// hold far more completions than there were keys.
StoreStatus RedisStore::ExportCompletions(
    const std::function<bool(const std::vector<Completion>&)>& batch) {
  return pool_->Run([&](RedisConnection& connection) {
    return ScanAndRead(
        connection, BeatenKey(""), "cannot list completions",
        [](const std::string& key) {
          return RedisCommand{"ZRANGE", key, "0", "-1", "WITHSCORES"};
        },
        [&](const std::vector<std::string>& devices, const std::vector<RedisReply>& answers,
            bool* more) {
          std::vector<Completion> completions;
          for (size_t i = 0; i < answers.size(); ++i) {
            const RedisValue pairs = answers[i].value();
            if (pairs.IsError()) return ErrorFault("cannot read " + BeatenKey(devices[i]), pairs);
            // With WITHSCORES the members and scores come in turn, challenge id and then time, so
            // the loop moves two at a time.
            for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
              const auto id = pairs[k].Number(), at = pairs[k + 1].Number();
              if (!id || !at) {
                LogLine("redis: " + BeatenKey(devices[i]) + " holds a member that is not an id");
                return StoreFault::failed;
              }
              completions.push_back(
                  {.device_id = devices[i], .challenge_id = *id, .completed_at = *at});
            }
          }
          *more = completions.empty() || batch(completions);
          return StoreFault::none;
        });
  });
}

// Sends the records in batches and stops at the first fault; batches already sent stay stored.
// With 2500 players the batches start at 0, 1000 and 2000, and std::min cuts the last one to 500.
StoreStatus RedisStore::ImportPlayers(const std::vector<PlayerRecord>& players) {
  for (size_t start = 0; start < players.size(); start += kPipelineBatch) {
    std::vector<std::vector<std::string>> calls;
    for (size_t i = start; i < std::min(players.size(), start + kPipelineBatch); ++i) {
      const PlayerRecord& player = players[i];
      std::vector<std::string> call = PlayerKeys(player.device_id);
      // These ten arguments follow the five keys. They carry the stored submissions, first_seen
      // and last_seen, where a submission sends the current time, and unlike SubmitArgs no ranking
      // members are made here.
      for (std::string arg :
           {player.device_id, player.device_type, std::to_string(player.total_games_opened),
            std::to_string(player.total_sec_played), OptionalText(player.total_points),
            OptionalText(player.feet_pulled), OptionalText(player.avg_pull),
            std::to_string(player.submissions), std::to_string(player.first_seen),
            std::to_string(player.last_seen)})
        call.push_back(std::move(arg));
      calls.push_back(std::move(call));
    }
    const StoreFault fault =
        RunScripts(kImportPlayerScript, calls, 5, "cannot import players", nullptr);
    if (fault != StoreFault::none) return fault;
  }
  return true;
}

StoreStatus RedisStore::ImportChallenges(const std::vector<Challenge>& challenges) {
  for (size_t start = 0; start < challenges.size(); start += kPipelineBatch) {
    std::vector<std::vector<std::string>> calls;
    for (size_t i = start; i < std::min(challenges.size(), start + kPipelineBatch); ++i) {
      const Challenge& c = challenges[i];
      // Four keys, matching the 4 given to RunScripts, then seven arguments. The id and the time
      // of creation come from the record, so completions that refer to the id still fit after the
      // copy.
      calls.push_back({kChallengeByContentKey, kChallengeNextIdKey, kChallengeIdsKey,
                       SetByKey(c.created_by), std::to_string(c.id), ChallengeContentKey(c),
                       c.vehicle_class, c.comp_level, std::to_string(c.feet_pulled), c.created_by,
                       std::to_string(c.created_at)});
    }
    const StoreFault fault =
        RunScripts(kImportChallengeScript, calls, 4, "cannot import challenges", nullptr);
    if (fault != StoreFault::none) return fault;
  }
  return true;
}

StoreStatus RedisStore::ImportCompletions(const std::vector<Completion>& completions) {
  for (size_t start = 0; start < completions.size(); start += kPipelineBatch) {
    std::vector<std::vector<std::string>> calls;
    for (size_t i = start; i < std::min(completions.size(), start + kPipelineBatch); ++i) {
      const Completion& c = completions[i];
      // Two keys, then the time before the challenge id, which is the reverse of the order in
      // which ExportCompletions reads them.
      calls.push_back({BeatenKey(c.device_id), kCompletionCountKey, std::to_string(c.completed_at),
                       std::to_string(c.challenge_id)});
    }
    const StoreFault fault =
        RunScripts(kImportCompletionScript, calls, 2, "cannot import completions", nullptr);
    if (fault != StoreFault::none) return fault;
  }
  return true;
}

}  // namespace fp::server
