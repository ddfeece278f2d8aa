/*
 * Pins how text is turned into numbers, split parts, short excerpts and query values. Each test
 * passes literal strings to free functions and compares the results, with no shared state or
 * set-up between them.
 */
#include "game/career/answer_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fp {
namespace {

// What each of the three readers accepts: a stored record (exact), a challenge answer (space
// around) and a rank answer (space around and a "+").
TEST(AnswerText, ParseInt32TakesOnlyWhatItsFormAllows) {
  const IntText exact{}, spaced{.space_around = true}, rank{.space_around = true, .plus = true};
  struct Case {
    const char* text;
    std::optional<int32_t> exact, spaced, rank;
  };
  // One past the largest int32_t, "2147483648" must be refused rather than wrapped, and "+-5"
  // shows that allowing a plus does not allow a second sign.
  const Case cases[] = {
      {"310", 310, 310, 310},
      {"-7", -7, -7, -7},
      {" 42\n", std::nullopt, 42, 42},
      {"+5", std::nullopt, std::nullopt, 5},
      {"+-5", std::nullopt, std::nullopt, std::nullopt},
      {"2147483647", 2147483647, 2147483647, 2147483647},
      {"2147483648", std::nullopt, std::nullopt, std::nullopt},
      {"12ft", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {" ", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseInt32(c.text, exact), c.exact);
    EXPECT_EQ(ParseInt32(c.text, spaced), c.spaced);
    EXPECT_EQ(ParseInt32(c.text, rank), c.rank);
  }
}

TEST(AnswerText, SplitKeepsEmptyPartsAndExcerptIsOneShortLine) {
  EXPECT_EQ(SplitAt("a||b", '|'), (std::vector<std::string_view>{"a", "", "b"}));
  // Empty text gives one empty part, not an empty list.
  EXPECT_EQ(SplitAt("", ':'), (std::vector<std::string_view>{""}));
  EXPECT_EQ(Excerpt("one\ntwo\r"), "one two ");
  // 100 characters are cut to 80 before the dots, so the result is 83 long.
  EXPECT_EQ(Excerpt(std::string(100, 'x')), std::string(80, 'x') + "...");
}

TEST(AnswerText, QueryValueCannotAddAParameter) {
  EXPECT_EQ(QueryValue("1a2b3c4d"), "1a2b3c4d");
  EXPECT_EQ(QueryValue("x&y=1 z"), "x%26y%3D1%20z");
  // With the second argument true, a space becomes an underscore instead of %20.
  EXPECT_EQ(QueryValue("Grand National", true), "Grand_National");
}

}  // namespace
}  // namespace fp
