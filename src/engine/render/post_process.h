#pragma once

#include "engine/core/component.h"

#include <memory>
#include <string>
#include <string_view>

namespace fp {

struct QualityLevel;

// The look of a camera's picture after the scene is drawn. A game keeps one
// profile per quality (Medium(), High()) and hands it to the camera's
// PostProcessLayer.
struct PostProcessProfile {
  bool toneMapping = true;
  float exposure = 1.0f;     // multiplies the scene's light before the tone curve
  bool antialiasing = true;  // FXAA on the finished picture
  bool vignette = true;
  float vignetteIntensity = 0.28f;  // darkening in the corners, 0..1
  bool bloom = false;
  float bloomThreshold = 1.0f;  // scene light above which surfaces glow
  float bloomIntensity = 0.5f;
  bool ambientOcclusion = false;
  float aoRadius = 0.7f;  // m
  float aoIntensity = 0.9f;

  // Tone mapping, anti-aliasing and vignette.
  static PostProcessProfile Medium();
  // Medium plus bloom and ambient occlusion.
  static PostProcessProfile High();
};

// Profiles by name, for scene data that names them ("PP_med"). "Medium" and
// "High" are there from the start; a game registers its own next to them.
class PostProcessProfiles {
 public:
  // Null when no profile has that name.
  static std::shared_ptr<const PostProcessProfile> Find(std::string_view name);
  static void Register(std::string name, PostProcessProfile profile);
  static void Reset();  // back to the two built-in ones
};

// Put on a camera's object to give its picture a profile. Without a profile
// (or at a quality level without post-processing) the camera draws straight
// to the screen.
class PostProcessLayer : public Component {
 public:
  std::shared_ptr<const PostProcessProfile> profile;
};

// The effects that actually run for a profile at a quality level: the level
// can take effects away, never add them.
struct PostEffects {
  bool enabled = false;  // any pass at all; false draws straight to the screen
  bool toneMapping = false;
  bool antialiasing = false;
  bool vignette = false;
  bool bloom = false;
  bool ambientOcclusion = false;
  PostProcessProfile settings;
};
PostEffects ResolvePostEffects(const PostProcessProfile* profile, const QualityLevel& quality);

}  // namespace fp
