/*
 * Checks how settings text is parsed, held against a schema and read back, and where the data
 * folder is looked for. Several tests take one good file, replace a single line, parse it with
 * Settings::FromString and compare the problem list word for word, so the wording and order of
 * messages are pinned here. Overrides go through the same schema afterwards and can add problems
 * or clear them. Tests that need the committed settings file reach it through ContentDir.
 */
#include "engine/platform/settings.h"

#include "content/game_settings.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

// Holds one entry for each sort of rule the tests break. Entries without a kind are checked as
// text, and a dotted key reaches into a table. The order matters, since
// EveryProblemIsReportedNotOnlyTheFirst expects its messages in this order.
const SettingSpec kSchema[] = {
    {.key = "store", .allowed_values = {"google", "amazon", "apple"}},
    {.key = "tag_suffix", .exact_length = 6, .allowed_chars = "abcdefghijklmnopqrstuvwxyz"},
    {.key = "fps", .kind = SettingKind::integer},
    {.key = "gravity", .kind = SettingKind::real},
    {.key = "vsync", .kind = SettingKind::boolean},
    {.key = "links.publisher_page"},
};

const char* const kGoodLines[] = {
    "store = \"amazon\"",
    "tag_suffix = \"qwerty\"",
    "fps = 30",
    "gravity = 9.81",
    "vsync = true",
    "extra = \"not in the schema\"",
    "[links]",
    "publisher_page = \"http://127.0.0.1:8765/publisher\"",
};

// The good file with the line that assigns `key` replaced; an empty `line` drops it.
std::string GoodFileWith(const std::string& key, const std::string& line) {
  std::string text;
  for (std::string_view good : kGoodLines) {
    // `key` is the bare name as written in the file, so the links entry is matched by
    // `publisher_page`, not its dotted name. A key that matches no line returns the good file
    // unchanged. A replacement goes in at the old position, which keeps line numbers steady.
    if (!key.empty() && good.starts_with(key + " =")) {
      if (!line.empty()) text += line + "\n";
    } else {
      text += std::string(good) + "\n";
    }
  }
  return text;
}

