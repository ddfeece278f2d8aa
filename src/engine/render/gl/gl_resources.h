#pragma once

#include "engine/render/gl/gl_common.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace fp {
class Mesh;
class Texture;
}  // namespace fp

namespace fp::gl {

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU (Mesa's llvmpipe and
// softpipe, SwiftShader, the Windows and macOS fallbacks).
bool IsSoftwareRasteriser(std::string_view renderer);

// GPU copies of meshes and textures, keyed by their run-wide ids. A copy that
// no frame has used for a while is freed, which also covers the mesh or
// texture having been dropped by the game.
class ResourceCache {
 public:
  ResourceCache();
  ~ResourceCache();
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;

  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei index_count = 0;
    int64_t last_used = 0;
  };
  // The mesh's vertex array, with attributes 4-7 (instance matrix columns)
  // switched on with a divisor of 1; the caller points them at its instances.
  const GpuMesh& Mesh(const fp::Mesh& mesh);
  // The texture bound to nothing; `anisotropy` as the quality level allows.
  GLuint Texture(const fp::Texture* texture, int anisotropy);
  GLuint white() const { return white_; }

  // Frees what has not been used for `max_idle_frames`.
  void EndFrame(int64_t frame, int64_t max_idle_frames = 1800);

 private:
  struct GpuTexture {
    GLuint id = 0;
    uint32_t version = 0;
    int anisotropy = 0;
    int64_t last_used = 0;
  };
  void Upload(const fp::Texture& texture, GpuTexture& gpu, int anisotropy);

  std::unordered_map<uint64_t, GpuMesh> meshes_;
  std::unordered_map<uint64_t, GpuTexture> textures_;
  GLuint white_ = 0;
  int64_t frame_ = 0;
  float max_anisotropy_ = 1;
};

}  // namespace fp::gl
