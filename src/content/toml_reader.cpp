/*
 * Turns the text of a TOML file into typed values and gathers a message for each value that does
 * not fit. ReadTextFile and ParseToml supply the table, a TomlReader is set on it, and Sub and
 * List hand out readers for nested tables. These readers append to one shared problems vector and
 * hold plain pointers into the parsed table, so both must outlive them. A bad value does not stop
 * the reading: a default comes back, so a caller learns of failure from the vector, not from the
 * result.
 */
#include "content/toml_reader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace fp {

std::string Describe(const toml::node& node) {
  std::ostringstream out;
  if (node.is_string())
    out << '"' << node.value_or(std::string_view{}) << '"';
  else if (node.is_table())
    out << "a table";
  else if (node.is_array())
    out << "an array";
  else if (node.is_boolean())
    out << (node.value_or(false) ? "true" : "false");
  else if (auto v = node.value<double>())
    out << *v;
  else
    out << "a value of another type";
  return out.str();
}

// Default stream formatting keeps six significant digits: 0.5 stays "0.5", while 1234567 becomes
// "1.23457e+06".
std::string Num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path,
                                        std::vector<std::string>& problems) {
  std::ifstream in(path);
  if (!in) {
    problems.push_back(path.string() + ": cannot be read");
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // An empty file gives an empty string, not nullopt; only a failed open counts as unreadable.
  return text.str();
}

std::optional<toml::table> ParseToml(std::string_view text, const std::string& file,
                                     std::vector<std::string>& problems) {
  try {
    // The parser throws at the first syntax error, hence at most one problem per text.
    return toml::parse(text, file);
  } catch (const toml::parse_error& error) {
    std::ostringstream line;
    line << file << ": line " << error.source().begin.line << ": expected valid TOML ("
         << error.description() << ")";
    problems.push_back(line.str());
    return std::nullopt;
  }
}

TomlReader TomlReader::Sub(std::string_view key, bool required) const {
  const toml::node* node = Node(key);
  const toml::table* sub = node ? node->as_table() : nullptr;
  // A value of the wrong type is reported even when the table is optional; `required` matters only
  // for a missing key.
  if (!sub && (node || required)) Problem(key, "a table", node);
  // A reader comes back even when `sub` is null. Has is then false for every key, and Number, Text
  // and the like give their defaults without a "missing" message.
  return TomlReader(sub, Key(key), file_, problems_);
}

std::vector<TomlReader> TomlReader::List(std::string_view key, bool required) const {
  const toml::node* node = Node(key);
  const toml::array* array = node ? node->as_array() : nullptr;
  std::vector<TomlReader> out;
  if (!array) {
    if (node || (required && table_)) Problem(key, "an array of tables", node);
    return out;
  }
  for (size_t i = 0; i < array->size(); ++i) {
    const std::string where = Key(key) + "[" + std::to_string(i) + "]";
    const toml::table* item = array->get(i)->as_table();
    if (!item) {
      // Pushed directly because `where` is already the full path; Problem would put the prefix in
      // front again.
      problems_.push_back(file_ + ": " + where + ": expected a table, found " +
                          Describe(*array->get(i)));
      // Skipped items make the result shorter than the array, but the index in each path still
      // counts from the file's array.
      continue;
    }
    out.emplace_back(item, where, file_, problems_);
  }
  return out;
}

float TomlReader::Number(std::string_view key, double lo, double hi, std::string_view what,
                         std::optional<float> fallback) const {
  const toml::node* node = Node(key);
  if (!node) {
    // The fallback serves a missing key only and is not checked against the range; a present but
    // bad value gets the default below.
    if (fallback) return *fallback;
    if (table_) Problem(key, Range(lo, hi, what), nullptr);
    // The default is 0, or `lo` if that is greater: `lo` 0.5 gives 0.5, `lo` -10 gives 0.
    return static_cast<float>(std::max(lo, 0.0));
  }
  const std::optional<double> v = node->value<double>();
  // TOML allows nan and inf. A nan would slip through both range comparisons, as each is false for
  // it, so the finite test is needed.
  if (!v || !std::isfinite(*v) || *v < lo || *v > hi) {
    Problem(key, Range(lo, hi, what), node);
    return static_cast<float>(std::max(lo, 0.0));
  }
  return static_cast<float>(*v);
}

int TomlReader::Integer(std::string_view key, int lo, int hi, std::string_view what,
                        std::optional<int> fallback) const {
  const toml::node* node = Node(key);
  // "a number from .." as "a whole number from ..".
  const std::string expected = "a whole" + Range(lo, hi, what).substr(1);
  if (!node) {
    if (fallback) return *fallback;
    if (table_) Problem(key, expected, nullptr);
    return std::max(lo, 0);
  }
  // The type test comes first so that 2.0 is refused, not converted to 2.
  const std::optional<int64_t> v = node->is_integer() ? node->value<int64_t>() : std::nullopt;
  // Compared as 64-bit, before the cast: 3000000000 is reported here and cannot wrap into an int.
  if (!v || *v < lo || *v > hi) {
    Problem(key, expected, node);
    return std::max(lo, 0);
  }
  return static_cast<int>(*v);
}

bool TomlReader::Bool(std::string_view key, std::optional<bool> fallback) const {
  const toml::node* node = Node(key);
  if (!node) {
    if (fallback) return *fallback;
    if (table_) Problem(key, "true or false", nullptr);
    return false;
  }
  if (!node->is_boolean()) {
    Problem(key, "true or false", node);
    return false;
  }
  return node->value_or(false);
}

std::string TomlReader::Text(std::string_view key, std::optional<std::string> fallback) const {
  const toml::node* node = Node(key);
  if (!node) {
    if (fallback) return *fallback;
    if (table_) Problem(key, "a text", nullptr);
    return {};
  }
  if (!node->is_string()) {
    Problem(key, "a text", node);
    // Looks the same as an empty text in the file; only the problem list tells them apart.
    return {};
  }
  return std::string(node->value_or(std::string_view{}));
}

std::string TomlReader::Choice(std::string_view key,
                               std::initializer_list<std::string_view> choices,
                               std::optional<std::string> fallback) const {
  const toml::node* node = Node(key);
  if (!node && fallback) return *fallback;
  std::string expected = "one of";
  for (std::string_view c : choices) expected += std::string(" \"") + std::string(c) + "\"";
  if (!node || !node->is_string()) {
    if (table_ || node) Problem(key, expected, node);
    return {};
  }
  std::string value(node->value_or(std::string_view{}));
  // The match is exact, including case. A fallback returned above never passes this test.
  if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
    Problem(key, expected, node);
    return {};
  }
  return value;
}

