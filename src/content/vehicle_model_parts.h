#pragma once

// What the body builders of each silhouette share: the vehicle's measures
// taken from its wheels and collider, and the materials of this vehicle.
#include "content/vehicle_decals.h"
#include "content/vehicle_model.h"
#include "content/vehicle_model_kit.h"

#include <vector>

namespace fp {

class Transform;

namespace model_parts {

// Measures in the body's frame (x right, y up, z forward), metres.
struct Layout {
  float zf = 1.5f, zr = -1;      // front and rear hub positions along the body
  float rf = 0.5f, rr = 0.8f;    // tyre radii
  float wf = 0.3f, wr = 0.6f;    // tyre widths
  float xf = 0.9f, xr = 1.0f;    // tyre centres off the middle
  float yf = 0.5f, yr = 0.8f;    // hub heights
  float ground = 0;              // where the tyres stand
  bool dual = false;             // twin rear tyres
  Vector3 body_center{0, 1, 0};  // the collider
  Vector3 body_size{1.5f, 1, 4};
  Vector3 driver{0, 1.8f, -0.6f};
  Vector3 hitch{0, 0.7f, -2};
  float front() const { return zf + rf; }  // front of the front tyres
  float rear() const { return zr - rr; }   // back of the rear tyres
};

struct Materials {
  MaterialRef paint, trim, frame, chrome, engine, weights, rim, suit, helmet, glow, glass;
};

// Where and with what the body builders work.
struct Build {
  Scene& scene;
  Transform& body;  // parts of the body go here (the wheelie frame or the vehicle)
  const VehicleModelSpec& spec;
  const VehicleModelRig& rig;
  Layout at;
  Materials m;
  std::vector<Vector3> stacks;       // exhaust points in the body's frame
  std::vector<decals::Spot> decals;  // where the body builder lays numbers and badges
};

GameObject* Put(Build& b, const char* name, const MeshRef& mesh, const MaterialRef& material,
                Vector3 position = {0, 0, 0}, Vector3 scale = {1, 1, 1}, Vector3 euler = {0, 0, 0});

// Shared pieces, placed by the body builders.
void FrontWeights(Build& b, float z_face, float y, float width);
void WheelieBars(Build& b, float length);
void RollCage(Build& b, Vector3 seat, float width, float height);
void Engine(Build& b, ModelEngine kind, Vector3 center, float scale);
void Turbos(Build& b, int count, Vector3 first, Vector3 step, float size);
void Stacks(Build& b, float diameter, float base_y);
void Seat(Build& b, Vector3 at, float width);

// One builder per silhouette.
void PickupBody(Build& b);
void TBucketBody(Build& b);
void SemiBody(Build& b);
void TractorBody(Build& b);
void ModifiedBody(Build& b);
void GardenBody(Build& b);

}  // namespace model_parts
}  // namespace fp
