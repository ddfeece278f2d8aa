/*
 * Builds the request bodies and the empty stores that tests feed to the server code. A Form is an
 * ordered list of name and value pairs: Submission fills one, tagging and enciphering the totals,
 * and Encode turns it into body text through UrlEncode. The tags and ciphers use the key, iv and
 * suffix that kSecrets bundles, so a server under test needs those same three values to read the
 * forms. FreshStore is separate from that path and hands back a store with nothing in it.
 */
#pragma once

// What the protocol tests share: the test keys, the forms the game sends, and the store a
// test runs on.
#include "server/game_server.h"
#include "server/server_store.h"

#include "support/redis_process.h"
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp::server {

inline constexpr char kKey[] = "0123456789ABCDEFGHIJKLMN";
inline constexpr char kIv[] = "abcdefgh";
inline constexpr char kSuffix[] = "qwerty";
inline const ServerSecrets kSecrets{kKey, kIv, kSuffix};

inline std::filesystem::path MakeTempDir() {
  // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable string, and
  // it is the result afterwards.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "fullpull-server-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temp folder";
  return pattern;
}

inline std::string UrlEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes above 127 are valid for isalnum and the shift gives an index from 0 to
  // 15. '|' is 0x7C: 7 and 12 make "%7C".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

using Form = std::vector<std::pair<std::string, std::string>>;

inline std::string Encode(const Form& form) {
  std::string body;
  for (const auto& [name, value] : form) {
    if (!body.empty()) body += '&';
    body += UrlEncode(name) + '=' + UrlEncode(value);
  }
  return body;
}

struct Totals {
  // An empty optional leaves the field out of the form, which is not the same as sending 0.
  std::optional<int64_t> points{}, feet{}, average{};
};

// A SubmitRanking form as the game builds it.
inline Form Submission(std::string device_id, Totals totals = {}) {
  const RequestCipher cipher(kKey, kIv);
  Form form = {{"action", "SubmitRanking"},
               {"device_id", std::move(device_id)},
               {"device_type", "Google"},
               {"total_games_opened", "4"},
               {"total_sec_played", "120"}};
  const std::pair<const char*, std::optional<int64_t>> fields[] = {
      {"total_points", totals.points}, {"feet_pulled", totals.feet}, {"avg_pull", totals.average}};
  // A total of 50 is enciphered as "50|real" and sent under the tagged name.
  for (const auto& [name, value] : fields)
    if (value)
      form.emplace_back(Tag(name, kSuffix), cipher.Encrypt(std::to_string(*value) + "|real"));
  return form;
}

// The store a test runs on: a fresh SQLite file in `dir`, or a Redis (one per test program,
// started on first use) emptied first.
inline std::unique_ptr<ServerStore> FreshStore(std::string_view kind,
                                               const std::filesystem::path& dir,
                                               StoreOptions options, std::string* error) {
  if (kind == "sqlite") return ServerStore::Open(dir / "server.db", options, error);
  static test::RedisProcess redis;
  if (!redis.running() && !redis.Start()) {
    *error = "cannot start redis-server (scripts/setup-deps.sh installs it)";
    return nullptr;
  }
  // Emptying the shared process also wipes the data under a Redis store opened earlier in the
  // program. Redis can answer with an error, so getting a reply is not enough.
  const auto flushed = redis.Command({"FLUSHALL"});
  if (!flushed || flushed->value().IsError()) {
    *error = "cannot empty the test Redis";
    return nullptr;
  }
  std::string problem;
  const auto address = ParseStoreAddress(redis.Address(), &problem);
  return ServerStore::Open(*address, options, error);
}

}  // namespace fp::server
