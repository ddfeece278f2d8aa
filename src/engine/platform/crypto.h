#pragma once

#include <string>
#include <string_view>

namespace fp {

// Standard digests and ciphers, computed by OpenSSL so that game code never sees its headers.

// MD5 (RFC 1321) of the bytes as given (no terminator, embedded zeros included), written as
// 32 lower-case hexadecimal digits, digest bytes in order, high digit first. Empty, with a log
// line, only if the OpenSSL build offers no MD5 at all (a FIPS-only provider, say).
std::string Md5Hex(std::string_view bytes);

}  // namespace fp
