// The garage's save game: a flat set of typed preference keys that every installation of the
// game reads and writes the same way. LoadGame reads it into the garage; SaveGame writes all of
// it back and saves the store.

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "game/career/class_points.h"
#include "game/career/garage_controller.h"
#include "game/common/classes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fp {
namespace {

// A key that exists but holds another type reads as each default it is given, so two reads
// with different defaults tell it from a stored value.
bool HoldsInt(std::string_view key) {
  return Prefs::GetInt(key, 0) == Prefs::GetInt(key, 1);
}
bool HoldsFloat(std::string_view key) {
  return Prefs::GetFloat(key, 0) == Prefs::GetFloat(key, 1);  // false for NaN too
}

bool StoredButUnreadable(std::string_view key) {
  const std::vector<std::string>& keys = Prefs::UnreadableKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The integer under `key`: 0 when the key is missing, `kept` (logged) when it holds no integer
// or its row could not be read at all.
int32_t ReadInt(std::string_view key, int32_t kept) {
  if (!Prefs::HasKey(key)) return StoredButUnreadable(key) ? kept : 0;
  if (HoldsInt(key)) return Prefs::GetInt(key);
  Log::Warning("save game: \"" + std::string(key) + "\" holds no integer; kept " +
               std::to_string(kept));
  return kept;
}

// A volume from 0 to 1: 0 when missing, `kept` when unreadable, clamped when out of range.
float ReadVolume(std::string_view key, float kept) {
  if (!Prefs::HasKey(key)) return 0;
  if (!HoldsFloat(key)) {
    Log::Warning("save game: \"" + std::string(key) + "\" holds no usable float; kept " +
                 std::to_string(kept));
    return kept;
  }
  const float stored = Prefs::GetFloat(key);
  const float volume = std::clamp(stored, 0.0f, 1.0f);
  if (volume != stored)
    Log::Warning("save game: \"" + std::string(key) + "\" is " + std::to_string(stored) +
                 ", outside 0 to 1; using " + std::to_string(volume));
  return volume;
}

// Stored levels and qualities outside their range would price an upgrade at nothing or below
// nothing, or name a quality that does not exist; they are clamped into range.
int32_t ReadInRange(std::string_view key, int32_t kept, int32_t lowest, int32_t highest) {
  const int32_t stored = ReadInt(key, kept);
  const int32_t value = std::clamp(stored, lowest, highest);
  if (value != stored)
    Log::Warning("save game: \"" + std::string(key) + "\" is " + std::to_string(stored) +
                 ", outside " + std::to_string(lowest) + " to " + std::to_string(highest) +
                 "; using " + std::to_string(value));
  return value;
}

// Money and points cannot fall below 0 in play, but a negative value harms nothing and may be
// all that is left of the player's data, so it is kept as it is.
int32_t ReadCount(std::string_view key, int32_t kept) {
  const int32_t value = ReadInt(key, kept);
  if (value < 0)
    Log::Warning("save game: \"" + std::string(key) + "\" is negative (" + std::to_string(value) +
                 "); kept as it is");
  return value;
}

void ReadVehicle(VehicleStats& vs) {
  const std::string owned_key = vs.name + ":is_owned";
  if (!Prefs::HasKey(owned_key)) return;
  if (!HoldsInt(owned_key)) {
    Log::Warning("save game: \"" + owned_key + "\" holds no integer; " + vs.name +
                 " left as it was");
    return;
  }
  vs.is_owned = Prefs::GetInt(owned_key) != 0;
  for (const UpgradeLevelField& field : kUpgradeLevelFields)
    vs.*field.level =
        ReadInRange(vs.name + std::string(field.key_suffix), vs.*field.level, 0, kMaxUpgradeLevel);
}

// The keys whose absence makes a new player: money, class points and ownership.
bool DecidesTheCareer(std::string_view key) {
  if (key == "player_money" || key.ends_with(":is_owned")) return true;
  return std::find(kClassPointsKeys.begin(), kClassPointsKeys.end(), key) != kClassPointsKeys.end();
}

constexpr std::string_view kUnreadableMessage =
    "Part of the save could not be read; a copy was kept";
constexpr float kUnreadableMessageSeconds = 6;

}  // namespace

// A row the store could not read at all is not a missing key: a career whose money row is
// unreadable is still that career, and its points and vehicles load as usual. The file as it
// was is copied aside first, so whatever the next save writes over that row is not all there
// is, and the player is told.
bool GarageController::KeepUnreadableCareerAside() {
  std::vector<std::string> keys;
  for (const std::string& key : Prefs::UnreadableKeys())
    if (DecidesTheCareer(key)) keys.push_back(key);
  if (keys.empty()) return false;
  const std::filesystem::path copy = Prefs::KeepCopyAside();
  for (const std::string& key : keys)
    Log::Error("save game: \"" + key + "\" cannot be read; the career is kept" +
               (copy.empty() ? std::string() : ", the file as it was is kept as " + copy.string()));
  ShowMessage(kUnreadableMessage, kUnreadableMessageSeconds);
  return true;
}

// A missing key reads as its default; an unreadable one leaves the garage's value. Nothing is
// written here, so a corrupt store stays as it was until the next SaveGame.
void GarageController::LoadGame() {
  const bool unreadable_career = KeepUnreadableCareerAside();
  if (!Prefs::HasKey("player_money") && !unreadable_career) {
    ApplyQualitySettings();
    return;
  }
  player_money = ReadCount("player_money", player_money);
  SetMusicVolume(ReadVolume("music_volume", MusicVolume()));
  AudioDevice& audio = AudioDevice::Current();
  audio.SetMasterVolume(ReadVolume("volume", audio.masterVolume()));
  quality_level = ReadInRange("quality_level", quality_level, 0, 2);
  for (size_t i = 0; i < kClassPointsKeys.size(); ++i) {
    int32_t& points = *ClassPoints(kVehicleClasses[i].name);
    points = ReadCount(kClassPointsKeys[i], points);
  }
  for (VehicleStats& vs : vehicle_stats) ReadVehicle(vs);
  ApplyQualitySettings();
}

std::vector<GarageController::SaveEntry> GarageController::SaveGameEntries() const {
  std::vector<SaveEntry> entries;
  entries.reserve(4 + kClassPointsKeys.size() + vehicle_stats.size() * 13);
  auto add_int = [&entries](std::string key, int32_t value) {
    entries.push_back({std::move(key), false, value, 0});
  };
  auto add_float = [&entries](std::string key, float value) {
    entries.push_back({std::move(key), true, 0, value});
  };
  add_int("player_money", player_money);
  add_float("music_volume", MusicVolume());
  add_float("volume", AudioDevice::Current().masterVolume());
  add_int("quality_level", quality_level);
  for (size_t i = 0; i < kClassPointsKeys.size(); ++i)
    add_int(std::string(kClassPointsKeys[i]), *ClassPoints(kVehicleClasses[i].name));
  // Every record, owned or not, so a reader never meets a half-described vehicle.
  for (const VehicleStats& vs : vehicle_stats) {
    add_int(vs.name + ":is_owned", vs.is_owned ? 1 : 0);
    for (const UpgradeLevelField& field : kUpgradeLevelFields)
      add_int(vs.name + std::string(field.key_suffix), vs.*field.level);
  }
  return entries;
}

// The store commits the whole set in one transaction, so a crash keeps either the old save game
// or the new one. A failed save is logged by the store and stays pending for the next.
void GarageController::SaveGame() {
  for (const SaveEntry& entry : SaveGameEntries()) {
    if (entry.is_float)
      Prefs::SetFloat(entry.key, entry.float_value);
    else
      Prefs::SetInt(entry.key, entry.int_value);
  }
  Prefs::Save();
}

}  // namespace fp
