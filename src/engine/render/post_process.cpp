/*
 * Holds named post-processing profiles and works out which effects run for a profile at a quality
 * level. Profiles sit in one map that starts with the two built-in ones and is reached through
 * Profiles().
 */
#include "engine/render/post_process.h"

#include "engine/render/quality.h"

#include <map>

namespace fp {
namespace {

using ProfileMap = std::map<std::string, std::shared_ptr<const PostProcessProfile>, std::less<>>;

ProfileMap BuiltInProfiles() {
  ProfileMap m;
  m["Medium"] = std::make_shared<const PostProcessProfile>(PostProcessProfile::Medium());
  m["High"] = std::make_shared<const PostProcessProfile>(PostProcessProfile::High());
  return m;
}

ProfileMap& Profiles() {
  // Built on first use, so the map is ready even for a call made during static initialisation.
  static ProfileMap profiles = BuiltInProfiles();
  return profiles;
}

}  // namespace

std::shared_ptr<const PostProcessProfile> PostProcessProfiles::Find(std::string_view name) {
  const auto it = Profiles().find(name);
  return it == Profiles().end() ? nullptr : it->second;
}

void PostProcessProfiles::Register(std::string name, PostProcessProfile profile) {
  // Replaces the stored pointer, not the profile behind it, so whoever holds an earlier result of
  // Find keeps the old settings.
  Profiles()[std::move(name)] = std::make_shared<const PostProcessProfile>(profile);
}

void PostProcessProfiles::Reset() {
  Profiles() = BuiltInProfiles();
}

PostProcessProfile PostProcessProfile::Medium() {
  return {};
}

PostProcessProfile PostProcessProfile::High() {
  PostProcessProfile p;
  p.bloom = true;
  p.ambientOcclusion = true;
  return p;
}

PostEffects ResolvePostEffects(const PostProcessProfile* profile, const QualityLevel& quality) {
  PostEffects out;
  if (!profile || !quality.postProcessing) return out;
  // Copied whole, so its switches may be on where the level forbids the effect; the flags in `out`
  // decide what runs.
  out.settings = *profile;
  out.toneMapping = profile->toneMapping;
  out.antialiasing = profile->antialiasing;
  out.vignette = profile->vignette && profile->vignetteIntensity > 0;
  // An intensity of 0 counts as off, so a pass that would change nothing does not set `enabled`.
  out.bloom = profile->bloom && quality.bloom && profile->bloomIntensity > 0;
  out.ambientOcclusion =
      profile->ambientOcclusion && quality.ambientOcclusion && profile->aoIntensity > 0;
  out.enabled =
      out.toneMapping || out.antialiasing || out.vignette || out.bloom || out.ambientOcclusion;
  return out;
}

}  // namespace fp
