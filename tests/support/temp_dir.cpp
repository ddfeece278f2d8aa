/*
 * Makes uniquely named temp folders and hands each one to a gtest listener, which deletes it when
 * the running test ends, or at the program's end if no test was running. A failure keeps the
 * folders and prints their paths. One mutex covers the flag and both lists.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace fp::test {
namespace {

// Remembers the folders made during the running test and removes them when it ends.
class TempDirCleaner : public ::testing::EmptyTestEventListener {
 public:
  void Add(const std::filesystem::path& dir) {
    std::lock_guard lock(mutex_);
    (in_test_ ? test_dirs_ : program_dirs_).push_back(dir);
  }

 private:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    in_test_ = true;
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    std::lock_guard lock(mutex_);
    in_test_ = false;
    const bool failed = info.result() != nullptr && info.result()->Failed();
    RemoveAll(test_dirs_, failed);
  }
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    std::lock_guard lock(mutex_);
    RemoveAll(program_dirs_, unit.Failed());
  }

  // Called with mutex_ held. The list is emptied even when the folders are kept, so the next test
  // neither deletes nor reports them.
  static void RemoveAll(std::vector<std::filesystem::path>& dirs, bool keep) {
    for (const auto& dir : dirs) {
      if (keep) {
        std::fprintf(stderr, "kept the failed test's folder %s\n", dir.c_str());
      } else {
        // With an error code, a folder that is already gone or cannot be deleted does not throw
        // out of the listener.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
      }
    }
    dirs.clear();
  }

  std::mutex mutex_;
  bool in_test_ = false;
  std::vector<std::filesystem::path> test_dirs_;
  std::vector<std::filesystem::path> program_dirs_;
};

// gtest owns and deletes the listener; it is added before any test runs (a static of the
// file that every user of MakeTempDir links).
TempDirCleaner& Cleaner() {
  static TempDirCleaner* cleaner = [] {
    auto* c = new TempDirCleaner;
    ::testing::UnitTest::GetInstance()->listeners().Append(c);
    return c;
  }();
  return *cleaner;
}
// Added during a running test, the listener would miss that test's OnTestStart, and its folders
// would wait for the program's end.
[[maybe_unused]] const bool registered = (Cleaner(), true);

}  // namespace

std::filesystem::path MakeTempDir(const std::string& name) {
  static std::atomic<int> counter{0};
  auto dir =
      std::filesystem::temp_directory_path() / ("fullpull-test-" + std::to_string(::getpid()) +
                                                "-" + std::to_string(counter++) + "-" + name);
  // Process ids are reused, so an earlier run may have left a folder of this name.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Cleaner().Add(dir);
  return dir;
}

}  // namespace fp::test
