#include "engine/platform/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace fp {
namespace {

struct DigestCase {
  std::string_view input;
  std::string_view md5;
};

// The test suite of RFC 1321, appendix A.5.
constexpr DigestCase kRfc1321Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Hex, MatchesTheRfc1321TestSuiteInLowerCase) {
  for (const DigestCase& c : kRfc1321Cases) {
    SCOPED_TRACE(std::string("MD5 of \"") + std::string(c.input) + "\"");
    EXPECT_EQ(Md5Hex(c.input), c.md5);
  }
}

TEST(Md5Hex, HashesEveryByteGivenIncludingZeros) {
  using namespace std::string_view_literals;
  EXPECT_EQ(Md5Hex("\0"sv), "93b885adfe0da089cdf634904fd59f71");
  EXPECT_EQ(Md5Hex("a\0b"sv), "70350f6027bce3713f6b76473084309b");
  EXPECT_EQ(Md5Hex(std::string_view("abcdef", 3)), "900150983cd24fb0d6963f7d28e17f72")
      << "only the bytes of the view, not up to a terminator";
}

}  // namespace
}  // namespace fp
