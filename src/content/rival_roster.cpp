/*
 * Turns the text of rivals.toml into lists of drivers by vehicle class. GameRivalRoster reads the
 * file on its first call, passes the text to ParseRivalRoster, logs the problems collected there
 * and shares one read-only roster with every caller.
 */
#include "content/rival_roster.h"

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "game/common/classes.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>

namespace fp {

std::optional<RivalRoster> ParseRivalRoster(std::string_view text,
                                            std::vector<std::string>& problems, int min_per_class) {
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    problems.push_back("not readable as TOML: " + std::string(error.description()) + " (line " +
                       std::to_string(error.source().begin.line) + ")");
    return std::nullopt;
  }
  RivalRoster roster;
  // Null both when the key is missing and when it is not an array. The caller then gets an empty
  // roster, not nullopt, which is kept for text that cannot be parsed.
  const toml::array* rivals = table["rival"].as_array();
  if (!rivals) {
    problems.push_back("no [[rival]] entries");
    return roster;
  }
  int index = 0;
  for (const toml::node& node : *rivals) {
    // Counts from 1 and includes rejected entries, so the number in a message is the entry's place
    // in the file.
    ++index;
    const toml::table* entry = node.as_table();
    // A missing value and one that is not text both come back empty, so class = 5 is reported like
    // an absent class.
    const auto field = [entry](const char* key) -> std::string {
      const auto* value = entry ? entry->get_as<std::string>(key) : nullptr;
      return value ? value->get() : std::string();
    };
    const std::string vehicle_class = field("class"), name = field("name");
    if (vehicle_class.empty() || name.empty()) {
      problems.push_back("rival " + std::to_string(index) + " has no class or no name");
      continue;
    }
    roster.by_class[vehicle_class].push_back({name, field("hometown"), field("vehicle")});
  }
  // Only known classes are checked: an entry with an unknown class is kept without a message. Too
  // few rivals is only reported, and those present stay in the roster.
  for (const VehicleClass& c : kVehicleClasses) {
    const auto count = static_cast<int>(roster.Of(c.name).size());
    if (count < min_per_class)
      problems.push_back(std::string(c.name) + " has " + std::to_string(count) + " rivals, " +
                         std::to_string(min_per_class) + " are needed");
  }
  return roster;
}

std::shared_ptr<const RivalRoster> GameRivalRoster() {
  static const std::shared_ptr<const RivalRoster> roster = [] {
    const std::filesystem::path path = ContentDir() / "rivals.toml";
    std::ifstream in(path);
    std::vector<std::string> problems;
    std::optional<RivalRoster> parsed;
    if (!in) {
      problems.push_back("cannot be read");
    } else {
      std::stringstream text;
      text << in.rdbuf();
      parsed = ParseRivalRoster(text.str(), problems);
    }
    for (const std::string& problem : problems) Log::Warning(path.string() + ": " + problem);
    // The pointer is never null; after a failure it holds an empty roster.
    return std::make_shared<const RivalRoster>(parsed ? std::move(*parsed) : RivalRoster{});
  }();
  return roster;
}

}  // namespace fp
