#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// Reading the game server's plain-text answers and writing the values of its addresses: the
// one set of helpers of the ranking and challenge clients and the stored challenge records.

// The parts between separators, empty parts included ("a||b" gives three).
std::vector<std::string_view> SplitAt(std::string_view text, char separator);

// Without the spaces, tabs and line breaks at either end.
std::string_view TrimSpace(std::string_view text);

struct IntText {
  bool space_around = false;  // white space at either end allowed (an answer's last number
                              // carries the line break the server ends it with)
  bool plus = false;          // a leading "+" allowed besides "-"
};
// A decimal 32-bit integer: an optional sign and digits that fit, nothing else but what
// `form` allows.
std::optional<int32_t> ParseInt32(std::string_view text, IntText form = {});

// An answer's text cut to 80 characters and without control characters, for a log line.
std::string Excerpt(std::string_view text);

// Letters, digits and "-._~" as they are, anything else percent-encoded, so a value can never
// add a parameter; with `space_as_underscore` a space becomes "_" as the challenge pages expect.
std::string QueryValue(std::string_view text, bool space_as_underscore = false);

}  // namespace fp
