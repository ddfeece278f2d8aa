#pragma once

#include "server/game_server.h"
#include "server/server_store.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp::server {

// The pages a browser sees: the challenge pages the game opens and the public leaderboard.
// Every page is one HTML document in the game's look with its style inline, no scripts and
// nothing fetched from elsewhere (the transport sends kPageSecurityPolicy with them), laid out
// for a phone's width first. Every value from the store or the request is HTML-escaped.

std::string HtmlEscape(std::string_view text);

// A whole page: the title bar, then `content` (already HTML).
std::string Page(std::string_view title, std::string_view content);
Reply HtmlReply(int status, std::string_view title, std::string_view content);
// An error page with the reason as its message; logged with the action.
Reply HtmlError(int status, std::string_view action, std::string_view reason);

// A section of the challenge page: a heading, a line saying what the list is, and the list.
std::string ChallengeSection(std::string_view heading, std::string_view note,
                             const std::vector<Challenge>& challenges, std::string_view empty);

// The short label a player is shown by on public pages: never the whole device id.
std::string PlayerLabel(std::string_view device_id);

inline constexpr std::string_view kLeaderboardPath = "/leaderboard";
inline constexpr int kLeaderboardPageSize = 50;

// GET /leaderboard?by=total_points|feet_pulled|avg_pull&page=N. The same answers for a few
// seconds come from a cache, so a flood of page views costs the store one query per page and
// total every few seconds, and the game's own requests keep their speed. Thread-safe.
class LeaderboardPages {
 public:
  explicit LeaderboardPages(ServerStore& store,
                            std::chrono::milliseconds cache_time = std::chrono::seconds(5))
      : store_(store), cache_time_(cache_time) {}

  Reply Serve(std::string_view method, std::string_view query) const;

 private:
  Reply Build(RankedTotal total, int64_t page) const;

  struct Cached {
    std::chrono::steady_clock::time_point made;
    Reply reply;
  };
  ServerStore& store_;
  std::chrono::milliseconds cache_time_;
  mutable std::mutex mutex_;
  mutable std::map<std::pair<int, int64_t>, Cached> cache_;
};

}  // namespace fp::server
