/*
 * Packs a byte buffer into a single zstd frame and unpacks it again, holding no state between
 * calls. Compressing stores the content size and a checksum in the frame; decompressing reads that
 * size first, so the caller's limit is enforced before output memory is set aside.
 */
#include "engine/platform/compression.h"

#include <zstd.h>

namespace fp::Compression {

std::vector<uint8_t> Compress(std::span<const uint8_t> data, int level) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  std::vector<uint8_t> out(ZSTD_compressBound(data.size()));
  const size_t written = ZSTD_compress2(context, out.data(), out.size(), data.data(), data.size());
  ZSTD_freeCCtx(context);
  // The bound always fits, so an error here is a broken library, not bad data.
  out.resize(ZSTD_isError(written) ? 0 : written);
  return out;
}

bool Decompress(std::span<const uint8_t> data, size_t max_size, std::vector<uint8_t>& out,
                std::string& error) {
  const unsigned long long size = ZSTD_getFrameContentSize(data.data(), data.size());
  if (size == ZSTD_CONTENTSIZE_ERROR) {
    error = "not zstd data";
    return false;
  }
  if (size == ZSTD_CONTENTSIZE_UNKNOWN) {
    error = "the compressed data does not say its size";
    return false;
  }
  // The size is the frame header's own claim, so it is checked before the resize below: a header
  // claiming 4 GB against a 1 MB limit costs no allocation.
  if (size > max_size) {
    error = "the compressed data would be " + std::to_string(size) + " bytes, more than " +
            std::to_string(max_size);
    return false;
  }
  const size_t frame = ZSTD_findFrameCompressedSize(data.data(), data.size());
  if (ZSTD_isError(frame)) {
    error = "the compressed data is cut short";
    return false;
  }
  out.resize(static_cast<size_t>(size));
  const size_t got = ZSTD_decompress(out.data(), out.size(), data.data(), frame);
  // A checksum mismatch surfaces here as a zstd error. The output is emptied so that partly
  // decoded bytes do not reach the caller.
  if (ZSTD_isError(got) || got != size) {
    error = std::string("the compressed data is damaged (") +
            (ZSTD_isError(got) ? ZSTD_getErrorName(got) : "short") + ")";
    out.clear();
    return false;
  }
  return true;
}

}  // namespace fp::Compression
