#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fp {

// Whole-buffer compression for the game's recordings (zstd). A compressed buffer carries
// its own size and a checksum, so a truncated or damaged one is told apart from a good one.
namespace Compression {

// The zstd frame of `data` at `level` (1 fast .. 19 small).
std::vector<uint8_t> Compress(std::span<const uint8_t> data, int level = 6);

// The data of one zstd frame. False with a reason in `error` when `data` is not one whole,
// intact frame, or when it would hold more than `max_size` bytes.
bool Decompress(std::span<const uint8_t> data, size_t max_size, std::vector<uint8_t>& out,
                std::string& error);

}  // namespace Compression
}  // namespace fp
