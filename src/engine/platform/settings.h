#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fp {

enum class SettingKind { text, integer, real, boolean };

// One value a settings file must provide, and what makes it well formed.
struct SettingSpec {
  std::string key{};  // dotted for values inside tables: "links.publisher_page"
  SettingKind kind = SettingKind::text;
  int exact_length = -1;                      // text: required length in bytes, -1 for any
  std::string allowed_chars{};                // text: if not empty, every byte must be one of these
  std::vector<std::string> allowed_values{};  // text: if not empty, the value must be one of these
  bool secret = false;  // its value never appears in a problem text or a log line
  // Without it the game must not start: the career's tags and the server requests depend on it.
  bool required = false;
};

// A value as read; monostate marks a key that is present with a type no accessor reads
// (an array, a date, a table), so the check can say "must be text" rather than "is missing".
using SettingValue = std::variant<std::monostate, std::string, int64_t, double, bool>;

// Build settings: which store the build is for, the server address, the request cipher.
// Every value the schema names is checked when read, and each missing or malformed one
// becomes a line of problems() that names it; values the schema does not name are kept
// unchecked. Current() is the copy the app loaded from data/settings.toml at start.
class Settings {
 public:
  Settings() = default;

  static Settings Load(const std::filesystem::path& file, std::span<const SettingSpec> schema);
  // `source_name` starts every problem line, as the file name does for Load.
  static Settings FromString(std::string_view toml_text, std::span<const SettingSpec> schema,
                             std::string_view source_name = "settings.toml");

  // "settings.toml: 'tag_suffix' is missing", "settings.toml line 4: <what the parser saw>".
  const std::vector<std::string>& problems() const { return problems_; }
  bool ok() const { return problems_.empty(); }
  // The problems of values marked required, joined into one line; empty when there are none.
  std::string RequiredProblems() const;

  // A key that is absent, or holds another type, reads as "", 0, 0.0 or false.
  // An integer reads as a Float too; an integer outside int's range reads as 0 from Int.
  std::string Text(std::string_view key) const;
  int Int(std::string_view key) const;
  double Float(std::string_view key) const;
  bool Bool(std::string_view key) const;
  bool Has(std::string_view key) const;

  // Replaces a value from outside the file, such as an environment variable or a command-line
  // option named by `origin`. The text is checked like a file value of the schema's kind and
  // replaces whatever problems the key had; a malformed override is reported and not applied.
  void Override(std::string_view key, std::string value, std::string_view origin = "override");

  static const Settings& Current();
  static void SetCurrent(Settings settings);

 private:
  void Check(const SettingSpec& spec, std::string_view origin);
  void AddProblem(std::string_view key, std::string text);
  const SettingSpec* FindSpec(std::string_view key) const;

  std::vector<SettingSpec> schema_;
  std::map<std::string, SettingValue, std::less<>> values_;
  std::vector<std::string> problems_;
  std::vector<std::string> problem_keys_;  // beside problems_; empty for a whole-file problem
};

}  // namespace fp
