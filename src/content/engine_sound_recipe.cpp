/*
 * Reads the figures for each engine kind's sound from TOML and serves them to the game.
 * ParseEngineRecipes goes through the kinds, and the Read functions take each one's voice and its
 * four runs, gathering problems in one list instead of stopping at the first. Any problem added
 * during the parse voids the whole result. GameEngineRecipe loads the game's file once and gives
 * every kind the same plain recipe if that fails.
 */
#include "content/engine_sound_recipe.h"

#include "content/toml_reader.h"
#include "engine/core/log.h"
#include "engine/platform/paths.h"

namespace fp {
namespace {

// A constant, or [[time s, value], ...] points.
synth::Curve ReadCurve(const TomlReader& r, std::string_view key, double lo, double hi) {
  // Only a value that is present and not an array is read as a constant. A missing key goes on to
  // the points below, whose error text describes both forms.
  const toml::node* node = r.table() ? r.table()->get(key) : nullptr;
  if (node && !node->is_array()) return synth::Curve(r.Number(key, lo, hi, ""));
  const std::string what = "a number from " + Num(lo) + " to " + Num(hi) +
                           ", or [[time s, value], ...] points with times of 0 or more";
  std::vector<std::pair<float, float>> points;
  for (const std::vector<float>& p : r.Rows(key, 2, 1, what)) {
    // With the rpm limits of 0 to 1.2, the point [0.5, 1.3] is refused. The first bad point ends
    // the read, and the flat zero curve is only there to return something.
    if (p[0] < 0 || p[1] < lo || p[1] > hi) {
      r.Fail(key, what);
      return synth::Curve(0.0f);
    }
    points.emplace_back(p[0], p[1]);
  }
  return synth::Curve(std::move(points));
}

EngineRun ReadRun(const TomlReader& r) {
  EngineRun run;
  run.seconds = r.Number("seconds", 0.1, 30, "s");
  run.looped = r.Bool("looped");
  // Speed is a fraction of the top speed and may go 20% over it, while load stops at 1.
  run.rpm = ReadCurve(r, "rpm", 0, 1.2);
  run.load = ReadCurve(r, "load", 0, 1);
  return run;
}

Resonance ReadResonance(const TomlReader& r, std::string_view key) {
  const std::vector<float> v = r.Floats(key, 3, 3, "[hz, q, gain]");
  // A failed read may give fewer than three numbers, so the size is tested before indexing.
  return v.size() == 3 ? Resonance{v[0], v[1], v[2]} : Resonance{1000, 1, 0};
}

PistonVoice ReadPiston(const TomlReader& r) {
  PistonVoice p;
  p.cylinders = r.Integer("cylinders", 1, 32, "firings per cycle of two turns");
  p.max_rpm = r.Number("max_rpm", 500, 20000, "rpm");
  p.firing_gain = r.Floats("firing_gain", 1, 32, "a strength for each firing of a cycle");
  p.firing_delay = r.Floats("firing_delay", 0, 32, "a lateness for each firing, in intervals");
  p.jitter = r.Number("jitter", 0, 1, "");
  p.thump_hz = r.Number("thump_hz", 20, 5000, "Hz");
  p.thump_gain = r.Number("thump_gain", 0, 10, "");
  for (const std::vector<float>& b : r.Rows("body", 3, 0, "[[hz, q, gain], ...] resonances"))
    p.body.push_back({b[0], b[1], b[2]});
  p.body_gain = r.Number("body_gain", 0, 10, "");
  p.hiss_gain = r.Number("hiss_gain", 0, 10, "");
  p.hiss_decay_ms = r.Number("hiss_decay_ms", 0.1, 100, "ms");
  p.hiss_band = ReadResonance(r, "hiss_band");
  p.knock_gain = r.Number("knock_gain", 0, 10, "");
  p.knock = ReadResonance(r, "knock");
  p.whine_gain = r.Number("whine_gain", 0, 10, "");
  p.whine_order = r.Number("whine_order", 0, 100, "multiples of the crank speed");
  p.drive = r.Number("drive", 0, 20, "");
  p.lowpass_hz = r.Number("lowpass_hz", 100, 15000, "Hz");
  p.pop_rate = r.Number("pop_rate", 0, 100, "backfires a second");
  return p;
}

TurbineVoice ReadTurbine(const TomlReader& r) {
  TurbineVoice t;
  t.whine_hz = r.Number("whine_hz", 100, 15000, "Hz");
  for (const std::vector<float>& p : r.Rows("partials", 2, 1, "[[ratio to the whine, gain], ...]"))
    t.partials.emplace_back(p[0], p[1]);
  t.roar_hz = r.Number("roar_hz", 20, 10000, "Hz");
  t.roar_q = r.Number("roar_q", 0.1, 50, "");
  t.roar_gain = r.Number("roar_gain", 0, 10, "");
  t.hiss_gain = r.Number("hiss_gain", 0, 10, "");
  t.hum_hz = r.Number("hum_hz", 10, 1000, "Hz");
  t.hum_gain = r.Number("hum_gain", 0, 10, "");
  return t;
}

// What a faulty file leaves a kind with: a plain engine whose loops still loop.
EngineRecipe FallbackRecipe() {
  EngineRecipe r;
  // The values follow EngineRun's order: rpm, load, seconds, looped. The launch, for example,
  // climbs from 0.3 to 0.9 of top speed in the first of its 4 seconds. The voice stays at
  // PistonVoice's defaults.
  r.loop = {synth::Curve(0.5f), synth::Curve(0.5f), 2, true};
  r.launch = {synth::Curve({{0, 0.3f}, {1, 0.9f}}), synth::Curve(1.0f), 4, false};
  r.pull = {synth::Curve(0.85f), synth::Curve(1.0f), 3, true};
  r.rundown = {synth::Curve({{0, 0.8f}, {3, 0.2f}}), synth::Curve(0.1f), 4.5f, false};
  return r;
}

}  // namespace

std::optional<EngineRecipes> ParseEngineRecipes(std::string_view text, const std::string& file,
                                                std::vector<std::string>& problems) {
  // The caller's list may already hold problems, so success means that none were added, not that
  // the list is empty.
  const size_t before = problems.size();
  std::optional<toml::table> table = ParseToml(text, file, problems);
  if (!table) return std::nullopt;
  const TomlReader root(&*table, "", file, problems);
  EngineRecipes recipes;
  for (size_t i = 0; i < recipes.size(); ++i) {
    // The same index picks the table's name and the slot in `recipes`, which keeps the two in
    // kAllEngineSoundKinds' order.
    const TomlReader r = root.Sub(EngineSoundKindName(kAllEngineSoundKinds[i]));
    if (!r.table()) continue;
    EngineRecipe& recipe = recipes[i];
    recipe.turbine = r.Choice("voice", {"piston", "turbine"}) == "turbine";
    recipe.seed = static_cast<uint32_t>(r.Integer("seed", 0, 999999, ""));
    if (recipe.turbine)
      recipe.jet = ReadTurbine(r);
    else
      recipe.piston = ReadPiston(r);
    recipe.loop = ReadRun(r.Sub("loop"));
    recipe.launch = ReadRun(r.Sub("launch"));
    recipe.pull = ReadRun(r.Sub("pull"));
    recipe.rundown = ReadRun(r.Sub("rundown"));
  }
  if (problems.size() != before) return std::nullopt;
  return recipes;
}

const EngineRecipe& GameEngineRecipe(EngineSoundKind kind) {
  // A static local is set up once, on the first call, so later edits to the file are not seen
  // until the next start, and the references returned stay valid while the program runs.
  static const EngineRecipes recipes = [] {
    const std::filesystem::path path = ContentDir() / "sounds" / "engines.toml";
    std::vector<std::string> problems;
    std::optional<EngineRecipes> read;
    // A file that cannot be read leaves `read` empty and ends in the same fallback as one that
    // does not parse.
    if (std::optional<std::string> text = ReadTextFile(path, problems))
      read = ParseEngineRecipes(*text, path.string(), problems);
    for (const std::string& problem : problems) Log::Error(problem);
    if (read) return *read;
    EngineRecipes fallback;
    fallback.fill(FallbackRecipe());
    return fallback;
  }();
  // The kind is found by searching the list, so its enum value need not equal its position. A kind
  // not in the list gets the first recipe.
  for (size_t i = 0; i < recipes.size(); ++i)
    if (kAllEngineSoundKinds[i] == kind) return recipes[i];
  return recipes[0];
}

}  // namespace fp
