#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fp {

// Standard digests and ciphers, computed by OpenSSL so that game code never sees its headers.
// The one wrapper for the game and the reference server (library fullpull_crypto); safe to
// call from several threads at once.

// MD5 (RFC 1321) of the bytes as given (no terminator, embedded zeros included), written as
// 32 lower-case hexadecimal digits, digest bytes in order, high digit first. Empty, with a log
// line, only if the OpenSSL build offers no MD5 at all (a FIPS-only provider, say).
std::string Md5Hex(std::string_view bytes);

// Triple DES (three-key EDE) in CBC mode over the bytes as given, with the last block filled
// up with zero bytes; nothing is added when the length is already a multiple of 8, so an
// empty input gives an empty output. `key` must be 24 bytes and `iv` 8. Returns the cipher
// bytes, or nullopt with a log line that shows neither the key nor the IV.
std::optional<std::string> TripleDesCbcZeroPadded(std::string_view bytes, std::string_view key,
                                                  std::string_view iv);

// The inverse: whole 8-byte blocks of cipher bytes back to the padded plain bytes (the zero
// bytes of the padding are left for the caller, who knows whether the text may end in one).
// Nullopt with a log line when the bytes are not whole blocks, the key or IV has the wrong
// size, or the cipher fails.
std::optional<std::string> TripleDesCbcDecrypt(std::string_view cipher_bytes, std::string_view key,
                                               std::string_view iv);

// Two lower-case hexadecimal digits per byte, in order, high digit first.
std::string HexLower(std::string_view bytes);

// The bytes that `hex` writes two digits each (either case); nullopt on an odd length or a
// character that is no hex digit.
std::optional<std::string> FromHex(std::string_view hex);

}  // namespace fp
