/*
 * Holds the parts of the store layer that do not depend on a back end: the log, the parsing of
 * store addresses, generated load-test players and the choice of back end. An address text goes
 * through ParseStoreAddress, and the resulting kind decides in ServerStore::Open whether the
 * SQLite or the Redis store is opened. The log sink is the one piece of shared mutable state here,
 * and one mutex guards both setting it and writing a line.
 */
#include "server/server_store.h"

#include "server/redis_store.h"
#include "server/sqlite_store.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <utility>

namespace fp::server {

// --- log ----------------------------------------------------------------------------------

namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

// A function-local static is built on first use, so a line logged during another file's static
// initialisation still finds a constructed slot.
std::function<void(std::string_view)>& LogSinkSlot() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

}  // namespace

void LogLine(std::string_view line) {
  // The lock is held while the sink runs, which keeps lines whole and in order. The mutex is not
  // recursive, so a sink must not call LogLine or SetLogSink itself.
  std::lock_guard lock(LogMutex());
  if (LogSinkSlot()) {
    LogSinkSlot()(line);
    return;
  }
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // A string_view need not end in a zero byte, so the length is passed explicitly.
  std::fprintf(stderr, "%s %.*s\n", stamp, static_cast<int>(line.size()), line.data());
}

void SetLogSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(LogMutex());
  LogSinkSlot() = std::move(sink);
}

// --- names and addresses ------------------------------------------------------------------

std::string_view TotalName(RankedTotal total) {
  switch (total) {
    case RankedTotal::total_points:
      return "total_points";
    case RankedTotal::feet_pulled:
      return "feet_pulled";
    case RankedTotal::avg_pull:
      return "avg_pull";
  }
  return "total_points";
}

std::string StoreAddress::Describe() const {
  if (kind == Kind::sqlite) return "sqlite:" + file.string();
  // A colon in the host can only mean IPv6; the brackets keep its colons apart from the one before
  // the port.
  const bool ipv6 = host.find(':') != std::string::npos;
  return "redis://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/" +
         std::to_string(database);
}

namespace {

std::optional<int> ParseSmallNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing `end` with the end of the text rejects trailing characters such as "12x"; overflow
  // arrives as an error code.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high)
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<StoreAddress> ParseStoreAddress(std::string_view text, std::string* problem) {
  // An address with an '@' may carry a password: it is not shown back, not even in part.
  const std::string shown =
      text.find('@') == std::string_view::npos ? std::string(text) : "(an address with '@')";
  // `problem` is written without a null check, so callers must pass a real string; on success it
  // stays untouched.
  auto fail = [&](std::string why) -> std::optional<StoreAddress> {
    *problem = "--store " + shown + ": " + std::move(why);
    return std::nullopt;
  };
  StoreAddress address;
  if (text.starts_with("sqlite:")) {
    text.remove_prefix(7);
    if (text.empty()) return fail("needs a file, as in sqlite:server.db");
    address.file = std::string(text);
    return address;
  }
  constexpr std::string_view kRedis = "redis://";
  if (!text.starts_with(kRedis)) return fail("must be sqlite:PATH or redis://HOST:PORT[/DB]");
  std::string_view rest = text.substr(kRedis.size());
  address.kind = StoreAddress::Kind::redis;
  const size_t slash = rest.find('/');
  // Without a slash the count is npos, which takes the whole rest, and the database stays 0. A
  // slash with nothing after it is refused.
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    const auto database = ParseSmallNumber(rest.substr(slash + 1), 0, 9999);
    if (!database) return fail("the database after '/' must be a number from 0");
    address.database = *database;
  }
  if (authority.find('@') != std::string_view::npos)
    return fail(
        "a user name or password never goes in the address (it is logged); set "
        "FULLPULL_REDIS_USER and FULLPULL_REDIS_PASSWORD instead");
  if (authority.starts_with('[')) {  // [::1]:6379
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("an IPv6 host needs its closing ']'");
    // For "[::1]:6379" `close` is 4, so the host is the 3 characters "::1" and ":6379" remains for
    // the port step.
    address.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty() && !authority.starts_with(':')) return fail("':' must follow ']'");
  } else {
    const size_t colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    // The colon is kept, so both branches leave either nothing or ":port" behind.
    authority.remove_prefix(colon == std::string_view::npos ? authority.size() : colon);
  }
  if (address.host.empty()) return fail("needs a host, as in redis://127.0.0.1:6379");
  for (char c : address.host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
          c == '_'))
      return fail("the host holds a character no host name has");
  if (authority.starts_with(':')) {
    const auto port = ParseSmallNumber(authority.substr(1), 1, 65535);
    if (!port) return fail("the port must be a number from 1 to 65535");
    // Reached only when a colon was given; otherwise the default 6379 stands.
    address.port = *port;
  }
  return address;
}

// --- made-up players ----------------------------------------------------------------------

void MadeUpPlayers(int64_t count, uint64_t seed,
                   const std::function<void(const PlayerSubmission&)>& player) {
  std::mt19937_64 random(seed);
  // Multiplying by an odd number is a bijection on 32-bit values, so ids of one call never
  // repeat as long as count stays below 2^32.
  const uint32_t offset = static_cast<uint32_t>(random());
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int64_t> average(0, 400);
  PlayerSubmission made_up{.device_type = "Google"};
  for (int64_t i = 0; i < count; ++i) {
    // Eight hex digits and the terminating zero.
    char device_id[9];
    std::snprintf(device_id, sizeof device_id, "%08x",
                  static_cast<uint32_t>(offset + static_cast<uint32_t>(i) * 0x9E3779B1u));
    // Most players have little; a few have a lot, and many share a value.
    const double u = unit(random);
    // Cubing pushes values towards zero: u = 0.5 gives 250 pulls, not 1000. With an average of 200
    // that player gets 83 games, 30000 s, 1250 points and 50000 ft.
    const int64_t pulls = static_cast<int64_t>(u * u * u * 2000);
    // A player without pulls draws no average, so adding, removing or reordering draws changes the
    // players that follow for the same seed.
    const int64_t avg = pulls > 0 ? average(random) : 0;
    made_up.device_id = device_id;
    made_up.total_games_opened = pulls / 3;
    made_up.total_sec_played = pulls * 120;
    made_up.total_points = pulls * 5;
    made_up.feet_pulled = pulls * avg;
    made_up.avg_pull = avg;
    // The same object is overwritten on the next round, so a callback that keeps a player must
    // copy it.
    player(made_up);
  }
}

// --- opening ------------------------------------------------------------------------------

std::unique_ptr<ServerStore> ServerStore::Open(const std::filesystem::path& file,
                                               StoreOptions options, std::string* error) {
  return SqliteStore::Open(file, options, error);
}

std::unique_ptr<ServerStore> ServerStore::Open(const StoreAddress& address, StoreOptions options,
                                               std::string* error) {
  if (address.kind == StoreAddress::Kind::sqlite)
    return SqliteStore::Open(address.file, options, error);
  return RedisStore::Open(address, options, error);
}

}  // namespace fp::server
