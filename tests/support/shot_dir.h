#pragma once

// Where the staged-screen picture programs write: PULL_SCREENS_OUT, else pull_screens_out in
// the working folder; made if missing.
#include <cstdlib>
#include <filesystem>

namespace fp::test {

inline std::filesystem::path ShotDir() {
  const char* dir = std::getenv("PULL_SCREENS_OUT");
  std::filesystem::path out = dir && *dir ? dir : "pull_screens_out";
  std::filesystem::create_directories(out);
  return out;
}

}  // namespace fp::test
