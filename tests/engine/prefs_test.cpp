/*
 * Exercises a process-wide key-value store kept in an SQLite file: typed reads, deletes, saving,
 * recovery from unusable files and saves cut short by a kill. The fixture gives each test a fresh
 * directory and closes the store before and after, since the store is static state. Changes show
 * in reads at once but reach the file only through Save, so tests close and reopen the store to
 * tell the two apart. The kill test forks children that save in a loop of trials, while the parent
 * checks the file after each one.
 */
#include "engine/platform/prefs.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fp {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads to the end in binary mode, so the comparison with a file kept aside is byte for byte.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete when the caller opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on a file behind the store's back, as another program would.
void ExecSql(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  // A fatal check in a helper leaves only the helper; the calling test carries on with the failure
  // recorded.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs::Close();
    std::string pattern = (std::filesystem::temp_directory_path() / "fullpull_prefs_XXXXXX");
    // mkdtemp replaces the X characters in place, so the pattern holds the real directory name
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "prefs.db";
  }

  void TearDown() override {
    // Closes the database before its file is deleted underneath it.
    Prefs::Close();
    std::filesystem::remove_all(dir_);
  }

  void Reopen() {
    // Closing without a save drops pending changes, so whatever is read afterwards came from the
    // file.
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(file_));
  }

  std::vector<std::filesystem::path> AsideFiles() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().filename().string().starts_with("prefs.db.corrupt-"))
        found.push_back(entry.path());
    return found;
  }

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

TEST_F(PrefsTest, ReadsGiveTheStoredValueOfTheRightTypeAndTheDefaultOtherwise) {
  ASSERT_TRUE(Prefs::Open(file_));
  Prefs::SetInt("lives", 3);
  Prefs::SetInt("lowest", std::numeric_limits<int>::min());
  Prefs::SetInt("highest", std::numeric_limits<int>::max());
  Prefs::SetFloat("volume", 0.75f);
  Prefs::SetString("driver", "Zoë Ångström");
  Prefs::SetString("blank", "");
  // The explicit length keeps the byte after the NUL; a plain C string would end at "a".
  Prefs::SetString("with_nul", std::string_view("a\0b", 3));
  Prefs::SetInt("retyped", 5);
  // The later set replaces both value and type, so reading this key as an int must give the
  // default again.
  Prefs::SetString("retyped", "five");

  // An empty optional means the read must fall back to the default.
  struct Case {
    const char* key;
    bool present;
    std::optional<int> as_int;
    std::optional<float> as_float;
    std::optional<std::string> as_string;
  };
  // Reads never convert: "lives" gives 3 as an int but the default as a float or string. "Lives"
  // must be absent because keys are case-sensitive.
  const Case cases[] = {
      {"lives", true, 3, {}, {}},
      {"lowest", true, std::numeric_limits<int>::min(), {}, {}},
      {"highest", true, std::numeric_limits<int>::max(), {}, {}},
      {"volume", true, {}, 0.75f, {}},
      {"driver", true, {}, {}, "Zoë Ångström"},
      {"blank", true, {}, {}, ""},
      {"with_nul", true, {}, {}, std::string("a\0b", 3)},
      {"retyped", true, {}, {}, "five"},
      {"Lives", false, {}, {}, {}},
      {"missing", false, {}, {}, {}},
  };
  // The first pass reads values not yet saved, the second the same values loaded from the file.
  for (bool reopened : {false, true}) {
    if (reopened) {
      ASSERT_TRUE(Prefs::Save());
      Reopen();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (reopened ? " after reopening" : " before saving"));
      EXPECT_EQ(Prefs::HasKey(c.key), c.present);
      EXPECT_EQ(Prefs::GetInt(c.key), c.as_int.value_or(0));
      // Repeated with a default no key holds, so a fallback cannot be mistaken for a stored zero.
      EXPECT_EQ(Prefs::GetInt(c.key, -7), c.as_int.value_or(-7));
      EXPECT_EQ(Prefs::GetFloat(c.key), c.as_float.value_or(0.0f));
      EXPECT_EQ(Prefs::GetFloat(c.key, -7.5f), c.as_float.value_or(-7.5f));
      EXPECT_EQ(Prefs::GetString(c.key), c.as_string.value_or(""));
      EXPECT_EQ(Prefs::GetString(c.key, "none"), c.as_string.value_or("none"));
    }
  }
}

