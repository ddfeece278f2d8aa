/*
 * Estimates the fill cost of a frame's particles. MeasureParticleOverdraw walks the transparent
 * batches, has QuadScreenCover project each particle to a clipped pixel rectangle, and adds up the
 * shares. It also counts the rectangles over a coarse grid to find the deepest stack.
 */
#include "engine/render/particle_overdraw.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fp {

QuadCover QuadScreenCover(const ViewSetup& view, Vector3 world, float size, float depth) {
  QuadCover cover;
  if (depth <= view.near_clip) return cover;
  const Vector4 clip = view.view_projection * Vector4(world, 1);
  if (clip.w <= 0) return cover;
  const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
  // Pixels per metre at one metre's depth.
  const float focal = h * 0.5f / std::tan(glm::radians(view.fov_y) * 0.5f);
  const float cx = (clip.x / clip.w * 0.5f + 0.5f) * w;
  const float cy = (0.5f - clip.y / clip.w * 0.5f) * h;
  // At a height of 1080 and a 90 degree field of view focal is 540, so a 1 m quad at depth 2 is
  // 270 pixels wide and half is 135.
  const float half = size * focal / depth * 0.5f;
  cover.x0 = std::max(cx - half, 0.0f);
  cover.x1 = std::min(cx + half, w);
  cover.y0 = std::max(cy - half, 0.0f);
  cover.y1 = std::min(cy + half, h);
  // The bounds are already written here, so callers must test share, not the bounds.
  if (cover.x1 <= cover.x0 || cover.y1 <= cover.y0) return cover;
  cover.share = (cover.x1 - cover.x0) * (cover.y1 - cover.y0) / (w * h);
  return cover;
}

ParticleOverdraw MeasureParticleOverdraw(const DrawList& list, const ViewSetup& view) {
  constexpr int kCellsX = 64, kCellsY = 36;
  std::array<int, kCellsX * kCellsY> layers{};
  ParticleOverdraw out;
  const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
  for (const DrawBatch& b : list.transparent) {
    if (!b.particles) continue;
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
      const ParticleInstance& p = list.particle_instances[i];
      const QuadCover c =
          QuadScreenCover(view, Vector3(p.position_size), p.position_size.w, p.rotation.y);
      if (c.share <= 0) continue;
      ++out.quads;
      out.screens += c.share;
      out.largest_quad = std::max(out.largest_quad, c.share);
      // Cells whose centre the square covers.
      const int gx0 = std::max(0, static_cast<int>(std::ceil(c.x0 / w * kCellsX - 0.5f)));
      // A quad from a quarter to half of the width gives columns 16 to 31. One that falls between
      // two centres gives gx1 below gx0 and adds no layer, though its area is still summed.
      const int gx1 =
          std::min(kCellsX - 1, static_cast<int>(std::floor(c.x1 / w * kCellsX - 0.5f)));
      const int gy0 = std::max(0, static_cast<int>(std::ceil(c.y0 / h * kCellsY - 0.5f)));
      const int gy1 =
          std::min(kCellsY - 1, static_cast<int>(std::floor(c.y1 / h * kCellsY - 0.5f)));
      for (int gy = gy0; gy <= gy1; ++gy)
        for (int gx = gx0; gx <= gx1; ++gx) ++layers[static_cast<size_t>(gy * kCellsX + gx)];
    }
  }
  for (int n : layers) out.peak_layers = std::max(out.peak_layers, n);
  return out;
}

}  // namespace fp
