#include "game/career/garage_controller.h"

#include "engine/audio/audio_source.h"
#include "engine/render/quality.h"
#include "game/common/classes.h"

#include <array>
#include <utility>

namespace fp {
namespace {

// The class counters in the order of kVehicleClasses, which is the save game's order.
constexpr std::array<int32_t GarageController::*, 12> kClassPointsFields = {
    &GarageController::work_stock_truck_points,
    &GarageController::super_stock_truck_points,
    &GarageController::twd_points,
    &GarageController::super_modified_fwd_truck_points,
    &GarageController::super_semi_points,
    &GarageController::super_farm_points,
    &GarageController::pro_stock_points,
    &GarageController::super_stock_points,
    &GarageController::limited_modified_points,
    &GarageController::mini_modified_points,
    &GarageController::unlimited_modified_points,
    &GarageController::garden_points,
};
static_assert(kClassPointsFields.size() == kVehicleClasses.size());

}  // namespace

int32_t VehicleStats::LevelSum() const {
  int32_t sum = 0;
  for (const UpgradeLevelField& field : kUpgradeLevelFields) sum += this->*field.level;
  return sum;
}

const int32_t* GarageController::ClassPoints(std::string_view class_name) const {
  const int index = ClassIndex(class_name);
  if (index < 0) return nullptr;
  return &(this->*kClassPointsFields[static_cast<size_t>(index)]);
}

int32_t* GarageController::ClassPoints(std::string_view class_name) {
  return const_cast<int32_t*>(std::as_const(*this).ClassPoints(class_name));
}

void GarageController::ShowMessage(std::string_view text, float seconds) {
  last_message = std::string(text);
  if (show_message) show_message(text, seconds);
}

void GarageController::UpdateRankTable() {
  if (update_rank_table) update_rank_table();
}

void GarageController::ApplyQualitySettings() {
  QualitySettings::SetQualityLevel(quality_level);
}

float GarageController::MusicVolume() const {
  if (const AudioSource* music = garage_music.get()) return music->volume;
  return music_volume_;
}

void GarageController::SetMusicVolume(float volume) {
  music_volume_ = volume;
  if (AudioSource* music = garage_music.get()) music->volume = volume;
}

}  // namespace fp
