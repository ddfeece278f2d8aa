#pragma once

#include "engine/render/material.h"

#include <memory>

namespace fp {

// The looks every pulling vehicle shares: chrome stacks, lugged black tyres
// and yellow rims.
inline MaterialRef MakeChromeMaterial() {
  MaterialRef m = MakeLitMaterial("Chrome", {0.92f, 0.92f, 0.95f, 1});
  m->metallic = 1;
  m->smoothness = 0.85f;
  return m;
}

inline MaterialRef MakeTyreMaterial() {
  auto m = std::make_shared<Material>("Tyre", ShaderKind::tyre);
  m->color = {0.10f, 0.10f, 0.10f, 1};
  m->smoothness = 0.32f;
  m->SetFloat("_BumpPower", 0.6f);
  m->SetFloat("_Lights", 0.15f);
  return m;
}

inline MaterialRef MakeRimMaterial() {
  MaterialRef m = MakeLitMaterial("Rim", {0.90f, 0.80f, 0.20f, 1});
  m->smoothness = 0.65f;
  m->metallic = 0.3f;
  return m;
}

}  // namespace fp
