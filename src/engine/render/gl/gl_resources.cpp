/*
 * Keeps GPU copies of meshes and textures and makes them on demand. Each lookup stamps its entry
 * with the current frame number and uploads only what is new or, for textures, changed. EndFrame
 * advances that number and now and then sweeps out entries idle for too long, so it has to be
 * called with rising frame numbers. All of it, destruction included, needs the GL context to be
 * current.
 */
#include "engine/render/gl/gl_resources.h"

#include "engine/core/log.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace fp::gl {

ResourceCache::ResourceCache() {
  // Stands in for a missing texture: multiplying by white leaves a material's colour as it is.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Without either extension the limit stays at 1, which Upload takes as a sign not to touch the
  // parameter.
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_anisotropy_);
  // A rasteriser on the CPU takes up to 16 texture samples a pixel for anisotropic
  // filtering, and a frame of large quads then takes seconds: plain trilinear there.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (max_anisotropy_ > 1 && renderer && IsSoftwareRasteriser(renderer)) {
    fp::Log::Info(std::string("renderer: ") + renderer +
                  " draws on the CPU; anisotropic filtering is off");
    max_anisotropy_ = 1;
  }
}

// Searches for the name anywhere in the string, as drivers add details round it. The match is
// case-sensitive.
bool IsSoftwareRasteriser(std::string_view renderer) {
  for (std::string_view name :
       {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "GDI Generic", "swrast"})
    if (renderer.find(name) != std::string_view::npos) return true;
  return false;
}

ResourceCache::~ResourceCache() {
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
  glDeleteTextures(1, &white_);
}

// Uploads on first sight of an id; later calls return that copy without comparing contents. The
// reference survives other insertions into the map but not the sweep in EndFrame. A first upload
// leaves no vertex array bound, so callers bind afterwards.
const ResourceCache::GpuMesh& ResourceCache::Mesh(const fp::Mesh& mesh) {
  auto [it, fresh] = meshes_.try_emplace(mesh.id());
  GpuMesh& g = it->second;
  g.last_used = frame_;
  if (!fresh) return g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  // Only the switches and divisors are stored here; the pointers must be set before drawing.
  for (GLuint i = 4; i < 8; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glGenBuffers(1, &g.ebo);
  // The element buffer binding is part of the vertex array, so it has to be made while that array
  // is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
               GL_STATIC_DRAW);
  g.index_count = static_cast<GLsizei>(mesh.indices.size());
  glBindVertexArray(0);
  return g;
}

// Sends texels only when the version differs; a change of anisotropy alone costs one parameter
// call. The texture is left bound on the active unit.
void ResourceCache::Upload(const fp::Texture& texture, GpuTexture& gpu, int anisotropy) {
  if (!gpu.id) glGenTextures(1, &gpu.id);
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  // A new entry has version 0, so the first upload relies on the texture's version being something
  // else.
  if (gpu.version != texture.version()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, texture.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, texture.width(),
                 texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.pixels().data());
    if (texture.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint wrap = texture.wrap == TextureWrap::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // A mipmap filter on a texture without mipmaps would make it incomplete, so the filter follows
    // the flag.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    texture.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gpu.version = texture.version();
    // Makes the check below apply the filter setting again after new texels.
    gpu.anisotropy = 0;
  }
  if (gpu.anisotropy != anisotropy && max_anisotropy_ > 1) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    std::clamp(static_cast<float>(anisotropy), 1.0f, max_anisotropy_));
  }
  gpu.anisotropy = anisotropy;
}

GLuint ResourceCache::Texture(const fp::Texture* texture, int anisotropy) {
  if (!texture) return white_;
  GpuTexture& g = textures_[texture->id()];
  g.last_used = frame_;
  if (!g.id || g.version != texture->version() || g.anisotropy != anisotropy)
    Upload(*texture, g, anisotropy);
  return g.id;
}

void ResourceCache::EndFrame(int64_t frame, int64_t max_idle_frames) {
  // Lookups from here on, such as the GUI's, count towards the next frame.
  frame_ = frame + 1;
  // Sweeps on every 60th frame only, so a copy can outlive its limit a little: last used in frame
  // 10 with a limit of 1800, it survives frame 1800 and goes in frame 1860.
  if (frame % 60 != 0) return;
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame - it->second.last_used > max_idle_frames) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ebo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame - it->second.last_used > max_idle_frames) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace fp::gl
