/*
 * Enters each renderer in the shared registry as it is constructed and takes it out as it is
 * destroyed, so all() lists the live ones. The getters cope with a null mesh or material.
 * CreateMeshObject builds a placed object and attaches a renderer to it.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/scene.h"
#include "engine/render/registry.h"

namespace fp {

MeshRenderer::MeshRenderer() {
  RenderRegistry<MeshRenderer>::Add(this, render_slot_);
}

MeshRenderer::MeshRenderer(MeshRef m, MaterialRef mat)
    : mesh(std::move(m)), material(std::move(mat)) {
  RenderRegistry<MeshRenderer>::Add(this, render_slot_);
}

MeshRenderer::~MeshRenderer() {
  // Uses the slot that Add was given for this renderer, so the two calls must stay paired.
  RenderRegistry<MeshRenderer>::Remove(this, render_slot_);
}

const Material& MeshRenderer::sharedMaterial() const {
  return material ? *material : *DefaultMaterial();
}

Bounds MeshRenderer::worldBounds() const {
  // A renderer without a mesh has nothing to place.
  if (!mesh) return Bounds::Empty();
  return mesh->bounds().Transformed(transform().localToWorldMatrix());
}

const std::vector<MeshRenderer*>& MeshRenderer::all() {
  return RenderRegistry<MeshRenderer>::All();
}

GameObject* CreateMeshObject(Scene& scene, std::string name, MeshRef mesh, MaterialRef material,
                             Vector3 position, Vector3 scale, Transform* parent) {
  GameObject* object = scene.CreateGameObject(std::move(name), parent);
  object->transform().SetLocalPosition(position);
  object->transform().SetLocalScale(scale);
  object->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
  return object;
}

}  // namespace fp