TEST_F(PrefsTest, DeletesTakeEffectAtOnceAndPersistOnSave) {
  ASSERT_TRUE(Prefs::Open(file_));
  Prefs::SetInt("a", 1);
  Prefs::SetInt("b", 2);
  Prefs::SetInt("c", 3);
  ASSERT_TRUE(Prefs::Save());

  Prefs::DeleteKey("a");
  // Deleting an unknown key must do nothing, and must not make the following save fail.
  Prefs::DeleteKey("never_there");
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("a", -1), -1);
  ASSERT_TRUE(Prefs::Save());
  Reopen();
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("b"), 2);

  // Keys set after DeleteAll in the same save survive it.
  Prefs::DeleteAll();
  EXPECT_FALSE(Prefs::HasKey("b"));
  Prefs::SetInt("d", 4);
  ASSERT_TRUE(Prefs::Save());
  Reopen();
  EXPECT_FALSE(Prefs::HasKey("b"));
  // This key was never deleted by name, so its absence shows that DeleteAll reached the file.
  EXPECT_FALSE(Prefs::HasKey("c"));
  EXPECT_EQ(Prefs::GetInt("d"), 4);
}

TEST_F(PrefsTest, OnlySavedChangesSurviveClose) {
  ASSERT_TRUE(Prefs::Open(file_));
  Prefs::SetInt("money", 100);
  Reopen();
  EXPECT_FALSE(Prefs::HasKey("money"));

  Prefs::SetInt("money", 100);
  Prefs::SetInt("trophies", 2);
  ASSERT_TRUE(Prefs::Save());
  // An overwrite, a single delete and a full delete are all left unsaved; none of them may touch
  // the 100 and 2 already in the file.
  Prefs::SetInt("money", 250);
  Prefs::DeleteKey("trophies");
  Prefs::DeleteAll();
  Reopen();
  EXPECT_EQ(Prefs::GetInt("money"), 100);
  EXPECT_EQ(Prefs::GetInt("trophies"), 2);
}

// A tool's scratch store skips the disk syncs, not the transactions: what was saved reads
// back, what was not is gone, and a durable open of the same file afterwards sees it all.
TEST_F(PrefsTest, AThrowawayStoreSavesLikeADurableOne) {
  // The second argument turns off durability; the reopening further down leaves it out and gets
  // the durable default.
  ASSERT_TRUE(Prefs::Open(file_, false));
  Prefs::SetInt("money", 100);
  Prefs::SetString("vehicle", "IH1066");
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetInt("money", 250);
  Prefs::Close();
  ASSERT_TRUE(Prefs::Open(file_, false));
  EXPECT_EQ(Prefs::GetInt("money"), 100);
  Prefs::SetFloat("total_sec_played", 10);
  ASSERT_TRUE(Prefs::Save());
  Prefs::Close();
  EXPECT_FALSE(std::filesystem::exists(file_.string() + "-journal")) << "journal kept in memory";
  ASSERT_TRUE(Prefs::Open(file_));
  EXPECT_EQ(Prefs::GetInt("money"), 100);
  EXPECT_EQ(Prefs::GetString("vehicle"), "IH1066");
  EXPECT_EQ(Prefs::GetFloat("total_sec_played"), 10);
}

TEST_F(PrefsTest, FloatsComeBackBitForBit) {
  const float values[] = {0.1f,
                          1.0f / 3.0f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::bit_cast<float>(uint32_t{0x7fc01234}),
                          std::bit_cast<float>(uint32_t{0xffa00001})};
  ASSERT_TRUE(Prefs::Open(file_));
  for (size_t i = 0; i < std::size(values); ++i)
    Prefs::SetFloat("f" + std::to_string(i), values[i]);
  ASSERT_TRUE(Prefs::Save());
  Reopen();
  // Compared as bits, because NaN is unequal to itself and -0.0 equals 0.0. An ordinary comparison
  // would fail on the former and miss a lost sign on the latter.
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(Prefs::GetFloat("f" + std::to_string(i))),
              std::bit_cast<uint32_t>(values[i]))
        << "value " << i;
}

