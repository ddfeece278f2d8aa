#pragma once

#include "engine/render/texture.h"

#include <memory>

namespace fp {

// The pulling lane's dirt and the stands' crowd, painted by code from fixed seeds.
// Dirt comes in three moisture looks with tyre tracks and lug marks in them.
enum class DirtMoisture { dry, damp, wet };
// `tracks` false gives loose dirt without prints, for ground beside the lane.
std::shared_ptr<Texture> MakeDirtTexture(DirtMoisture moisture, int size, bool tracks = true);
std::shared_ptr<Texture> MakeCrowdTexture(int size);

// Adds "Tracks/dirt_dry", "Tracks/dirt_damp", "Tracks/dirt_wet", "Tracks/dirt_plain" and
// "Materials/crowd" to the textures by name, each painted on first use, now and after every
// Textures::Reset. Safe to call more than once.
void RegisterTrackTextures();

}  // namespace fp
