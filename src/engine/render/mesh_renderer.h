#pragma once

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/registry.h"

#include <string>
#include <vector>

namespace fp {

class Scene;

// Draws a mesh with a material at its object's placement. Renderers that share
// both mesh and material are drawn together in one instanced call.
class MeshRenderer : public Component {
 public:
  MeshRenderer();
  MeshRenderer(MeshRef mesh, MaterialRef material);
  ~MeshRenderer() override;

  MeshRef mesh;
  MaterialRef material;  // null draws with DefaultMaterial()
  bool castShadows = true;
  bool receiveShadows = true;

  const Material& sharedMaterial() const;
  // The mesh's box in world space at the object's current placement.
  Bounds worldBounds() const;

  static const std::vector<MeshRenderer*>& all();

 private:
  RenderSlot render_slot_;
};

// Creates an object with a MeshRenderer: placed at `position` under `parent`
// (local values when there is a parent), scaled by `scale`.
GameObject* CreateMeshObject(Scene& scene, std::string name, MeshRef mesh, MaterialRef material,
                             Vector3 position, Vector3 scale = {1, 1, 1},
                             Transform* parent = nullptr);

}  // namespace fp
