/*
 * Computes MD5 digests and Triple DES through OpenSSL's EVP interface, and converts bytes to and
 * from hexadecimal text. Encryption and decryption share one routine that differs only in a
 * direction flag; the encrypting side fills up the last block before calling it. The digest passes
 * through the hex writer on its way out. The only state kept between calls is the pair of fetched
 * algorithm objects.
 */
#include "engine/platform/crypto.h"

#include "engine/core/log.h"

#include <openssl/evp.h>

#include <memory>

namespace fp {
namespace {

// One deleter for the three OpenSSL handle types; the overload matching the pointer picks the
// right free function, so every early return releases what was acquired.
struct Free {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Fetched once and shared: a fetched EVP_MD or EVP_CIPHER is immutable and may be used from
// many threads (the server deciphers on each of its workers). The chaining state lives in
// each call's own context, so nothing of one value reaches the next.
const EVP_MD* Md5() {
  // Initialising a function-local static is thread-safe in C++, so concurrent first calls fetch
  // only once. A failed fetch leaves a null pointer for good, which callers must check.
  static const std::unique_ptr<EVP_MD, Free> md5(EVP_MD_fetch(nullptr, "MD5", nullptr));
  return md5.get();
}
const EVP_CIPHER* TripleDesCbc() {
  static const std::unique_ptr<EVP_CIPHER, Free> cipher(
      EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr));
  return cipher.get();
}

// Runs the cipher over whole blocks without OpenSSL's own padding, which would add a block.
std::optional<std::string> RunTripleDes(std::string_view input, std::string_view key,
                                        std::string_view iv, bool encrypt) {
  // The sizes are checked here because OpenSSL receives bare pointers and would read 24 and 8
  // bytes whatever the views really hold.
  if (key.size() != 24 || iv.size() != 8) {
    Log::Error("Triple DES needs a 24-byte key and an 8-byte IV");
    return std::nullopt;
  }
  if (input.size() % 8 != 0) {
    Log::Error("Triple DES works on whole 8-byte blocks");
    return std::nullopt;
  }
  // Reached only after the size checks, so a wrong key is refused even for empty input. The result
  // is an empty string, not nullopt, which is kept for failure.
  if (input.empty()) return std::string();
  const EVP_CIPHER* cipher = TripleDesCbc();
  std::unique_ptr<EVP_CIPHER_CTX, Free> context(EVP_CIPHER_CTX_new());
  std::string out(input.size() + 8, '\0');
  int written = 0;
  int final_written = 0;
  // The && chain stops at the first failing step, so a null cipher or context is never passed on.
  // Padding is switched off after the init and before any data goes in; left on, decryption would
  // try to strip padding bytes that were never written.
  const bool ok =
      cipher && context &&
      EVP_CipherInit_ex2(context.get(), cipher, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0,
                         nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
      EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                       reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) == 1 &&
      EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                         &final_written) == 1;
  if (!ok) {
    Log::Error("Triple DES (DES-EDE3-CBC) is not available from this OpenSSL");
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(written + final_written));
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const EVP_MD* md5 = Md5();
  if (!md5 || EVP_Digest(bytes.data(), bytes.size(), digest, &length, md5, nullptr) != 1) {
    Log::Error("MD5 is not available from this OpenSSL");
    return {};
  }
  return HexLower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::optional<std::string> TripleDesCbcZeroPadded(std::string_view bytes, std::string_view key,
                                                  std::string_view iv) {
  std::string padded(bytes);
  // Rounds up to the next multiple of 8: 13 bytes give 20 / 8 * 8 = 16, while 16 give 23 / 8 * 8 =
  // 16 and stay as they are.
  padded.resize((bytes.size() + 7) / 8 * 8, '\0');
  return RunTripleDes(padded, key, iv, true);
}

std::optional<std::string> TripleDesCbcDecrypt(std::string_view cipher_bytes, std::string_view key,
                                               std::string_view iv) {
  return RunTripleDes(cipher_bytes, key, iv, false);
}

std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (char ch : bytes) {
    // Where char is signed, a byte such as 0xaf would be negative and index before the table. As
    // unsigned it splits into 10 and 15, giving "af".
    const auto byte = static_cast<unsigned char>(ch);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes(hex.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
    // HexValue marks a character that is no digit with -1, so both halves are tested before they
    // are combined. "2f" gives 2 << 4 | 15 = 47.
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<char>(high << 4 | low);
  }
  return bytes;
}

}  // namespace fp
