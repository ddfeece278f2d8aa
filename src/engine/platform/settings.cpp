/*
 * Turns TOML text into a flat map of dotted keys, checks it against a list of specs and answers
 * typed lookups from that map. Load passes a file's text to FromString, which parses, flattens and
 * then checks spec by spec; Override runs later and puts its text through the same Flaws rules
 * before it touches the map. Complaints collect in two parallel vectors, the line and the key it
 * belongs to, so both must change together. Bad content doesn't stop a lookup: the accessors fall
 * back to an empty value, and callers learn what went wrong from the problem lines.
 */
#include "engine/platform/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

namespace fp {
namespace {

using ValueMap = std::map<std::string, SettingValue, std::less<>>;

// Tables are walked into dotted keys so that "links.publisher_page" reads like a top-level key.
void Flatten(const toml::table& table, const std::string& prefix, ValueMap* out) {
  for (auto&& [toml_key, node] : table) {
    std::string key =
        prefix.empty() ? std::string(toml_key.str()) : prefix + "." + std::string(toml_key.str());
    // The table's own key is stored as well as its children, so a spec that names a table gets
    // "must be text" and not "is missing". A quoted key with a dot in it can spell the same name
    // as a nested one; whichever the walk reaches later stays.
    if (const toml::table* inner = node.as_table()) {
      (*out)[key] = std::monostate{};
      Flatten(*inner, key, out);
    } else if (const auto* text = node.as_string()) {
      (*out)[key] = text->get();
    } else if (const auto* integer = node.as_integer()) {
      (*out)[key] = integer->get();
    } else if (const auto* real = node.as_floating_point()) {
      (*out)[key] = real->get();
    } else if (const auto* boolean = node.as_boolean()) {
      (*out)[key] = boolean->get();
    } else {
      (*out)[key] = std::monostate{};
    }
  }
}

std::string_view LineOf(std::string_view text, uint32_t line) {
  for (uint32_t n = 1; n < line; ++n) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  return text.substr(0, text.find('\n'));
}

// True for a line that assigns `key`, as in `  request_cipher_key = ...`.
bool Assigns(std::string_view line, std::string_view key) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  // TOML lets a key be bare or in either kind of quotes; '\0' stands for the bare form.
  for (char quote : {'\0', '"', '\''}) {
    std::string_view rest = line;
    if (quote != '\0') {
      if (rest.empty() || rest.front() != quote) continue;
      rest.remove_prefix(1);
    }
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    if (quote != '\0') {
      if (rest.empty() || rest.front() != quote) continue;
      rest.remove_prefix(1);
    }
    // The '=' has to follow the name directly or after blanks. A prefix match alone would take
    // `tag_suffix_old = 1` for an assignment of `tag_suffix`.
    size_t next = rest.find_first_not_of(" \t");
    if (next != std::string_view::npos && rest[next] == '=') return true;
  }
  return false;
}

// "abcdefghijklmnopqrstuvwxyz" reads as "a-z", "0123456789_" as "0-9 _".
std::string DescribeChars(std::string_view chars) {
  std::string sorted(chars);
  // Sorting puts duplicates side by side for unique() and neighbouring characters next to each
  // other for the run search below.
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::string out;
  for (size_t i = 0; i < sorted.size();) {
    size_t run = i;
    while (run + 1 < sorted.size() && sorted[run + 1] == sorted[run] + 1) ++run;
    if (!out.empty()) out += ' ';
    // A range needs at least three characters in a row: "abc" gives "a-c", while "ab" falls to the
    // branch below twice and gives "a b".
    if (run - i >= 2) {
      out += sorted[i];
      out += '-';
      out += sorted[run];
      i = run + 1;
    } else {
      out += sorted[i];
      ++i;
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

const char* KindRequirement(SettingKind kind) {
  switch (kind) {
    case SettingKind::text:
      return "must be text";
    case SettingKind::integer:
      return "must be an integer";
    case SettingKind::real:
      return "must be a number";
    case SettingKind::boolean:
      return "must be true or false";
  }
  return "";
}

// Problems of one present value, each without the "<origin>: 'key' " that starts the line.
std::vector<std::string> Flaws(const SettingSpec& spec, const SettingValue& value) {
  switch (spec.kind) {
    case SettingKind::integer: {
      const int64_t* number = std::get_if<int64_t>(&value);
      if (!number) return {KindRequirement(spec.kind)};
      // The map holds 64-bit integers but Int() returns an int. 3000000000 would read as 0 there,
      // so it is reported here.
      if (*number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return {"must be an integer from " + std::to_string(std::numeric_limits<int>::min()) +
                " to " + std::to_string(std::numeric_limits<int>::max())};
      return {};
    }
    case SettingKind::real:
      // `scale = 2` is an integer in TOML, yet a fair value for a real setting; Float() converts
      // it on reading.
      if (std::holds_alternative<double>(value) || std::holds_alternative<int64_t>(value))
        return {};
      return {KindRequirement(spec.kind)};
    case SettingKind::boolean:
      if (std::holds_alternative<bool>(value)) return {};
      return {KindRequirement(spec.kind)};
    case SettingKind::text:
      break;
  }
  const std::string* text = std::get_if<std::string>(&value);
  if (!text) return {KindRequirement(spec.kind)};
  // The text rules add up instead of stopping at the first. With exact_length 4 and only digits
  // allowed, "12a" yields two flaws.
  std::vector<std::string> flaws;
  // A negative length switches the rule off, and testing that first keeps -1 from being cast to a
  // huge size_t.
  if (spec.exact_length >= 0 && text->size() != static_cast<size_t>(spec.exact_length)) {
    std::string flaw = "must be " + std::to_string(spec.exact_length) + " characters long";
    // Even the actual length would tell something about a secret, so only the required one is
    // named.
    if (!spec.secret) flaw += ", not " + std::to_string(text->size());
    flaws.push_back(std::move(flaw));
  }
  if (!spec.allowed_chars.empty()) {
    size_t bad = text->find_first_not_of(spec.allowed_chars);
    if (bad != std::string::npos) {
      std::string flaw = "may contain only " + DescribeChars(spec.allowed_chars);
      if (!spec.secret) flaw += ", not '" + text->substr(bad, 1) + "'";
      flaws.push_back(std::move(flaw));
    }
  }
  if (!spec.allowed_values.empty() &&
      std::find(spec.allowed_values.begin(), spec.allowed_values.end(), *text) ==
          spec.allowed_values.end()) {
    std::string flaw = "must be one of " + Join(spec.allowed_values);
    if (!spec.secret) flaw += ", not \"" + *text + "\"";
    flaws.push_back(std::move(flaw));
  }
  return flaws;
}

// An override arrives as text; it is read the way the schema's kind would be in the file.
std::optional<SettingValue> ParseOverride(const SettingSpec* spec, const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // A key outside the schema is taken as text, which can't fail to parse. Override relies on this:
  // an empty result means there was a spec.
  switch (spec ? spec->kind : SettingKind::text) {
    case SettingKind::text:
      return SettingValue(text);
    case SettingKind::integer: {
      int64_t number = 0;
      auto [end, error] = std::from_chars(first, last, number);
      // from_chars stops at the first character it can't use, so `end != last` is what rejects
      // "12px". Empty text and numbers beyond 64 bits come back as an error.
      if (error != std::errc() || end != last) return std::nullopt;
      return SettingValue(number);
    }
    case SettingKind::real: {
      double number = 0;
      auto [end, error] = std::from_chars(first, last, number);
      if (error != std::errc() || end != last) return std::nullopt;
      return SettingValue(number);
    }
    case SettingKind::boolean:
      // Only TOML's own lowercase spellings count; "1" or "True" is refused.
      if (text == "true") return SettingValue(true);
      if (text == "false") return SettingValue(false);
      return std::nullopt;
  }
  return std::nullopt;
}

Settings& CurrentStorage() {
  // Built on first use, so Current() before any SetCurrent() gives settings with no values and no
  // schema.
  static Settings current;
  return current;
}

}  // namespace

Settings Settings::FromString(std::string_view toml_text, std::span<const SettingSpec> schema,
                              std::string_view source_name) {
  Settings settings;
  // Copied before parsing, so that even after a parse error RequiredProblems() and Override() can
  // look specs up, and the caller's span need not outlive this call.
  settings.schema_.assign(schema.begin(), schema.end());
  try {
    toml::table table = toml::parse(toml_text, source_name);
    Flatten(table, "", &settings.values_);
  } catch (const toml::parse_error& error) {
    // The parser may quote the text it choked on, which must not be a secret's value.
    uint32_t line = error.source().begin.line;
    std::string prefix = std::string(source_name) + " line " + std::to_string(line) + ": ";
    std::string_view line_text = LineOf(toml_text, line);
    // For a key without a dot, rfind gives npos and npos + 1 wraps to 0, which makes last_part the
    // whole key.
    for (const SettingSpec& spec : schema) {
      // Inside a [table] the line names only the last part of a dotted key.
      std::string_view last_part = std::string_view(spec.key).substr(spec.key.rfind('.') + 1);
      if (spec.secret && (Assigns(line_text, spec.key) || Assigns(line_text, last_part))) {
        settings.AddProblem("", prefix + "'" + spec.key +
                                    "' is not valid TOML (details withheld: the value is secret)");
        // Returning before the checks leaves one problem for the whole text instead of an "is
        // missing" line for each spec.
        return settings;
      }
    }
    settings.AddProblem("", prefix + std::string(error.description()));
    return settings;
  }
  for (const SettingSpec& spec : schema) settings.Check(spec, source_name);
  return settings;
}

Settings Settings::Load(const std::filesystem::path& file, std::span<const SettingSpec> schema) {
  std::string name = file.filename().string();
  std::error_code ec;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // Some systems let a directory be opened as a stream, hence the second test; `ec` keeps it from
  // throwing. An empty regular file passes, and its specs are then reported as missing.
  if (!in || !std::filesystem::is_regular_file(file, ec)) {
    Settings settings;
    settings.schema_.assign(schema.begin(), schema.end());
    settings.AddProblem("", name + ": cannot read " + file.string());
    return settings;
  }
  return FromString(text.str(), schema, name);
}

void Settings::Check(const SettingSpec& spec, std::string_view origin) {
  std::string prefix = std::string(origin) + ": '" + spec.key + "' ";
  auto it = values_.find(spec.key);
  if (it == values_.end()) {
    // Optional specs are reported too; `required` matters only in RequiredProblems().
    AddProblem(spec.key, prefix + "is missing");
    return;
  }
  for (std::string& flaw : Flaws(spec, it->second)) AddProblem(spec.key, prefix + flaw);
}

void Settings::AddProblem(std::string_view key, std::string text) {
  problem_keys_.emplace_back(key);
  problems_.push_back(std::move(text));
}

// A file that cannot be read or parsed holds no values at all, so its own problem is what
// keeps a required value away.
std::string Settings::RequiredProblems() const {
  bool required_absent = false;
  // Has() also sees values set by Override(), so a required value supplied that way no longer
  // counts as absent.
  for (const SettingSpec& spec : schema_) required_absent |= spec.required && !Has(spec.key);
  std::string joined;
  for (size_t i = 0; i < problems_.size(); ++i) {
    const SettingSpec* spec = FindSpec(problem_keys_[i]);
    const bool whole_file = problem_keys_[i].empty();
    // A whole-file problem counts only while some required value is absent: if overrides supply
    // them all, an unreadable file is left out of the result. A problem with a key counts only if
    // its spec is required.
    if (whole_file ? !required_absent : !spec || !spec->required) continue;
    if (!joined.empty()) joined += "; ";
    joined += problems_[i];
  }
  return joined;
}

const SettingSpec* Settings::FindSpec(std::string_view key) const {
  for (const SettingSpec& spec : schema_)
    if (spec.key == key) return &spec;
  return nullptr;
}

void Settings::Override(std::string_view key, std::string value, std::string_view origin) {
  // Runs backwards so that an erase shifts only entries already visited. The old problems go
  // before the new text is judged, so a malformed override leaves its own lines in their place
  // while the earlier value stays in the map.
  for (size_t i = problems_.size(); i-- > 0;) {
    if (problem_keys_[i] != key) continue;
    problems_.erase(problems_.begin() + static_cast<std::ptrdiff_t>(i));
    problem_keys_.erase(problem_keys_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const SettingSpec* spec = FindSpec(key);
  std::string prefix = std::string(origin) + ": '" + std::string(key) + "' ";
  std::optional<SettingValue> parsed = ParseOverride(spec, value);
  if (!parsed) {
    AddProblem(key, prefix + KindRequirement(spec->kind));
    return;
  }
  if (spec) {
    std::vector<std::string> flaws = Flaws(*spec, *parsed);
    if (!flaws.empty()) {
      // One override can break several text rules, and each gets its own line under the override's
      // origin.
      for (std::string& flaw : flaws) AddProblem(key, prefix + flaw);
      return;
    }
  }
  values_.insert_or_assign(std::string(key), std::move(*parsed));
}

std::string Settings::Text(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const std::string* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

int Settings::Int(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  // A real is not rounded: 2.0 in the file reads as 0 here.
  const int64_t* number = std::get_if<int64_t>(&it->second);
  if (!number || *number < std::numeric_limits<int>::min() ||
      *number > std::numeric_limits<int>::max())
    return 0;
  return static_cast<int>(*number);
}

double Settings::Float(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  if (const double* real = std::get_if<double>(&it->second)) return *real;
  if (const int64_t* number = std::get_if<int64_t>(&it->second))
    return static_cast<double>(*number);
  return 0;
}

bool Settings::Bool(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  const bool* flag = std::get_if<bool>(&it->second);
  return flag && *flag;
}

bool Settings::Has(std::string_view key) const {
  // A key that holds a table, array or date is in the map but counts as not there, since no
  // accessor could return it.
  auto it = values_.find(key);
  return it != values_.end() && !std::holds_alternative<std::monostate>(it->second);
}

const Settings& Settings::Current() {
  return CurrentStorage();
}

void Settings::SetCurrent(Settings settings) {
  // Assigns into the same object, so references obtained from Current() stay valid and show the
  // new values.
  CurrentStorage() = std::move(settings);
}

}  // namespace fp
