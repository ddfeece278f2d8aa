/*
 * Runs the app headless on throwaway data folders and checks what a start, a short run and an exit
 * leave in the store and the log. Many tests put the app in an inner block, so that its destructor
 * has run before they read the files. The scene components publish what they saw through static
 * members, because the tests hold no pointer to them. Prefs, Log and SceneManager are used through
 * static calls and so outlive a single test, which is why scenes are reset and reopened stores
 * closed.
 */
#include "engine/platform/app.h"

#include "content/game_settings.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"

#include "support/test_app.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace fp {
namespace {

// Counts in a static member, because the scene builder creates the component and keeps no pointer
// to it. The count outlives the app, so a test sets it to 0 first.
struct FrameCounter : Component {
  static inline int updates = 0;
  void Update() override { ++updates; }
};

struct Driver : Component {
  static inline float throttle = 0;
  void Update() override { throttle = Input::GetAxisRaw("Throttle"); }
};

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, so a
// missing log shows up as a failed comparison.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AppStartup, CorruptPrefsFileIsKeptAsideAndTheGameStarts) {
  const auto dir = test::MakeTempDir("corrupt-prefs");
  const std::string garbage = "this is not a database, it is a grocery list\n";
  std::ofstream(dir / "prefs.db", std::ios::binary) << garbage;

  LogCapture log;
  FrameCounter::updates = 0;
  {
    test::HeadlessApp app(
        [](Scene& scene) { scene.CreateGameObject("C")->AddComponent<FrameCounter>(); }, 1, dir);
    app.RunFrames(5);
    EXPECT_EQ(FrameCounter::updates, 5);
    Prefs::SetInt("money", 5000);
    ASSERT_TRUE(Prefs::Save());
  }
  int kept_aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("prefs.db.corrupt-")) {
      ++kept_aside;
      EXPECT_EQ(ReadFile(entry.path()), garbage) << "the old file is kept as it was";
    }
  }
  EXPECT_EQ(kept_aside, 1);
  EXPECT_TRUE(log.Contains("prefs.db.corrupt-"));

  Prefs::Open(dir / "prefs.db");
  EXPECT_EQ(Prefs::GetInt("money"), 5000) << "the fresh store works and persists";
  Prefs::Close();
  std::filesystem::remove_all(dir);
}

// Nothing here calls Prefs::Save, so the 20 read back must have been written while the app ran its
// frame or shut down.
TEST(AppStartup, ValuesSetWithoutSaveReachStorageOnCleanExit) {
  const auto dir = test::MakeTempDir("exit-save");
  {
    test::HeadlessApp app([](Scene&) {}, 1, dir);
    Prefs::SetFloat("total_sec_played", 20);
    app.RunFrames(1);
  }
  Prefs::Open(dir / "prefs.db");
  EXPECT_FLOAT_EQ(Prefs::GetFloat("total_sec_played"), 20);
  Prefs::Close();
  std::filesystem::remove_all(dir);
}