TEST_F(PrefsTest, FailedSaveKeepsTheChangesForTheNextSave) {
  ASSERT_TRUE(Prefs::Open(file_));
  Prefs::SetInt("a", 1);
  Prefs::SetInt("b", 1);
  ASSERT_TRUE(Prefs::Save());
  // One change and one delete are pending, so the failed save has to keep both kinds.
  Prefs::SetInt("a", 2);
  Prefs::DeleteKey("b");

  // Another connection holding the write lock makes the save fail the way a full disk would.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    // The capture lasts only for the failing save, so the message must come from that call.
    LogCapture log;
    EXPECT_FALSE(Prefs::Save());
    EXPECT_TRUE(log.Contains("prefs: saving"));
  }
  // Reads keep showing the pending state, not what the file still holds.
  EXPECT_EQ(Prefs::GetInt("a"), 2);
  EXPECT_FALSE(Prefs::HasKey("b"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Nothing was set again after the lock was released, so success here must write the changes kept
  // from the failed attempt.
  EXPECT_TRUE(Prefs::Save());
  Reopen();
  EXPECT_EQ(Prefs::GetInt("a"), 2);
  EXPECT_FALSE(Prefs::HasKey("b"));
}

TEST_F(PrefsTest, PathThatCannotHoldAStoreWorksInMemoryOnly) {
  std::filesystem::create_directories(file_);  // a folder where the file should be
  LogCapture log;
  EXPECT_FALSE(Prefs::Open(file_));
  EXPECT_TRUE(log.Contains("memory only"));
  EXPECT_FALSE(Prefs::IsOpen());
  // A folder is not a damaged store, so it must stay where it is instead of being renamed.
  EXPECT_TRUE(AsideFiles().empty());
  Prefs::SetInt("lives", 3);
  EXPECT_EQ(Prefs::GetInt("lives"), 3);
  // Reads and writes work in memory, but a save has to report that nothing was stored.
  EXPECT_FALSE(Prefs::Save());
}

TEST_F(PrefsTest, UnusableFileIsKeptAsideAndAFreshStoreOpens) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
  };
  const Case cases[] = {
      {"random bytes",
       [](const std::filesystem::path& path) {
         // A constant seed gives the same bytes on every run.
         std::mt19937 random(7);
         std::string bytes(8192, '\0');
         for (char& b : bytes) b = static_cast<char>(random());
         WriteBytes(path, bytes);
       }},
      {"text file", [](const std::filesystem::path& path) { WriteBytes(path, "lives = 3\n"); }},
      {"database of another program",
       [](const std::filesystem::path& path) {
         ExecSql(path,
                 "CREATE TABLE scores(name TEXT, points INTEGER);"
                 "INSERT INTO scores VALUES('x', 1);");
       }},
      {"prefs table of another layout",
       [](const std::filesystem::path& path) {
         // The table has the expected name but other columns, so checking the name alone would not
         // be enough to reject it.
         ExecSql(path,
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
                 "INSERT INTO prefs VALUES('lives', '3');");
       }},
      {"store of a later format",
       [](const std::filesystem::path& path) {
         ExecSql(path,
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                 "value NOT NULL); INSERT INTO prefs VALUES('lives', 1, 3);"
                 "PRAGMA user_version = 2;");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::Close();
    // Empties the directory, so the single file kept aside below belongs to this case.
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove(entry.path());
    c.write(file_);
    const std::string original = ReadBytes(file_);

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(file_));
    std::vector<std::filesystem::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), original);
    EXPECT_TRUE(log.Contains(aside[0].string()));
    // Some of these files do hold a "lives" entry; the fresh store must not take it over.
    EXPECT_FALSE(Prefs::HasKey("lives"));

    Prefs::SetInt("lives", 4);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("lives"), 4);
    // Still one: reopening a good store must not set it aside as well.
    EXPECT_EQ(AsideFiles().size(), 1u);
  }
}

// ---- a save killed part-way -----------------------------------------------------------

constexpr int kKillKeys = 3000;

// Parent and children build the names here, so both sides address the same keys.
std::string KillKey(int i) {
  return "career.record." + std::to_string(i);
}

