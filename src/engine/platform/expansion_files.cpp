/*
 * Chooses the expansion-file downloader in use and implements the desktop one, which only searches
 * a local folder. Current falls back to a built-in desktop object whenever nothing is installed.
 * The search lists the folder, lets the name parser decide which files count, and keeps the best
 * match.
 */
#include "engine/platform/expansion_files.h"

#include "engine/core/log.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace fp {
namespace {

std::unique_ptr<ExpansionFiles>& Installed() {
  static std::unique_ptr<ExpansionFiles> installed;
  return installed;
}

}  // namespace

ExpansionFiles& ExpansionFiles::Current() {
  static DesktopExpansionFiles desktop;
  return Installed() ? *Installed() : desktop;
}

// Destroys the downloader installed before, so a reference obtained earlier from Current must not
// be kept across this call.
void ExpansionFiles::SetCurrent(std::unique_ptr<ExpansionFiles> downloader) {
  Installed() = std::move(downloader);
}

void DesktopExpansionFiles::RequestDownload(std::string_view storage_path) {
  Log::Info(
      "expansion files: nothing to download on desktop; the content pack is looked for in \"" +
      std::string(storage_path) + "\"");
}

std::optional<long long> DesktopExpansionFiles::MainFileVersion(std::string_view file_name) {
  constexpr std::string_view kPrefix = "main.";
  constexpr std::string_view kSuffix = ".obb";
  if (!file_name.starts_with(kPrefix) || !file_name.ends_with(kSuffix)) return std::nullopt;
  std::string_view rest = file_name.substr(kPrefix.size());
  long long version = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), version);
  // from_chars accepts a minus sign and reports overflow as an error; both are refused, as is a
  // name without digits here.
  if (error != std::errc() || end == rest.data() || version < 0) return std::nullopt;
  // "main.12.a.obb" leaves ".a.obb" (6 characters, accepted); "main.12.obb" leaves ".obb" and is
  // refused.
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  // ".<package>.obb": a package name of at least one character.
  if (!rest.starts_with('.') || rest.size() <= 1 + kSuffix.size()) return std::nullopt;
  return version;
}

std::optional<std::string> DesktopExpansionFiles::MainExpansionFile(
    std::string_view storage_path) const {
  if (storage_path.empty()) return std::nullopt;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder(storage_path);
  if (!fs::is_directory(folder, error)) return std::nullopt;
  std::optional<std::string> best;
  // Below every accepted version, so even version 0 replaces it.
  long long best_version = -1;
  std::string best_name;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Kept apart from the loop's error, so one entry that cannot be examined is skipped without
    // ending the scan.
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const std::string name = it->path().filename().string();
    const std::optional<long long> version = MainFileVersion(name);
    if (!version) continue;
    // Directory order is unspecified; comparing names on a tie makes the choice repeatable.
    if (*version > best_version || (*version == best_version && name > best_name)) {
      best_version = *version;
      best_name = name;
      best = it->path().string();
    }
  }
  // A match found before the listing failed is still returned.
  if (error)
    Log::Warning("expansion files: cannot read \"" + folder.string() + "\": " + error.message());
  return best;
}

}  // namespace fp
