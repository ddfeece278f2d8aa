#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/platform/cloud_save.h"
#include "game/common/vehicle_catalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp {

class GarageController;

// A text-keyed map that enumerates in insertion order. The save-game records and the pit
// vehicles walk the catalogue in its table order, which a hash or tree map would lose.
template <typename V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

  // A new key goes to the end; a key already present keeps its place and takes the value.
  V& Set(std::string_view key, V value) {
    if (V* existing = Find(key)) return *existing = std::move(value);
    return entries_.emplace_back(std::string(key), std::move(value)).second;
  }
  V* Find(std::string_view key) {
    for (Entry& entry : entries_)
      if (entry.first == key) return &entry.second;
    return nullptr;
  }
  const V* Find(std::string_view key) const {
    for (const Entry& entry : entries_)
      if (entry.first == key) return &entry.second;
    return nullptr;
  }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  bool Erase(std::string_view key) {
    return std::erase_if(entries_, [key](const Entry& entry) { return entry.first == key; }) > 0;
  }
  void Clear() { entries_.clear(); }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }

 private:
  std::vector<Entry> entries_;
};

// One open challenge: reach feet_pulled in this class at this level.
struct ChallengeData {
  std::string vehicle_class;  // class name with spaces, as the pull names it
  std::string comp_level;
  int32_t feet_pulled = 0;  // ft
};

// The one app-wide object: created by the first garage start of the run, kept across every
// scene load, and the only place values pass between the garage and the track scene.
class SceneController : public Component {
 public:
  // Empty while the track scene is loaded: the garage it named is gone.
  Ref<GarageController> gc;
  OrderedMap<std::string> vehicle_resources;  // vehicle id -> model folder; not those on show only
  OrderedMap<std::string> vehicle_classes;    // vehicle id -> class name; every vehicle
  std::string vehicle_to_pull;
  std::string competition_class;
  std::string competition_level;
  bool pulloff_round = false;
  std::vector<float> place_results;
  // The rivals (roster entries of the class) of a pull-off: those of place_results, in its
  // order, and those who pull again.
  std::vector<int> place_rivals, pulloff_rivals;
  int32_t upgrade_count = 0;
  bool no_fi = false;
  bool day_lm = false;
  bool track_is_wet = false;
  int32_t skybox_num = 0;
  bool is_indoor_arena = false;
  float sec_played_timer = 0;            // s of play not yet added to "total_sec_played"
  OrderedMap<ChallengeData> Challenges;  // by challenge id, in the stored id order
  bool cloud_loaded = false;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Waits a frame so the loading screen gets drawn, then loads the track scene. The caller
  // runs it on the garage object; the load destroys that object only after the routine ends.
  Routine SwitchScenePull();

  // Integrity tags of the career totals (career_stats.cpp). Sum gives the tag of `input`;
  // `encode` false leaves the suffix out, which no tag in the store uses.
  std::string Sum(std::string_view input, bool encode) const;
  bool TPMatch();
  void UpdateTP(int32_t amount);
  bool FPMatch();
  void UpdateFP(int32_t amount);
  bool APMatch();
  void UpdateAP(int32_t amount);

  // Open challenges (challenges.cpp). RebuildChallenges reads "challenge_ids" and each
  // "challenge_<id>" record into Challenges, in list order. CheckChallenge beats the first open
  // challenge of this class and level whose distance `feet_pulled` reaches: its id moves to
  // "challenge_completed_ids" and its record is deleted. The store is not saved here.
  void RebuildChallenges();
  bool CheckChallenge(std::string_view vehicle_class, std::string_view comp_level,
                      int32_t feet_pulled);

  // Ranking service (ranking_client.cpp). SubmitRanking posts the career totals and usage
  // counters; when the server answers "OK" it starts GetRanking on this component, which
  // stores the device's places, saves the store and refreshes the garage's rank table.
  Routine SubmitRanking();
  Routine GetRanking();
  // The last ranking request got no answer at all (no connection, a time-out); an answer of
  // any kind clears it.
  bool ranking_server_unreachable = false;
  // The request cipher: Triple DES (CBC) of the UTF-8 bytes under the settings' key and IV,
  // zero padded, as lower-case hex; "" gives "". Also enciphers the device id of the
  // challenge links.
  std::string EC(std::string_view value) const;

  // Cloud backup (cloud_backup.cpp). CloudSave writes the career's cloud values and asks for an
  // upload; CloudRestore reads them back into the garage and saves. Both raise what the cloud
  // service raises (CloudSaveError), for the cloud panel to report, and need gc.
  void CloudSave();
  void CloudRestore();
  void CloudLoadDone(const std::vector<std::string>& changed_keys);
  void CloudSignedIn(bool b);

 private:
  // The check shared by the three totals. `total` ("feet_pulled") gives the tag's key and the
  // mark's ("feet_pulled_valid"); `value` is what the stored tag should be the tag of.
  bool TotalMatches(std::string_view total, int32_t value);
  // Sum of the twelve class-points keys, "Pro Stock_points" included.
  int32_t StoredPointsTotal() const;

  CloudSubscription cloud_values_subscription_;
  CloudSubscription cloud_sign_in_subscription_;
};

// The cloud keys of vehicle ownership, in the order a restore applies them: the id of every
// vehicle with a save-game record whose class's points the cloud keeps (so not "Limited
// Modified"'s).
std::vector<std::string> CloudBackupVehicleKeys();

// Registers the resource "SceneController": an object of that name and tag carrying a
// SceneController. The garage instantiates it when its lookup by tag finds nothing.
void RegisterSceneControllerTemplate();

// The component of the object tagged "SceneController", or nullptr. A scene without one logs
// the fact once per load, however often it asks.
SceneController* FindSceneController();

}  // namespace fp
