/*
 * Wraps OpenSSL's EVP interface behind functions that take and return plain strings. The digest is
 * turned into text by the same hex helper that callers can use, while the cipher result stays raw
 * bytes. Nothing is kept between calls; a failure is logged and reported as an empty string or
 * nullopt.
 */
#include "engine/platform/crypto.h"

#include "engine/core/log.h"

#include <openssl/evp.h>

#include <memory>

namespace fp {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Fetched per call: the game hashes a handful of texts per pull, so caching buys nothing.
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  // A failed fetch leaves md5 null and skips the digest; the free below accepts null, so one exit
  // serves both cases.
  const bool ok = md5 && EVP_Digest(bytes.data(), bytes.size(), digest, &length, md5, nullptr) == 1;
  EVP_MD_free(md5);
  if (!ok) {
    Log::Error("MD5 is not available from this OpenSSL");
    return {};
  }
  return HexLower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::optional<std::string> TripleDesCbcZeroPadded(std::string_view bytes, std::string_view key,
                                                  std::string_view iv) {
  // OpenSSL takes both as bare pointers and reads the lengths the cipher expects, so a shorter
  // view would be read past its end.
  if (key.size() != 24 || iv.size() != 8) {
    Log::Error("Triple DES needs a 24-byte key and an 8-byte IV");
    return std::nullopt;
  }
  std::string padded(bytes);
  // Rounds up to whole 8-byte blocks: 5 bytes give 12 / 8 * 8 = 8, and 8 bytes give 15 / 8 * 8 =
  // 8, so they stay as they are.
  padded.resize((bytes.size() + 7) / 8 * 8, '\0');
  if (padded.empty()) return padded;

  struct Free {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
  };
  // A fresh cipher object per call: nothing of one value's chaining reaches the next.
  std::unique_ptr<EVP_CIPHER, Free> cipher(EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr));
  std::unique_ptr<EVP_CIPHER_CTX, Free> context(EVP_CIPHER_CTX_new());
  std::string out(padded.size() + 8, '\0');
  int written = 0;
  int final_written = 0;
  const bool ok =
      cipher && context &&
      EVP_EncryptInit_ex2(context.get(), cipher.get(),
                          reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(iv.data()), nullptr) == 1 &&
      // The input is already whole blocks; OpenSSL's own padding would add a block.
      EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
      EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(padded.data()),
                        static_cast<int>(padded.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                          &final_written) == 1;
  if (!ok) {
    Log::Error("Triple DES (DES-EDE3-CBC) is not available from this OpenSSL");
    return std::nullopt;
  }
  // Cuts off the spare block; with padding off the final call adds no bytes.
  out.resize(static_cast<size_t>(written + final_written));
  return out;
}

std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (char ch : bytes) {
    // A plain char may be negative from 0x80 up and would index outside the table; 0xA7 gives 'a'
    // then '7'.
    const auto byte = static_cast<unsigned char>(ch);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

}  // namespace fp
