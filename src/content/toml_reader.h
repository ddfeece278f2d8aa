#pragma once

#include "engine/core/math.h"

#include <toml++/toml.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// How a value found in a data file reads in a message: "\"six\"", "an array", "12".
std::string Describe(const toml::node& node);
// A number as a message shows it: 12, 0.5, 1e+30.
std::string Num(double v);

// The whole text of the file at `path`, or nothing with the problem "<path>: cannot be read".
std::optional<std::string> ReadTextFile(const std::filesystem::path& path,
                                        std::vector<std::string>& problems);

// `text` parsed as TOML, or nothing with one problem that names the file and the line.
std::optional<toml::table> ParseToml(std::string_view text, const std::string& file,
                                     std::vector<std::string>& problems);

// Reads values out of one table of a data file and files each problem under the file and the
// key's full path ("engine.max_power", "stands[2].rows"), so one pass reports every fault.
// A missing value of an absent table is no problem of its own: the table's absence is.
class TomlReader {
 public:
  TomlReader(const toml::table* table, std::string prefix, const std::string& file,
             std::vector<std::string>& problems)
      : table_(table), prefix_(std::move(prefix)), file_(file), problems_(problems) {}

  TomlReader Sub(std::string_view key, bool required = true) const;
  // A reader of another table filed under `prefix`.
  TomlReader At(const toml::table* table, std::string prefix) const {
    return TomlReader(table, std::move(prefix), file_, problems_);
  }
  // The tables of the array `key` ("stands[0]" ...); none when it is missing and not required.
  std::vector<TomlReader> List(std::string_view key, bool required = false) const;
  bool Has(std::string_view key) const { return Node(key) != nullptr; }
  const toml::table* table() const { return table_; }
  std::string Key(std::string_view key) const {
    return prefix_.empty() ? std::string(key) : prefix_ + "." + std::string(key);
  }

  // A number in [lo, hi]; `what` tells the unit or the meaning for the message.
  float Number(std::string_view key, double lo, double hi, std::string_view what,
               std::optional<float> fallback = std::nullopt) const;
  // A whole number in [lo, hi].
  int Integer(std::string_view key, int lo, int hi, std::string_view what,
              std::optional<int> fallback = std::nullopt) const;
  bool Bool(std::string_view key, std::optional<bool> fallback = std::nullopt) const;
  std::string Text(std::string_view key, std::optional<std::string> fallback = std::nullopt) const;
  // One of `choices`.
  std::string Choice(std::string_view key, std::initializer_list<std::string_view> choices,
                     std::optional<std::string> fallback = std::nullopt) const;
  Vector3 Point(std::string_view key, std::optional<Vector3> fallback = std::nullopt) const;
  // An sRGB colour of 3 or 4 numbers from 0 to 1 (alpha 1 when left out).
  Color Colour(std::string_view key, std::optional<Color> fallback = std::nullopt) const;
  // An array of `min`..`max` finite numbers.
  std::vector<float> Floats(std::string_view key, size_t min, size_t max,
                            std::string_view what) const;
  // An array of `min` or more rows of exactly `width` finite numbers each.
  std::vector<std::vector<float>> Rows(std::string_view key, size_t width, size_t min,
                                       std::string_view what) const;

  void Problem(std::string_view key, const std::string& expected, const toml::node* found) const;
  void Fail(std::string_view key, const std::string& expected) const {
    problems_.push_back(file_ + ": " + Key(key) + ": expected " + expected);
  }

 private:
  const toml::node* Node(std::string_view key) const { return table_ ? table_->get(key) : nullptr; }
  static std::string Range(double lo, double hi, std::string_view what);

  const toml::table* table_;
  std::string prefix_;
  std::string file_;
  std::vector<std::string>& problems_;
};

}  // namespace fp
