/*
 * Reads the game's skies from TOML and gives them to the engine. ParseSkyPresets checks every
 * field of every sky and collects the problems, and UseGameSkies runs it once on skies.toml, logs
 * what it found and passes on either the full list or an empty one.
 */
#include "content/sky_presets.h"

#include "content/toml_reader.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"

namespace fp {

std::optional<std::vector<SkyMaterial>> ParseSkyPresets(std::string_view text,
                                                        const std::string& file,
                                                        std::vector<std::string>& problems) {
  // The caller's list may already hold problems, so success is judged by whether this call added
  // more.
  const size_t before = problems.size();
  std::optional<toml::table> table = ParseToml(text, file, problems);
  if (!table) return std::nullopt;
  const TomlReader root(&*table, "", file, problems);
  std::vector<SkyMaterial> skies;
  for (const TomlReader& r : root.List("skies", true)) {
    SkyMaterial s;  // its figures are the defaults of whatever a sky leaves out
    s.name = r.Text("name");
    // Compares with the skies read so far, so of two equal names the later one is reported. Empty
    // names are not compared.
    for (const SkyMaterial& other : skies)
      if (!s.name.empty() && other.name == s.name) r.Fail("name", "a name no other sky has");
    s.night = r.Bool("night", s.night);
    s.zenith = r.Colour("zenith", s.zenith);
    s.horizon = r.Colour("horizon", s.horizon);
    s.ground = r.Colour("ground", s.ground);
    s.sunColor = r.Colour("sun_color", s.sunColor);
    s.sunSize = r.Number("sun_size", 0, 20, "degrees", s.sunSize);
    s.sunGlow = r.Number("sun_glow", 0, 10, "", s.sunGlow);
    s.cloudCover = r.Number("cloud_cover", 0, 1, "0 clear .. 1 overcast", s.cloudCover);
    s.cloudColor = r.Colour("cloud_color", s.cloudColor);
    s.stars = r.Number("stars", 0, 1, "0 none .. 1 a dark country sky", s.stars);
    s.moonPhase = r.Number("moon_phase", 0, 1, "0 new .. 1 full", s.moonPhase);
    s.suggested_ambient = r.Colour("suggested_ambient", s.suggested_ambient);
    s.suggested_fog = r.Colour("suggested_fog", s.suggested_fog);
    s.suggested_fog_density =
        r.Number("suggested_fog_density", 0, 1, "per m", s.suggested_fog_density);
    // The key is optional, so its presence is tested first; without it the vector stays empty and
    // the default angles remain.
    const std::vector<float> euler =
        r.Has("suggested_light_euler")
            ? r.Floats("suggested_light_euler", 3, 3, "3 numbers [pitch down, yaw, roll] degrees")
            : std::vector<float>{};
    if (euler.size() == 3) s.suggested_light_euler = {euler[0], euler[1], euler[2]};
    s.suggested_light_color = r.Colour("suggested_light_color", s.suggested_light_color);
    s.suggested_light_intensity =
        r.Number("suggested_light_intensity", 0, 20, "", s.suggested_light_intensity);
    skies.push_back(std::move(s));
  }
  // Added only when nothing else went wrong, so an empty list is not reported on top of its real
  // cause.
  if (skies.empty() && problems.size() == before) root.Fail("skies", "at least one sky");
  // One problem rejects the whole list: with ten skies and a single bad colour, none is returned.
  if (problems.size() != before) return std::nullopt;
  return skies;
}

void UseGameSkies() {
  // The static's initialiser does the work, so it runs at the first call only; the value itself
  // carries nothing.
  static const bool given = [] {
    const std::filesystem::path path = ContentDir() / "skies.toml";
    std::vector<std::string> problems;
    std::optional<std::vector<SkyMaterial>> skies;
    if (std::optional<std::string> text = ReadTextFile(path, problems))
      skies = ParseSkyPresets(*text, path.string(), problems);
    for (const std::string& problem : problems) Log::Error(problem);
    // Called after a failure too, with an empty list.
    Skies::SetPresets(skies ? std::move(*skies) : std::vector<SkyMaterial>{});
    return true;
  }();
  (void)given;
}

}  // namespace fp
