/*
 * Parses a TOML file and copies the parser's tree, node by node, into DataValue objects that own
 * their contents. All parsing happens in ReadDataFile; later lookups only walk the copy, and a
 * missing key or a wrong kind yields an absent value or nullopt.
 */
#include "engine/platform/data_file.h"

#include <toml++/toml.h>

#include <sstream>

namespace fp {

// A friend of DataValue, so it can fill the private fields without the header naming a parser
// type. Tables and arrays recurse; a node of no handled kind, such as a date, becomes Kind::other,
// which still counts as present.
struct DataFileBuilder {
  static DataValue From(const toml::node& node) {
    DataValue value;
    if (const toml::table* table = node.as_table()) {
      value.kind_ = DataValue::Kind::table;
      for (const auto& [key, item] : *table) value.fields_.emplace_back(key.str(), From(item));
    } else if (const toml::array* array = node.as_array()) {
      value.kind_ = DataValue::Kind::array;
      for (const toml::node& item : *array) value.items_.push_back(From(item));
    } else if (node.is_string()) {
      value.kind_ = DataValue::Kind::text;
      value.text_ = node.value_or(std::string_view{});
    } else if (node.is_boolean()) {
      value.kind_ = DataValue::Kind::boolean;
      value.boolean_ = node.value_or(false);
    } else if (node.is_number()) {
      value.kind_ = DataValue::Kind::number;
      value.number_ = node.value_or(0.0);
    } else {
      value.kind_ = DataValue::Kind::other;
    }
    return value;
  }
};

std::optional<std::string> DataValue::Text() const {
  if (kind_ != Kind::text) return std::nullopt;
  return text_;
}

std::optional<bool> DataValue::Bool() const {
  if (kind_ != Kind::boolean) return std::nullopt;
  return boolean_;
}

std::optional<double> DataValue::Number() const {
  if (kind_ != Kind::number) return std::nullopt;
  return number_;
}

const DataValue& DataValue::Get(std::string_view path) const {
  // Static because the result is a reference that must outlive the call.
  static const DataValue kAbsent;
  const size_t dot = path.find('.');
  // Without a dot this is the whole path. "boost.has_turbo" looks up "boost" here and asks the
  // value found for "has_turbo". A value that is no table has no fields, so the loop ends at the
  // absent value.
  const std::string_view key = path.substr(0, dot);
  for (const auto& [name, value] : fields_) {
    if (name != key) continue;
    return dot == std::string_view::npos ? value : value.Get(path.substr(dot + 1));
  }
  return kAbsent;
}

std::optional<DataValue> ReadDataFile(const std::filesystem::path& file, std::string& error) {
  std::error_code exists_error;
  // The error_code overload reports a file system failure as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, exists_error)) {
    error = file.string() + ": expected a readable file";
    return std::nullopt;
  }
  try {
    const toml::table table = toml::parse_file(file.string());
    return DataFileBuilder::From(table);
  } catch (const toml::parse_error& parse_error) {
    std::ostringstream line;
    line << file.string() << ": line " << parse_error.source().begin.line
         << ": expected valid TOML (" << parse_error.description() << ")";
    error = line.str();
  }
  return std::nullopt;
}

}  // namespace fp
