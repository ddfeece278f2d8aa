/*
 * Checks the hash, cipher and hex helpers against fixed reference values. The cipher tests go
 * through hex in both directions: encrypted bytes are written with HexLower to compare them, and
 * reference texts are read with FromHex before they are decrypted. A fault in the hex helpers can
 * therefore fail the cipher tests too. Refusals are seen as an empty optional.
 */
#include "engine/platform/crypto.h"

#include "engine/core/log.h"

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

// The sv suffix keeps the length of the literal, so zero bytes are part of the input. The last
// case views 3 bytes of 'abcdef' and must give the digest of 'abc' listed above.
TEST(Md5Hex, HashesEveryByteGivenIncludingZeros) {
  using namespace std::string_view_literals;
  EXPECT_EQ(Md5Hex("\0"sv), "93b885adfe0da089cdf634904fd59f71");
  EXPECT_EQ(Md5Hex("a\0b"sv), "70350f6027bce3713f6b76473084309b");
  EXPECT_EQ(Md5Hex(std::string_view("abcdef", 3)), "900150983cd24fb0d6963f7d28e17f72")
      << "only the bytes of the view, not up to a terminator";
}

// Reference values from `openssl enc -des-ede3-cbc -K <key hex> -iv <iv hex> -nopad` on the
// input filled up with zero bytes to whole blocks.
constexpr std::string_view kTestKey = "FullPullTestKey_24bytes!";
// One 8-byte block, as CBC needs; the key above is 24 bytes, three DES keys of 8.
constexpr std::string_view kTestIv = "ivIVivIV";

// The 8-byte and 9-byte cases share their first 16 hex digits, because their first blocks are
// equal and CBC carries changes forward only.
TEST(TripleDesCbcZeroPadded, MatchesOpenSslOnZeroFilledBlocks) {
  const struct {
    std::string_view plain;
    std::string_view cipher_hex;
  } cases[] = {
      {"1234|re", "c7e2e638f42fa303"},                    // 7 bytes: one zero byte added
      {"1234|rea", "ca4785c2407a7aad"},                   // 8 bytes: nothing added
      {"1234|real", "ca4785c2407a7aad29ca7dc479d4a5a7"},  // 9 bytes: a second block
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.plain));
    const auto cipher = TripleDesCbcZeroPadded(c.plain, kTestKey, kTestIv);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(HexLower(*cipher), c.cipher_hex);
  }
}

// Seven characters plus an explicit zero already fill a block, so nothing is added and the result
// equals that of the padded 7 bytes. The cipher text cannot tell the two apart.
TEST(TripleDesCbcZeroPadded, SameInputSameOutputAndAnExplicitZeroIsNoDifferentFromPadding) {
  using namespace std::string_view_literals;
  EXPECT_EQ(TripleDesCbcZeroPadded("1234|re", kTestKey, kTestIv),
            TripleDesCbcZeroPadded("1234|re", kTestKey, kTestIv));
  EXPECT_EQ(TripleDesCbcZeroPadded("1234|re\0"sv, kTestKey, kTestIv),
            TripleDesCbcZeroPadded("1234|re", kTestKey, kTestIv));
}

TEST(TripleDesCbcZeroPadded, RefusesAKeyOrIvOfTheWrongLengthWithoutLoggingThem) {
  LogCapture log;
  EXPECT_FALSE(TripleDesCbcZeroPadded("x", kTestKey.substr(0, 16), kTestIv).has_value());
  EXPECT_FALSE(TripleDesCbcZeroPadded("x", kTestKey, kTestIv.substr(0, 7)).has_value());
  ASSERT_FALSE(log.lines().empty());
  // Looks for the shortened values that were passed in; being prefixes, they would also be found
  // inside the full key or IV.
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find(kTestKey.substr(0, 16)), std::string::npos);
    EXPECT_EQ(line.find(kTestIv.substr(0, 7)), std::string::npos);
  }
}

// The zeros stay on the plain text: 16 cipher bytes give back the 9 of '1234|real' and 7 zeros,
// and the caller has to deal with them.
TEST(TripleDesCbcDecrypt, GivesBackThePaddedPlainTextAndRefusesPartBlocks) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view cipher_hex;
    std::string_view padded;
  } cases[] = {
      {"c7e2e638f42fa303", "1234|re\0"sv},
      {"ca4785c2407a7aad29ca7dc479d4a5a7", "1234|real\0\0\0\0\0\0\0"sv},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cipher_hex));
    const auto bytes = FromHex(c.cipher_hex);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(TripleDesCbcDecrypt(*bytes, kTestKey, kTestIv), std::string(c.padded));
  }
  LogCapture log;
  EXPECT_FALSE(TripleDesCbcDecrypt("1234567", kTestKey, kTestIv).has_value()) << "7 bytes";
  EXPECT_FALSE(TripleDesCbcDecrypt("12345678", kTestKey.substr(1), kTestIv).has_value());
}

TEST(FromHex, ReadsEitherCaseAndRefusesOddLengthsAndOtherCharacters) {
  using namespace std::string_view_literals;
  EXPECT_EQ(FromHex("000ff0FFaB"), std::string("\x00\x0f\xf0\xff\xab"sv));
  EXPECT_EQ(FromHex(""), std::string());
  // '-1' and ' 1' have an even length, so they must fail on their characters; number parsers such
  // as strtol would accept both.
  for (std::string_view bad : {"0", "abc", "0g", "-1", " 1"})
    EXPECT_FALSE(FromHex(bad).has_value()) << bad;
}

TEST(HexLower, WritesTwoLowerCaseDigitsPerByteHighFirst) {
  using namespace std::string_view_literals;
  EXPECT_EQ(HexLower("\x00\x0f\xf0\xff\xab"sv), "000ff0ffab");
  EXPECT_EQ(HexLower(""), "");
}

}  // namespace
}  // namespace fp