Vector3 TomlReader::Point(std::string_view key, std::optional<Vector3> fallback) const {
  const toml::node* node = Node(key);
  if (!node && fallback) return *fallback;
  std::vector<float> v = Floats(key, 3, 3, "3 numbers [x, y, z] in m");
  // Floats has already filed the problem. Unlike in Number, the fallback also replaces a bad value
  // here.
  if (v.size() != 3) return fallback.value_or(Vector3{0});
  return {v[0], v[1], v[2]};
}

Color TomlReader::Colour(std::string_view key, std::optional<Color> fallback) const {
  const toml::node* node = Node(key);
  if (!node && fallback) return *fallback;
  constexpr std::string_view kWhat = "3 or 4 numbers [r, g, b, a] from 0 to 1";
  std::vector<float> v = Floats(key, 3, 4, kWhat);
  if (v.empty()) return fallback.value_or(Color{0, 0, 0, 1});
  // Floats checks only the count and that the numbers are finite, so the 0 to 1 limit is enforced
  // here, with one message however many channels are off.
  for (float c : v)
    if (c < 0 || c > 1) {
      Problem(key, std::string(kWhat), node);
      return fallback.value_or(Color{0, 0, 0, 1});
    }
  return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

std::vector<float> TomlReader::Floats(std::string_view key, size_t min, size_t max,
                                      std::string_view what) const {
  const toml::node* node = Node(key);
  const toml::array* array = node ? node->as_array() : nullptr;
  std::vector<float> out;
  bool ok = array && array->size() >= min && array->size() <= max;
  if (ok)
    for (const toml::node& item : *array) {
      const std::optional<double> v = item.value<double>();
      if (!v || !std::isfinite(*v)) {
        ok = false;
        break;
      }
      out.push_back(static_cast<float>(*v));
    }
  if (!ok) {
    if (table_ || node) Problem(key, std::string(what), node);
    // Drops numbers read before the bad one, so callers get the full array or nothing. With a
    // `min` of 0, an empty result can also be a valid empty array.
    out.clear();
  }
  return out;
}

std::vector<std::vector<float>> TomlReader::Rows(std::string_view key, size_t width, size_t min,
                                                 std::string_view what) const {
  const toml::node* node = Node(key);
  const toml::array* array = node ? node->as_array() : nullptr;
  std::vector<std::vector<float>> out;
  bool ok = array && array->size() >= min;
  if (ok)
    for (const toml::node& item : *array) {
      const toml::array* row = item.as_array();
      ok = row && row->size() == width;
      if (!ok) break;
      std::vector<float> values;
      for (const toml::node& n : *row) {
        const std::optional<double> v = n.value<double>();
        if (!v || !std::isfinite(*v)) {
          ok = false;
          break;
        }
        values.push_back(static_cast<float>(*v));
      }
      // The break above leaves only the inner loop; this one stops the rows before an incomplete
      // one is stored.
      if (!ok) break;
      out.push_back(std::move(values));
    }
  if (!ok) {
    if (table_ || node) Problem(key, std::string(what), node);
    out.clear();
  }
  return out;
}

void TomlReader::Problem(std::string_view key, const std::string& expected,
                         const toml::node* found) const {
  std::string line = file_ + ": " + Key(key) + ": expected " + expected;
  // A null `found` means the key is absent. A line reads like: cars.toml: engine.max_power:
  // expected a number, found "six".
  line += found ? ", found " + Describe(*found) : ", missing";
  problems_.push_back(std::move(line));
}

std::string TomlReader::Range(double lo, double hi, std::string_view what) {
  std::string r = "a number";
  // Limits at or beyond 1e29 either way count as open and are left out of the text: 0 and 1e30
  // give "a number of at least 0". This affects the wording only; Number still compares with the
  // real limits.
  if (lo > -1e29 && hi < 1e29)
    r += " from " + Num(lo) + " to " + Num(hi);
  else if (lo > -1e29)
    r += " of at least " + Num(lo);
  else if (hi < 1e29)
    r += " of at most " + Num(hi);
  if (!what.empty()) r += " (" + std::string(what) + ")";
  return r;
}

}  // namespace fp
