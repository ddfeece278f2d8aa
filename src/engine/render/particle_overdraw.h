#pragma once

#include "engine/render/draw_list.h"

namespace fp {

// How much of the screen a frame's particle quads cover, counted as the renderer draws them:
// blended quads are what a software rasteriser pays for, pixel by pixel and layer by layer.
struct ParticleOverdraw {
  float screens = 0;       // the quads' on-screen area summed, in whole screens
  int peak_layers = 0;     // most quads over one cell of a 64 x 36 grid
  float largest_quad = 0;  // the largest single quad's share of the screen
  int quads = 0;           // quads in front of the camera
};

// Each quad counts as the square it is before its turn about the view direction (the same
// area), cut to the screen.
ParticleOverdraw MeasureParticleOverdraw(const DrawList& list, const ViewSetup& view);

// The share of the screen one such square covers, and its bounds in pixels; 0 when it is
// off the screen or behind the camera.
struct QuadCover {
  float share = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
QuadCover QuadScreenCover(const ViewSetup& view, Vector3 world, float size, float depth);

}  // namespace fp
