/*
 * Looks up classes and levels by scanning their tables from the front, and converts between class
 * name and Pull_Classes by way of the row index ClassIndex finds.
 */
#include "game/common/classes.h"

namespace fp {

int ClassIndex(std::string_view class_name) {
  for (size_t i = 0; i < kVehicleClasses.size(); ++i) {
    if (kVehicleClasses[i].name == class_name) return static_cast<int>(i);
  }
  return -1;
}

int ClassIndex(Pull_Classes pull_class) {
  for (size_t i = 0; i < kVehicleClasses.size(); ++i) {
    if (kVehicleClasses[i].pull_class == pull_class) return static_cast<int>(i);
  }
  return -1;
}

std::optional<Pull_Classes> PullClassFromName(std::string_view class_name) {
  const int index = ClassIndex(class_name);
  // Must come before the cast, since -1 as size_t would index far past the table's end.
  if (index < 0) return std::nullopt;
  return kVehicleClasses[static_cast<size_t>(index)].pull_class;
}

std::string_view ClassName(Pull_Classes pull_class) {
  const int index = ClassIndex(pull_class);
  if (index < 0) return {};
  return kVehicleClasses[static_cast<size_t>(index)].name;
}

// The match is exact, so a level differing only in case or spacing gives -1.
int LevelIndex(std::string_view level) {
  for (size_t i = 0; i < kCompetitionLevels.size(); ++i) {
    if (kCompetitionLevels[i] == level) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace fp
