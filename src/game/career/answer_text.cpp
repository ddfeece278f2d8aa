/*
 * Stateless text helpers for reading answers and building query values. The splitting and trimming
 * functions copy no characters: their views point into the caller's text, which must outlive them.
 */
#include "game/career/answer_text.h"

#include <charconv>
#include <system_error>

namespace fp {
namespace {

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

}  // namespace

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    // With no separator left, end is npos and the rest becomes the last part, so empty text still
    // gives one empty part.
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int32_t> ParseInt32(std::string_view text, IntText form) {
  if (form.space_around) text = TrimSpace(text);
  // from_chars takes "-" only; "+-1" stays refused.
  if (form.plus && text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it can't use, so "12x" leaves stop short of end and is
  // refused; a number too large sets error.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string Excerpt(std::string_view text) {
  std::string out;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would turn
  // into spaces.
  for (char ch : text.substr(0, 80)) out += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
  if (text.size() > 80) out += "...";
  return out;
}

std::string QueryValue(std::string_view text, bool space_as_underscore) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == ' ' && space_as_underscore) {
      out += '_';
    } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out += ch;
    } else {
      out += '%';
      // High four bits first, then the low four: "&" is 0x26 and becomes "%26".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

}  // namespace fp
