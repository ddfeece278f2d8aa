#pragma once

// Hood numbers and class badges, painted once into one atlas and laid on the bodies as small
// quads of a single mesh per vehicle, so a vehicle's whole livery costs one draw.
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <string>
#include <string_view>
#include <vector>

namespace fp {

class Transform;
class Scene;

namespace decals {

// The atlas: 8 columns by 16 rows of 128 x 64 pixel cells. Cells 0 to 99 hold the race
// numbers (a black plate with a white field and black figures), cells 100 to 111 the class
// badges (the class's colour with its short name in white).
inline constexpr int kColumns = 8, kRows = 16;
inline constexpr int kCellWidth = 128, kCellHeight = 64;
inline constexpr int kFirstBadge = 100;

// The cell of a race number (1 to 99) or of a class's badge; -1 for an unknown class.
int NumberCell(int number);
int BadgeCell(std::string_view class_name);
// The short name on a class's badge ("PS" for "Pro Stock"); empty for an unknown class.
std::string_view BadgeText(std::string_view class_name);
// The texture's rectangle of a cell: u0, v0, u1, v1.
Vector4 CellRect(int cell);

// The vehicle's race number: the model's own when it names one, else one made from its id, so
// that a vehicle carries the same number in every run.
int VehicleNumber(int model_number, std::string_view id);

// The atlas, painted the first time a frame draws it, and the one material every livery shares.
TextureRef Atlas();
MaterialRef Material();

// Where a decal sits on a body: its centre, the directions its text reads along (right) and
// stands up in (up), both unit, and its size in metres; it faces along cross(up, right), away
// from the surface it is laid on.
struct Spot {
  Vector3 center;
  Vector3 right;
  Vector3 up;
  float width = 0.5f, height = 0.25f;
  bool badge = false;  // the class badge rather than the number
};

// A number on each flank (at x = +-half_width), reading from the front on the right and from
// the back on the left as a bystander sees it, centred on (y, z).
void Flanks(std::vector<Spot>& spots, float half_width, float y, float z, float height,
            bool badge = false);
// A number (or the badge) lying on a flat top at `center`, read from behind the vehicle (from
// the chase camera), or from before it when `from_front` (a hood the cab hides from behind).
void Top(std::vector<Spot>& spots, Vector3 center, float height, bool badge = false,
         bool from_front = false);

// One mesh of quads: each spot shows the number's cell or, for a badge, the class's cell.
MeshRef BuildMesh(const std::vector<Spot>& spots, int number_cell, int badge_cell);

}  // namespace decals
}  // namespace fp
