#include "engine/platform/crypto.h"

#include "engine/core/log.h"

#include <openssl/evp.h>

namespace fp {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Fetched per call: the game hashes a handful of texts per pull, so caching buys nothing.
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  const bool ok = md5 && EVP_Digest(bytes.data(), bytes.size(), digest, &length, md5, nullptr) == 1;
  EVP_MD_free(md5);
  if (!ok) {
    Log::Error("MD5 is not available from this OpenSSL");
    return {};
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0f]);
  }
  return hex;
}

}  // namespace fp
