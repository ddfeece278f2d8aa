#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fp {

// The store's expansion-file downloader: a content pack kept apart from the app, fetched by the
// store and found again under a storage folder. The game asks for a fetch and for the path of
// the pack's main file.
class ExpansionFiles {
 public:
  virtual ~ExpansionFiles() = default;

  // Asks for the expansion file under `storage_path` to be fetched. Returns at once.
  virtual void RequestDownload(std::string_view storage_path) = 0;
  // The main expansion file under `storage_path`, or none when there is none yet.
  virtual std::optional<std::string> MainExpansionFile(std::string_view storage_path) const = 0;

  // The downloader the game uses: the desktop one until the app sets another. nullptr goes
  // back to the desktop one.
  static ExpansionFiles& Current();
  static void SetCurrent(std::unique_ptr<ExpansionFiles> downloader);
};

// On desktop the content pack is a folder that comes with the game (or that the player copies
// in); nothing is downloaded. Its main file is named "main.<version>.<package>.obb"; when the
// folder holds several, the highest version wins (then the last name in order).
class DesktopExpansionFiles final : public ExpansionFiles {
 public:
  void RequestDownload(std::string_view storage_path) override;
  std::optional<std::string> MainExpansionFile(std::string_view storage_path) const override;

  // The version of a main expansion file's name, or none for any other name.
  static std::optional<long long> MainFileVersion(std::string_view file_name);
};

}  // namespace fp