TEST(AppStartup, LogGoesToTheDataFolder) {
  const auto dir = test::MakeTempDir("log");
  {
    test::HeadlessApp app([](Scene&) {}, 77, dir);
    Log::Info("Feet don't match!");
    app.RunFrames(1);
  }
  const std::string text = ReadFile(dir / "fullpull.log");
  EXPECT_NE(text.find("seed 77"), std::string::npos) << "the log names the seed for replays";
  EXPECT_NE(text.find("Feet don't match!"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// Text quoted from a file or a server reaches the log as one printable line.
TEST(AppStartup, LogLinesArePrintableAscii) {
  const auto dir = test::MakeTempDir("log-escape");
  {
    test::HeadlessApp app([](Scene&) {}, 1, dir);
    LogCapture log;
    // The length 24 is given because the text holds a zero byte, where a plain C string would end:
    // 19 bytes through 'end', the zero, then 4 for 'tail'.
    Log::Warning(std::string("name 'Bob\x01\n\xff\xc3\xa9' end\0tail", 24));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "warning: name 'Bob\\x01\\x0a\\xff\\xc3\\xa9' end\\x00tail");
    app.RunFrames(1);
  }
  const std::string text = ReadFile(dir / "fullpull.log");
  // Where char is signed, bytes from 0x80 up are negative and fail the first bound; where it is
  // unsigned they fail the second.
  for (char ch : text) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << static_cast<int>(ch);
  std::filesystem::remove_all(dir);
}

// A run with a data folder of its own backs up to that folder, never the player's real cloud.
TEST(AppStartup, TheCloudFolderFollowsTheDataFolder) {
  const auto dir = test::MakeTempDir("cloud-follows");
  {
    test::HeadlessApp app([](Scene&) {}, 1, dir);
    EXPECT_EQ(std::filesystem::path(Settings::Current().Text("cloud_folder")), dir / "cloud");
  }
  std::filesystem::remove_all(dir);
}

// Problems found before the app opens its log (vehicle descriptions read at registration)
// reach the log file too. A fresh process, so that no earlier test has opened a log.
TEST(AppStartup, LinesLoggedBeforeTheLogFileOpensAreWrittenToIt) {
  const auto dir = test::MakeTempDir("early-log");
  const pid_t pid = fork();
  if (pid == 0) {
    Log::SetEchoToStderr(false);
    Log::OpenFile(dir / "earlier.log");  // takes whatever earlier tests left held
    Log::CloseFile();
    Log::Error("vehicles: DodgeRam.toml: 'mass' must be a number");
    Log::OpenFile(dir / "fullpull.log");
    Log::Info("after");
    // Needed before _exit, which ends the child without flushing stream buffers. A plain exit
    // would also run the exit handlers copied from the test program.
    Log::CloseFile();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Comparing the whole file also proves the order, that the held line is written once, and that
  // nothing from earlier tests came along.
  EXPECT_EQ(ReadFile(dir / "fullpull.log"),
            "error: vehicles: DodgeRam.toml: 'mass' must be a number\nafter\n");
  std::filesystem::remove_all(dir);
}

// Without the tag suffix, cipher key or IV the career cannot be tagged nor the server asked;
// the game stops before it opens or writes anything, with one line naming what is wrong.
TEST(AppStartup, AMissingOrMalformedGuardSettingStopsTheStartBeforeAnythingIsSaved) {
  const struct {
    const char* name;
    const char* replace;  // a line of the good file
    const char* with;
    const char* named;
  } cases[] = {
      {"no tag suffix", "tag_suffix = \"brqzam\"", "", "'tag_suffix' is missing"},
      {"short tag suffix", "tag_suffix = \"brqzam\"", "tag_suffix = \"abc\"", "'tag_suffix'"},
      {"no key", "request_cipher_key = ", "other = ", "'request_cipher_key' is missing"},
      {"short IV", "request_cipher_iv = \"Rf5uYe1j\"", "request_cipher_iv = \"x\"",
       "'request_cipher_iv'"},
  };
  // Read before the loop points FULLPULL_CONTENT_DIR at a folder with an altered copy. The 'no
  // key' case renames the setting to 'other' and leaves its value standing, so the value need not
  // be repeated here.
  const std::string good = ReadFile(ContentDir() / "settings.toml");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = test::MakeTempDir("guard-content");
    const auto data = test::MakeTempDir("guard-data");
    std::string text = good;
    const size_t at = text.find(c.replace);
    // Stops the test if settings.toml no longer has the quoted text; replace would throw on npos.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string_view(c.replace).size(), c.with);
    std::ofstream(content / "settings.toml") << text;
    setenv("FULLPULL_CONTENT_DIR", content.c_str(), 1);
    LogCapture log;
    AppOptions options;
    options.headless = true;
    options.data_dir = data;
    options.log_to_stderr = false;
    options.settings_schema = kGameSettingsSchema;  // as the game's own start passes it
    bool started = true;
    {
      // The block ends the app before the checks, so prefs.db must be absent after the shutdown as
      // well as after the failed Init.
      App app(options);
      started = app.Init();
    }
    // The environment belongs to the whole process, so the variable is cleared before the checks
    // and before later tests look for content.
    unsetenv("FULLPULL_CONTENT_DIR");
    EXPECT_FALSE(started);
    int fatal_lines = 0;
    for (const std::string& line : log.lines())
      if (line.find("cannot start") != std::string::npos) {
        ++fatal_lines;
        EXPECT_NE(line.find(c.named), std::string::npos) << line;
      }
    EXPECT_EQ(fatal_lines, 1);
    EXPECT_FALSE(std::filesystem::exists(data / "prefs.db"));
    std::filesystem::remove_all(content);
    std::filesystem::remove_all(data);
  }
}

TEST(AppRun, ScriptedQuitEndsTheRunAndScriptedAxesReachGameCode) {
  const auto dir = test::MakeTempDir("script");
  const auto script = dir / "drive.txt";
  std::ofstream(script) << "# hold the throttle, then stop\n"
                           "0.0  axis Throttle 1.0\n"
                           "0.5  quit\n";
  SceneManager::Reset();
  SceneManager::Register("Drive",
                         [](Scene& scene) { scene.CreateGameObject("D")->AddComponent<Driver>(); });
  AppOptions options;
  options.headless = true;
  options.seed = 1;
  options.data_dir = dir / "data";
  options.script = script;
  options.first_scene = "Drive";
  // An upper bound in case the scripted quit is not obeyed; the run would then go far past the 17
  // frames allowed below. At 1/30 s a frame, 0.5 s is 15 frames, which leaves two to spare.
  options.frames = 1000;
  options.log_to_stderr = false;
  App app(options);
  ASSERT_TRUE(app.Init());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FLOAT_EQ(Driver::throttle, 1.0f);
  EXPECT_LE(Time::frameCount, 17) << "quit at 0.5 s of 1/30 s frames";
  std::filesystem::remove_all(dir);
}

TEST(AppRun, BrokenScriptStopsStartUpWithTheLine) {
  const auto dir = test::MakeTempDir("bad-script");
  // The second line has a word where the time belongs, so the reported line number must be 2.
  std::ofstream(dir / "bad.txt") << "0.0 axis Throttle 1\nsoon quit\n";
  SceneManager::Reset();
  SceneManager::Register("Empty", [](Scene&) {});
  AppOptions options;
  options.headless = true;
  options.data_dir = dir / "data";
  options.script = dir / "bad.txt";
  options.first_scene = "Empty";
  options.log_to_stderr = false;
  LogCapture log;
  App app(options);
  EXPECT_FALSE(app.Init());
  EXPECT_TRUE(log.Contains("line 2")) << (log.lines().empty() ? "" : log.lines().back());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fp