std::string CommittedSettingsText() {
  std::ifstream in(ContentDir() / "settings.toml");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every accessor's view of one key, to see whether anything changed.
std::string ReadAll(const Settings& settings, const std::string& key) {
  // Accessors of the wrong type return their empty value, so the joined string shows a change of
  // type as well as of value. For fps in the good file it is "|30|30.000000|0".
  return settings.Text(key) + "|" + std::to_string(settings.Int(key)) + "|" +
         std::to_string(settings.Float(key)) + "|" + std::to_string(settings.Bool(key));
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

TEST(SettingsTest, GoodFileHasNoProblemsAndReadsByType) {
  Settings settings = Settings::FromString(GoodFileWith("", ""), kSchema);
  EXPECT_TRUE(settings.ok()) << Lines(settings.problems());
  EXPECT_EQ(settings.Text("store"), "amazon");
  EXPECT_EQ(settings.Int("fps"), 30);
  EXPECT_DOUBLE_EQ(settings.Float("gravity"), 9.81);
  EXPECT_TRUE(settings.Bool("vsync"));
  EXPECT_EQ(settings.Text("links.publisher_page"), "http://127.0.0.1:8765/publisher");
  EXPECT_EQ(settings.Text("extra"), "not in the schema");
  // An integer widens when read as a real, but a real is not cut down to an integer:
  // Int("gravity") below is 0, not 9.
  EXPECT_DOUBLE_EQ(settings.Float("fps"), 30.0);

  // Absent keys, tables and reads of another type give the empty value.
  EXPECT_FALSE(settings.Has("missing"));
  EXPECT_EQ(settings.Text("missing"), "");
  EXPECT_EQ(settings.Int("missing"), 0);
  EXPECT_EQ(settings.Float("missing"), 0.0);
  EXPECT_FALSE(settings.Bool("missing"));
  EXPECT_FALSE(settings.Has("links"));
  EXPECT_EQ(settings.Text("links"), "");
  EXPECT_EQ(settings.Text("fps"), "");
  EXPECT_EQ(settings.Int("store"), 0);
  EXPECT_EQ(settings.Int("gravity"), 0);
  EXPECT_EQ(settings.Float("store"), 0.0);
  EXPECT_FALSE(settings.Bool("fps"));
}

TEST(SettingsTest, EachBrokenValueIsReportedByName) {
  struct Case {
    std::string key;
    std::string line;  // replaces the good line of `key`; empty removes it
    std::string problem;
  };
  // Each row breaks one rule and keeps the others, so exactly one message is due: "qwErty" still
  // has six characters, and `store = 3` must not also be held against the allowed values. 30.0 is
  // a real in TOML though it is whole, and 3000000000 is a valid TOML integer that does not fit in
  // 32 bits, hence the message with the range.
  const Case cases[] = {
      {"tag_suffix", "", "settings.toml: 'tag_suffix' is missing"},
      {"publisher_page", "", "settings.toml: 'links.publisher_page' is missing"},
      {"store", "store = 3", "settings.toml: 'store' must be text"},
      {"tag_suffix", "tag_suffix = [\"qwerty\"]", "settings.toml: 'tag_suffix' must be text"},
      {"fps", "fps = \"30\"", "settings.toml: 'fps' must be an integer"},
      {"fps", "fps = 30.0", "settings.toml: 'fps' must be an integer"},
      {"fps", "fps = 3000000000",
       "settings.toml: 'fps' must be an integer from -2147483648 to 2147483647"},
      {"gravity", "gravity = \"9.81\"", "settings.toml: 'gravity' must be a number"},
      {"vsync", "vsync = 1", "settings.toml: 'vsync' must be true or false"},
      {"tag_suffix", "tag_suffix = \"qwert\"",
       "settings.toml: 'tag_suffix' must be 6 characters long, not 5"},
      {"tag_suffix", "tag_suffix = \"qwErty\"",
       "settings.toml: 'tag_suffix' may contain only a-z, not 'E'"},
      {"store", "store = \"Google\"",
       "settings.toml: 'store' must be one of google, amazon, apple, not \"Google\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.empty() ? "without " + c.key : c.line);
    Settings settings = Settings::FromString(GoodFileWith(c.key, c.line), kSchema);
    EXPECT_FALSE(settings.ok());
    EXPECT_EQ(settings.problems(), std::vector<std::string>{c.problem});
  }
}

TEST(SettingsTest, SyntaxErrorNamesItsLine) {
  struct Case {
    std::string line;
    int line_number;
  };
  const Case cases[] = {
      {"fps = = 30", 3},
      {"tag_suffix = \"qwerty", 2},
      {"vsync = yes", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string key = c.line.substr(0, c.line.find(' '));
    Settings settings = Settings::FromString(GoodFileWith(key, c.line), kSchema);
    // A syntax error stands alone: the schema's keys are not reported missing on top of it. The
    // assertion also guards the index used below.
    ASSERT_EQ(settings.problems().size(), 1u) << Lines(settings.problems());
    EXPECT_TRUE(settings.problems()[0].starts_with("settings.toml line " +
                                                   std::to_string(c.line_number) + ": "))
        << settings.problems()[0];
  }
}

TEST(SettingsTest, EveryProblemIsReportedNotOnlyTheFirst) {
  const std::string text =
      "tag_suffix = \"AB\"\n"
      "fps = \"thirty\"\n"
      "gravity = 9.81\n"
      "vsync = \"on\"\n";
  Settings settings = Settings::FromString(text, kSchema);
  // Missing keys appear at their place in the schema, not grouped together. "AB" breaks two rules
  // and gets two messages, but the character rule names just the first offender, 'A', and says
  // nothing of 'B'.
  const std::vector<std::string> expected = {
      "settings.toml: 'store' is missing",
      "settings.toml: 'tag_suffix' must be 6 characters long, not 2",
      "settings.toml: 'tag_suffix' may contain only a-z, not 'A'",
      "settings.toml: 'fps' must be an integer",
      "settings.toml: 'vsync' must be true or false",
      "settings.toml: 'links.publisher_page' is missing",
  };
  EXPECT_EQ(settings.problems(), expected);
}

TEST(SettingsTest, OverridesAreCheckedLikeFileValues) {
  struct Case {
    std::string key;
    std::string value;
    std::vector<std::string> problems;
  };
  // Override values arrive as text and are converted to the schema's kind with nothing trimmed, so
  // "60 " is no integer. Messages begin with the source name passed to Override instead of
  // settings.toml. A key outside the schema, such as player_name, is accepted.
  const Case cases[] = {
      {"fps", "60", {}},
      {"fps", "sixty", {"FULLPULL_TEST: 'fps' must be an integer"}},
      {"fps", "60 ", {"FULLPULL_TEST: 'fps' must be an integer"}},
      {"gravity", "1.62", {}},
      {"vsync", "false", {}},
      {"vsync", "no", {"FULLPULL_TEST: 'vsync' must be true or false"}},
      {"tag_suffix", "abc", {"FULLPULL_TEST: 'tag_suffix' must be 6 characters long, not 3"}},
      {"store",
       "steam",
       {"FULLPULL_TEST: 'store' must be one of google, amazon, apple, not \"steam\""}},
      {"player_name", "anything at all", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.value);
    Settings settings = Settings::FromString(GoodFileWith("", ""), kSchema);
    const std::string before = ReadAll(settings, c.key);
    settings.Override(c.key, c.value, "FULLPULL_TEST");
    EXPECT_EQ(settings.problems(), c.problems);
    // A rejected override leaves the file's value in place.
    if (!c.problems.empty()) {
      EXPECT_EQ(ReadAll(settings, c.key), before);
    }
  }

  Settings settings = Settings::FromString(GoodFileWith("", ""), kSchema);
  settings.Override("fps", "60");
  settings.Override("gravity", "1.62");
  settings.Override("vsync", "false");
  settings.Override("player_name", "anything at all");
  EXPECT_EQ(settings.Int("fps"), 60);
  EXPECT_DOUBLE_EQ(settings.Float("gravity"), 1.62);
  EXPECT_FALSE(settings.Bool("vsync"));
  EXPECT_EQ(settings.Text("player_name"), "anything at all");
}

TEST(SettingsTest, OverrideSuppliesAValueMissingFromTheFile) {
  Settings settings = Settings::FromString(GoodFileWith("tag_suffix", ""), kSchema);
  // The missing key is the one problem before the override; supplying a good value must clear it.
  ASSERT_EQ(settings.problems().size(), 1u);
  settings.Override("tag_suffix", "zxcvbn");
  EXPECT_TRUE(settings.ok()) << Lines(settings.problems());
  EXPECT_EQ(settings.Text("tag_suffix"), "zxcvbn");
}

// Uses the game's own schema, so that dropping `secret` from it fails here.
TEST(SettingsTest, SecretValuesNeverAppearInProblemsOrTheLog) {
  struct Case {
    std::string line;
    std::string secret;
  };
  // Some rows are well-formed TOML that the schema has to reject, others are syntax errors such as
  // an unclosed quote. Both matter, since a parser's message may quote the input around the fault.
  const Case cases[] = {
      {"request_cipher_key = \"Q7xZ9wK2\"", "Q7xZ9wK2"},
      {"request_cipher_key = 73519264", "73519264"},
      {"request_cipher_key = Q7xZ9wK2mNpR4tVb8yHc3dLf", "Q7xZ9wK2mNpR4tVb8yHc3dLf"},
      {"request_cipher_key = \"Q7xZ9wK2mNpR4tVb8yHc3dLf", "Q7xZ9wK2mNpR4tVb8yHc3dLf"},
      {"request_cipher_key = 'Q7xZ9wK2mNpR4tVb8yHc3dLf' junk", "Q7xZ9wK2mNpR4tVb8yHc3dLf"},
      {"request_cipher_iv = \"Q7xZ9wK2m\"", "Q7xZ9wK2m"},
      {"request_cipher_iv = [\"Q7xZ9wK2\"]", "Q7xZ9wK2"},
  };
  const std::string committed = CommittedSettingsText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string key = c.line.substr(0, c.line.find(' '));
    std::string text;
    std::istringstream lines(committed);
    for (std::string line; std::getline(lines, line);)
      text += (line.starts_with(key + " =") ? c.line : line) + "\n";

    LogCapture log;
    Settings settings = Settings::FromString(text, kGameSettingsSchema);
    ASSERT_FALSE(settings.problems().empty());
    // Copied before the override, which can change the list, so that messages from both stages are
    // searched.
    std::vector<std::string> problems = settings.problems();
    settings.Override(key, c.secret + "x", "FULLPULL_SECRET");
    ASSERT_FALSE(settings.problems().empty());
    problems.insert(problems.end(), settings.problems().begin(), settings.problems().end());
    // Every message has to name this key in quotes, syntax errors included, so a problem with
    // another key fails the test too. The search slides one character at a time: an
    // eight-character value gives five pieces.
    for (const std::string& problem : problems) {
      EXPECT_NE(problem.find("'" + key + "'"), std::string::npos) << problem;
      // Not even a piece of it: a parser that quotes four characters has said too much.
      for (size_t i = 0; i + 4 <= c.secret.size(); ++i)
        EXPECT_EQ(problem.find(c.secret.substr(i, 4)), std::string::npos) << problem;
    }
    EXPECT_FALSE(log.Contains(c.secret));
  }
}

TEST(SettingsTest, CommittedSettingsFileMeetsTheGameSchema) {
  Settings settings = Settings::Load(ContentDir() / "settings.toml", kGameSettingsSchema);
  EXPECT_TRUE(settings.ok()) << Lines(settings.problems());
  EXPECT_EQ(settings.Text("game_server_base_address"), "http://127.0.0.1:8765/");
}

TEST(SettingsTest, UnreadableFileIsOneProblem) {
  Settings settings = Settings::Load("/nonexistent/fullpull/settings.toml", kGameSettingsSchema);
  // A file that cannot be read must not also report each schema key as missing.
  ASSERT_EQ(settings.problems().size(), 1u);
  EXPECT_TRUE(settings.problems()[0].starts_with("settings.toml: cannot read"));
}

// The data folder is found at run time: the environment first, then beside the executable
// (the build folder), then an installed share/fullpull beside bin/.
TEST(ContentDirTest, EnvironmentThenBesideTheExecutableThenTheInstalledShare) {
  // The candidates follow from the executable's path alone: its folder plus data, then
  // share/fullpull beside that folder.
  EXPECT_EQ(ContentDirCandidates("/opt/fp/bin/fullpull"),
            (std::vector<std::filesystem::path>{"/opt/fp/bin/data", "/opt/fp/share/fullpull"}));
  // This test program runs from the build folder, which links the source tree's data.
  EXPECT_TRUE(std::filesystem::is_regular_file(ContentDir() / "settings.toml")) << ContentDir();
  ::setenv("FULLPULL_CONTENT_DIR", "/somewhere/else", 1);
  EXPECT_EQ(ContentDir(), std::filesystem::path("/somewhere/else"));
  ::unsetenv("FULLPULL_CONTENT_DIR");
  // The environment is read again on each call, not remembered. Clearing the variable also matters
  // to other tests in this process that find the committed file through ContentDir.
  EXPECT_NE(ContentDir(), std::filesystem::path("/somewhere/else"));
}

}  // namespace
}  // namespace fp
