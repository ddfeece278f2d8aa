#pragma once

#include "server/server_store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fp::server {

struct MigrationReport {
  StoreCounts copied{};  // what the source held and the target holds now
  int64_t sampled = 0;   // players whose record and places were compared in both stores
};

// Copies every player, challenge (with its id, which devices keep) and completion of `from`
// into `to`, which must be empty, then checks that both hold the same counts and that a
// sample of `sample_size` players has the same record and the same places in both. A line
// of progress goes to `progress` every 100,000 players and at each step. Empty with `error`
// set when a store fails, the target is not empty or a check finds a difference.
std::optional<MigrationReport> MigrateStore(ServerStore& from, ServerStore& to, int64_t sample_size,
                                            const std::function<void(std::string_view)>& progress,
                                            std::string* error);

}  // namespace fp::server
