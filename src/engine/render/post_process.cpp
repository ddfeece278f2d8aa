#include "engine/render/post_process.h"

#include "engine/render/quality.h"

namespace fp {

PostProcessProfile PostProcessProfile::Medium() { return {}; }

PostProcessProfile PostProcessProfile::High() {
  PostProcessProfile p;
  p.bloom = true;
  p.ambientOcclusion = true;
  return p;
}

PostEffects ResolvePostEffects(const PostProcessProfile* profile, const QualityLevel& quality) {
  PostEffects out;
  if (!profile || !quality.postProcessing) return out;
  out.settings = *profile;
  out.toneMapping = profile->toneMapping;
  out.antialiasing = profile->antialiasing;
  out.vignette = profile->vignette && profile->vignetteIntensity > 0;
  out.bloom = profile->bloom && quality.bloom && profile->bloomIntensity > 0;
  out.ambientOcclusion = profile->ambientOcclusion && quality.ambientOcclusion &&
                         profile->aoIntensity > 0;
  out.enabled = out.toneMapping || out.antialiasing || out.vignette || out.bloom ||
                out.ambientOcclusion;
  return out;
}

}  // namespace fp
