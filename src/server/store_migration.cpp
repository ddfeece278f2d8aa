/*
 * Copies the whole content of one store into another through the ServerStore interface, then
 * checks the copy by reading both back. MigrateStore counts both sides, refuses a target that
 * holds records, and moves challenges, players and completions in that order, handing each
 * exported batch straight to the import. While the players pass, a random sample of device ids is
 * kept; at the end the counts and the sampled records and ranks are compared. The first failure
 * ends the run, and nothing already written is taken back.
 */
#include "server/store_migration.h"

#include <random>
#include <vector>

namespace fp::server {

namespace {

std::string CountsText(const StoreCounts& counts) {
  return std::to_string(counts.players) + " players, " + std::to_string(counts.challenges) +
         " challenges, " + std::to_string(counts.completions) + " completions";
}

bool SameRecord(const PlayerRecord& a, const PlayerRecord& b) {
  return a.device_id == b.device_id && a.device_type == b.device_type &&
         a.total_games_opened == b.total_games_opened && a.total_sec_played == b.total_sec_played &&
         a.total_points == b.total_points && a.feet_pulled == b.feet_pulled &&
         a.avg_pull == b.avg_pull && a.submissions == b.submissions &&
         a.first_seen == b.first_seen && a.last_seen == b.last_seen;
}

// Ranks depend on the other players as well, so equality here tests more than the single record
// that SameRecord compares.
bool SameRanks(const PlayerRanks& a, const PlayerRanks& b) {
  return a.total_players == b.total_players && a.total_points_rank == b.total_points_rank &&
         a.feet_pulled_rank == b.feet_pulled_rank && a.avg_pull_rank == b.avg_pull_rank;
}

}  // namespace

std::optional<MigrationReport> MigrateStore(ServerStore& from, ServerStore& to, int64_t sample_size,
                                            const std::function<void(std::string_view)>& progress,
                                            std::string* error) {
  // Sets the reason and yields the empty result in one step; `error` is written without a test, so
  // the caller must pass a real string.
  auto fail = [&](std::string why) -> std::optional<MigrationReport> {
    *error = std::move(why);
    return std::nullopt;
  };
  const StoreResult<StoreCounts> source = from.Counts();
  const StoreResult<StoreCounts> target = to.Counts();
  if (!source) return fail("cannot count the records of the source");
  if (!target) return fail("cannot count the records of the target");
  // Records imported before a failure stay in the target, so a repeated run is refused here until
  // the target is emptied.
  if (target->players || target->challenges || target->completions)
    return fail("the target already holds " + CountsText(*target) +
                "; migrate copies into an empty store only");
  progress("copying " + CountsText(*source));

  // Challenges first, so every completion names a challenge that is there.
  const StoreResult<std::vector<Challenge>> challenges = from.ExportChallenges();
  if (!challenges) return fail("cannot read the challenges of the source");
  if (!to.ImportChallenges(*challenges)) return fail("cannot write challenges to the target");
  progress("challenges: " + std::to_string(challenges->size()) + " copied");

  // The sample is drawn while the players stream past (reservoir sampling, fixed seed).
  std::vector<std::string> sample;
  std::mt19937_64 random(20240611);
  int64_t seen = 0, next_report = 100000;
  // Cleared by the callbacks when an import fails. It is tested before the export's own status, so
  // a failed write is not reported as an unreadable source.
  bool written = true;
  const StoreStatus exported = from.ExportPlayers([&](const std::vector<PlayerRecord>& players) {
    if (!to.ImportPlayers(players)) {
      written = false;
      return false;
    }
    for (const PlayerRecord& player : players) {
      ++seen;
      if (static_cast<int64_t>(sample.size()) < sample_size) {
        sample.push_back(player.device_id);
      } else if (sample_size > 0) {
        // With a sample size of 2, the third player draws a slot from 0 to 2 and replaces an entry
        // on 0 or 1, which keeps the chance of being sampled equal for all players seen so far. A
        // size of zero or less leaves the sample empty.
        const auto slot = std::uniform_int_distribution<int64_t>(0, seen - 1)(random);
        if (slot < sample_size) sample[static_cast<size_t>(slot)] = player.device_id;
      }
    }
    // Tested once per batch, so the number shown can pass the round one: batches of 30,000 give
    // the first report at 120,000.
    if (seen >= next_report) {
      progress("players: " + std::to_string(seen) + " of " + std::to_string(source->players));
      next_report += 100000;
    }
    return true;
  });
  if (!written) return fail("cannot write players to the target");
  if (!exported) return fail("cannot read the players of the source");
  progress("players: " + std::to_string(seen) + " copied");

  int64_t completions = 0;
  const StoreStatus copied = from.ExportCompletions([&](const std::vector<Completion>& batch) {
    completions += static_cast<int64_t>(batch.size());
    if (!to.ImportCompletions(batch)) {
      written = false;
      return false;
    }
    return true;
  });
  if (!written) return fail("cannot write completions to the target");
  if (!copied) return fail("cannot read the completions of the source");
  progress("completions: " + std::to_string(completions) + " copied");

  const StoreResult<StoreCounts> after = to.Counts();
  if (!after) return fail("cannot count the records of the target");
  // The comparison uses the source count taken before copying, so a record added to the source
  // between that count and its export makes the numbers differ.
  if (after->players != source->players || after->challenges != source->challenges ||
      after->completions != source->completions)
    return fail("counts differ: the source holds " + CountsText(*source) + ", the target " +
                CountsText(*after));

  for (const std::string& device_id : sample) {
    const auto record_from = from.FindPlayer(device_id), record_to = to.FindPlayer(device_id);
    if (!record_from || !record_to || !SameRecord(*record_from, *record_to))
      return fail("player " + device_id + " differs between the stores");
    const auto ranks_from = from.Ranks(device_id), ranks_to = to.Ranks(device_id);
    if (!ranks_from || !ranks_to || !SameRanks(*ranks_from, *ranks_to))
      return fail("the places of player " + device_id + " differ between the stores");
  }
  progress("checked: counts equal, " + std::to_string(sample.size()) +
           " sampled players with the same record and places");
  return MigrationReport{.copied = *after, .sampled = static_cast<int64_t>(sample.size())};
}

}  // namespace fp::server