// Child side: opens the store, rewrites every key to `generation`, says it is about to
// save and saves. Never returns.
[[noreturn]] void RewriteAndSave(const std::filesystem::path& file, int generation, int ready_fd) {
  Log::SetEchoToStderr(false);
  Prefs::Open(file);
  for (int i = 0; i < kKillKeys; ++i) Prefs::SetInt(KillKey(i), generation);
  char ready = 1;
  // Sent after the keys are set and just before the save, so the parent's delay is spent on the
  // save and not on the preparation.
  if (write(ready_fd, &ready, 1) != 1) _exit(2);
  // _exit skips the exit handlers and static destructors copied by the fork, which belong to the
  // parent's test run.
  _exit(Prefs::Save() ? 0 : 1);
}

struct KillRun {
  bool killed = false;       // the child died of the signal rather than finishing
  bool hot_journal = false;  // the kill left a save half done on disk
  std::chrono::microseconds save_time{0};
};

// Starts a child saving `generation` and kills it `delay` after it begins to save;
// no delay lets it finish.
KillRun RunChild(const std::filesystem::path& file, int generation,
                 std::optional<std::chrono::microseconds> delay) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return {};
  }
  if (pid == 0) {
    close(fds[0]);
    RewriteAndSave(file, generation, fds[1]);
  }
  // Unless the parent drops its copy of the write end, the read below would block forever if the
  // child died before sending its byte.
  close(fds[1]);
  char ready = 0;
  bool started = read(fds[0], &ready, 1) == 1;
  auto start = std::chrono::steady_clock::now();
  close(fds[0]);
  if (started && delay) {
    usleep(static_cast<useconds_t>(delay->count()));
    // SIGKILL cannot be caught, so the child gets no chance to tidy up. If it has already
    // finished, its process id stays reserved until waitpid, so the signal cannot reach another
    // process.
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  KillRun run;
  run.save_time = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  run.killed = WIFSIGNALED(status);
  // Looked at before anyone opens the store again, because SQLite rolls back a left-over journal
  // and removes it when the database is next read.
  run.hot_journal = std::filesystem::exists(file.string() + "-journal");
  if (!delay) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return run;
}

TEST_F(PrefsTest, SaveKilledAtAnyMomentLeavesAllOldOrAllNewValues) {
  ASSERT_TRUE(Prefs::Open(file_));
  for (int i = 0; i < kKillKeys; ++i) Prefs::SetInt(KillKey(i), 0);
  ASSERT_TRUE(Prefs::Save());
  // Closed before the fork, since an SQLite connection must not be carried into a child process.
  Prefs::Close();

  // One undisturbed save shows how long a save takes here; kills are spread over that span.
  int generation = 1;
  KillRun calibration = RunChild(file_, generation, std::nullopt);
  ASSERT_FALSE(calibration.killed);
  // A quarter more than the measured time, so some kills also fall around or after the end: 8000
  // us gives a range of 0 to 10000. The floor of 200 us keeps the range useful when saves are very
  // quick.
  const int64_t span_us = std::max<int64_t>(calibration.save_time.count() * 5 / 4, 200);

  std::mt19937 random(20240611);
  std::uniform_int_distribution<int64_t> delay_us(0, span_us);
  int mid_save_kills = 0;
  // Runs at least 12 trials, then stops once three kills have landed inside a save, and gives up
  // after 60.
  for (int iteration = 0; iteration < 60 && (iteration < 12 || mid_save_kills < 3); ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    KillRun run = RunChild(file_, generation + 1, std::chrono::microseconds(delay_us(random)));
    if (run.killed && run.hot_journal) ++mid_save_kills;

    ASSERT_TRUE(Prefs::Open(file_));
    std::set<int> seen;
    // A missing key adds -1 to the set, so lost keys are noticed just like mixed values.
    for (int i = 0; i < kKillKeys; ++i) seen.insert(Prefs::GetInt(KillKey(i), -1));
    Prefs::Close();
    ASSERT_EQ(seen.size(), 1u) << "a mix of old and new values after the kill";
    int now = *seen.begin();
    ASSERT_TRUE(now == generation || now == generation + 1) << "found generation " << now;
    // An interrupted save has to be recovered in place, not treated as a damaged file.
    ASSERT_TRUE(AsideFiles().empty());
    // The next child writes one more than what survived, so old and new values differ in every
    // trial whether or not this save went through.
    generation = now;
  }
  // Without kills inside a save the checks above would prove nothing.
  EXPECT_GT(mid_save_kills, 0);
}

}  // namespace
}  // namespace fp
