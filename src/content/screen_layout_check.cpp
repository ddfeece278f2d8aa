/*
 * Tries to load each layout file in turn and collects the errors, so one run reports every broken
 * file.
 */
#include "content/screen_layout_check.h"

#include "engine/platform/paths.h"
#include "engine/ui/screen_layout.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fp {

std::vector<std::string> ScreenLayoutProblems() {
  const std::filesystem::path dir = ContentDir() / "ui";
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // With an error code the iterator does not throw: a missing folder skips the loop and is
  // reported below.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".toml") files.push_back(entry.path());
  }
  if (error) return {dir.string() + ": cannot read the screen layouts: " + error.message()};
  // Directory order is unspecified; sorting keeps the report stable.
  std::sort(files.begin(), files.end());
  std::vector<std::string> problems;
  for (const std::filesystem::path& file : files) {
    try {
      LoadScreenLayout(file);
    } catch (const ScreenLayoutError& e) {
      problems.emplace_back(e.what());
    }
  }
  return problems;
}

}  // namespace fp
