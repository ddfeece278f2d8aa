/*
 * Starts small command-line programs as the browser opener and checks that a failed start or a
 * failed exit hands back the address exactly once, and a successful one nothing.
 */
#include "engine/platform/browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace fp {
namespace {

// The failures once the started opener has ended (at most about two seconds).
std::vector<std::string> FailuresAfterTheOpenerEnds() {
  std::vector<std::string> failures;
  // Stops at the first failure. A successful opener reports nothing, so that case waits out all
  // 400 rounds of 5 ms, which is 2 s.
  for (int i = 0; i < 400 && failures.empty(); ++i) {
    failures = Browser::TakeFailures();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return failures;
}

TEST(Browser, AnOpenerThatIsMissingOrFailsReportsTheAddressOnce) {
  struct Case {
    const char* what;
    const char* opener;
    bool fails;
  };
  const Case cases[] = {
      {"no such program", "fullpull-no-such-opener", true},
      {"the opener ends with a failure (no browser)", "false", true},
      {"the opener hands the address on", "true", false},
  };
  const std::string url = "https://example.org/page?a=1";
  for (const Case& k : cases) {
    // Drops failures left by an earlier case.
    Browser::TakeFailures();
    Browser::OpenWith(k.opener, url);
    const std::vector<std::string> failures = FailuresAfterTheOpenerEnds();
    if (k.fails) {
      EXPECT_EQ(failures, std::vector<std::string>{url}) << k.what;
    } else {
      EXPECT_TRUE(failures.empty()) << k.what;
    }
    EXPECT_TRUE(Browser::TakeFailures().empty()) << k.what << ": reported once";
  }
}

}  // namespace
}  // namespace fp
