#pragma once

// A data file (TOML) read into plain values, for files whose shape the caller checks itself:
// the reader only parses, and every question about a value is answered without exceptions.
// The file's text stays behind this layer, so the game reads its data without the parser's
// headers.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fp {

class DataValue {
 public:
  enum class Kind { none, text, boolean, number, array, table, other };

  Kind kind() const { return kind_; }
  // False for a value that is absent (a key not in its table, an index past the end).
  explicit operator bool() const { return kind_ != Kind::none; }
  bool IsText() const { return kind_ == Kind::text; }
  bool IsBool() const { return kind_ == Kind::boolean; }
  bool IsArray() const { return kind_ == Kind::array; }
  bool IsTable() const { return kind_ == Kind::table; }

  // The value, when it is of that kind.
  std::optional<std::string> Text() const;
  std::optional<bool> Bool() const;
  std::optional<double> Number() const;

  // A table's value by key, or by a dotted path of keys ("boost.has_turbo"); absent when
  // there is none or this is not a table.
  const DataValue& Get(std::string_view path) const;
  // An array's items, in order; empty for anything else.
  const std::vector<DataValue>& Items() const { return items_; }
  // A table's keys and values, sorted by key; empty for anything else.
  const std::vector<std::pair<std::string, DataValue>>& Fields() const { return fields_; }

 private:
  friend struct DataFileBuilder;
  Kind kind_ = Kind::none;
  std::string text_;
  bool boolean_ = false;
  double number_ = 0;
  std::vector<DataValue> items_;
  std::vector<std::pair<std::string, DataValue>> fields_;
};

// The whole file as a table, or nothing with `error` set to one line naming the file and,
// for a syntax fault, its line: "<file>: line 4: expected valid TOML (<what the parser saw>)",
// "<file>: expected a readable file".
std::optional<DataValue> ReadDataFile(const std::filesystem::path& file, std::string& error);

}  // namespace fp
