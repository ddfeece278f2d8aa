/*
 * Plays a pull contest in a headless copy of the game and turns what happened into reports.
 * RunContest checks the options, starts the app in the garage, gives the scene controller its
 * choice of vehicle and then alternates a bot tick with a game frame. In each track scene it
 * attaches components that gather figures per physics step, while Observe notes the changes of
 * status once a frame; MakeReport joins the two when results appear or time runs out. The rest
 * writes reports as JSON or text and reads the JSON back. The engine's clock, random state, scenes
 * and preferences are global, so contests must run one after another.
 */
#include "tools/pull_sim.h"

#include "content/game_settings.h"
#include "content/scenes.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/platform/app.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/career/class_points.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/replay/replay_recorder.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <type_traits>

namespace fp {
namespace {

using WallClock = std::chrono::steady_clock;

// Frames run in the garage before its SceneController is looked up and given the contest.
constexpr int kGarageFrames = 2;
// Frames to wait for the track scene after asking for it.
constexpr int kSceneWaitFrames = 30;
constexpr Color kPlayerRowColor{0, 0, 1, 1};  // the results row of the player

// The game's seed for a track scene of the contest: the pull, or its pull-off.
uint64_t SceneSeed(uint64_t seed, int pulloff) {
  // Unsigned arithmetic wraps, so every seed is allowed. The added constant keeps seed 0 from
  // giving the pull-off the same seed as the pull.
  return pulloff ? seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull : seed;
}

double Seconds(WallClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

constexpr float kRadToDeg = 57.29578f;

// Samples every physics step of the pulled vehicle: the trace rows and the peaks.
class PullRecorder : public Component {
 public:
  // Must be set before the first FixedUpdate, which dereferences it unchecked; RunContest does so
  // right after adding the component.
  Controller* controller = nullptr;
  // Not owned, and null when no rows are wanted; the peaks are kept either way.
  std::ofstream* trace = nullptr;
  // Taken off the fixed time, so the t column counts from the scene's load rather than from the
  // app's start.
  double scene_start = 0;
  float peak_rpm = 0, peak_temp = 0, peak_psi = 0;
  float peak_power_cv = 0;
  float lane_x_max = 0;
  int64_t steps = 0;
  bool stopped = false;  // the pull has been reported; the scene's last frames are not its

  // Steps without a vehicle or drivetrain are neither counted nor traced. The peaks freeze once
  // the pull is finished, while the step count and the trace run on until `stopped` is set.
  void FixedUpdate() override {
    if (stopped) return;
    Controller& c = *controller;
    Drivetrain* dt = c.dt.get();
    if (!dt || !c.vehicle) return;
    ++steps;
    if (c.pulling_status != Pull_Statuses::finished) {
      peak_rpm = std::max(peak_rpm, dt->rpm);
      peak_temp = std::max(peak_temp, dt->engine_temp);
      peak_psi = std::max(peak_psi, dt->turbo_psi);
      // Power counts in the pulling state alone, so revving on the line or in the starting state
      // does not set the peak. The lane offset below also takes in the starting state.
      if (c.pulling_status == Pull_Statuses::pulling) {
        peak_power_cv = std::max(peak_power_cv, dt->deliveredPower);
      }
      if (c.pulling_status != Pull_Statuses::idle)
        lane_x_max = std::max(lane_x_max, std::abs(c.vehicle->transform().position().x));
    }
    if (!trace) return;
    // A vehicle without these parts is traced with a clutch input of 1, and one without a sled
    // controller with a load of 0.
    const float clutch = c.vc && c.vc->acc ? c.vc->acc->clutchInput : 1.0f;
    const float load = c.sled_controller ? c.sled_controller->mass : 0.0f;
    // The driven tyres together: their load, force, mean slip and mean tread speed; the
    // load on the others; the body's pitch (nose up) and yaw (towards +x), degrees.
    float drive_load = 0, drive_fx = 0, drive_slip = 0, drive_tread = 0, all_load = 0;
    for (const Wheel* w : dt->poweredWheels) {
      drive_load += w->normalForce;
      drive_fx += w->Fx;
      drive_slip += w->slipRatio;
      drive_tread += w->wheelTireVelo;
    }
    // The sums become means only if there are driven wheels, which avoids a division by zero. Load
    // and force stay sums.
    if (const size_t n = dt->poweredWheels.size(); n > 0) {
      drive_slip /= static_cast<float>(n);
      drive_tread /= static_cast<float>(n);
    }
    // Takes in the driven wheels too, which is why the last column subtracts drive_load.
    if (const Axles* axles = c.vehicle->GetComponentInChildren<Axles>())
      for (const Wheel* w : axles->allWheels) all_load += w->normalForce;
    const Vector3 forward = c.vehicle->transform().forward();
    // Rounding can leave a unit vector's y a hair above 1, for which asin gives NaN; the clamp
    // prevents that.
    const float pitch_deg = std::asin(std::clamp(forward.y, -1.0f, 1.0f)) * kRadToDeg;
    // Facing +z is 0 degrees and facing +x is 90.
    const float yaw_deg = std::atan2(forward.x, forward.z) * kRadToDeg;
    char row[320];
    // The 19 values must keep the order of the header line that RunContest writes. A row too long
    // for the buffer would be cut, not overrun it.
    std::snprintf(row, sizeof row,
                  "%.3f,%.4f,%.4f,%.4f,%.1f,%.4f,%.4f,%.4f,%.4f,%.1f,%.1f,%d,%.3f,%.3f,%.1f,%.1f,"
                  "%.4f,%.4f,%.1f\n",
                  Time::fixedTimeAsDouble - scene_start, c.vehicle->transform().position().z,
                  c.SledZ(), dt->velo, dt->rpm, dt->engine_temp, dt->turbo_psi, clutch,
                  dt->throttle, load, dt->deliveredPower, dt->gear, pitch_deg, yaw_deg, drive_load,
                  drive_fx, drive_slip, drive_tread, all_load - drive_load);
    *trace << row;
  }
};

// Takes each float's bits from the lowest byte up by shifting, so the host's byte order does not
// matter. Equality is bitwise: 0.0 and -0.0 hash differently, and so do the same values in another
// order.
uint64_t HashFloats(std::initializer_list<float> values) {
  uint64_t h = 1469598103934665603ull;
  for (float v : values) {
    uint32_t bits;
    // Copying the bytes is the defined way to see a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// The process id keeps parallel processes apart, and the counter keeps apart the contests of one
// process.
std::filesystem::path MakeDataDir() {
  static int counter = 0;
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec) /
             ("fullpull-pullsim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A folder kept after a failed start may bear the same name if the system has reused the process
  // id, so old contents go first.
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// Follows one track scene from its first frame to its results.
struct PullWatch {
  // Also tells one scene from the next: RunContest begins a new watch when the controller it finds
  // is not this one.
  Ref<Controller> controller;
  // Null until the vehicle exists; a report made before then keeps its zero peaks and energy.
  PullRecorder* recorder = nullptr;
  EnergyLedger* ledger = nullptr;
  // The status at the previous Observe, from which ClassifyEnd learns what state the pull ended
  // from.
  Pull_Statuses last_status = Pull_Statuses::idle;
  double scene_start = 0;
  // Negative means it has not happened yet, here and in finished_at.
  double left_line = -1;  // game time the pull left idle
  double finished_at = -1;
  float finish_ft = 0;  // the sled's distance in the frame the pull was finished
  WallClock::time_point wall_start;
  // The balances at the scene's load; the report gives the differences from them.
  int money_before = 0, points_before = 0;
  std::string end, message;
  // The scene lives on for some frames after its report, and this keeps it from being reported
  // twice.
  bool reported = false;
};

// The first match wins, so the order is the priority: a failure flag beats the message, and the
// message beats the guess from the status. With no flag and no known message, a pull that goes
// from starting straight to finished is "bogged", even if the throttle was lifted too. The message
// is matched by its words, so rewording it in the game moves such ends to a later case.
std::string_view ClassifyEnd(const Controller& c, Pull_Statuses before) {
  if (c.oob) return kEndOutOfBounds;
  if (c.explosion) return kEndExplosion;
  if (c.broken) return kEndBrokenAxle;
  if (c.message_label && c.message_label->gameObject().activeInHierarchy()) {
    const std::string& text = c.message_label->text;
    if (text.find("Killed") != std::string::npos) return kEndKilled;
    if (text.find("No Boost") != std::string::npos) return kEndNoBoost;
  }
  if (before == Pull_Statuses::starting) return kEndBogged;
  if (c.vc && c.vc->throttle_timer > 3) return kEndLifted;
  return kEndStopped;
}

// Must run once per frame, after the frame. Both times are latched at first sight, so later frames
// cannot move them. A pull going from idle to finished between two calls gets the same time for
// both, hence a duration of 0.
void Observe(PullWatch& w, Controller& c) {
  const double now = Time::timeAsDouble;
  if (w.left_line < 0 && c.pulling_status != Pull_Statuses::idle) w.left_line = now;
  if (w.finished_at < 0 && c.pulling_status == Pull_Statuses::finished) {
    w.finished_at = now;
    w.finish_ft = MetresToFeet(c.SledZ());
    w.end = ClassifyEnd(c, w.last_status);
    if (c.message_label && c.message_label->gameObject().activeInHierarchy())
      w.message = c.message_label->text;
  }
  // Has to come last, since ClassifyEnd above needs the status of the frame before.
  w.last_status = c.pulling_status;
}

// Exact, alpha included, so a row in a slightly different shade is not taken for the player's.
bool SameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The place is read off the results board: the player's colour in row index 2 means place 3, and 0
// means no such row.
int PlayerPlace(const Controller& c) {
  int place = 0;
  for (size_t i = 0; i < c.results.size(); ++i)
    if (c.results[i] && SameColor(c.results[i]->style.color, kPlayerRowColor))
      place = static_cast<int>(i) + 1;
  return place;
}

// Also called for a pull given up on, so each figure needs a fallback. It must run before anything
// moves the scene on, because it reads the live controller, clock and preferences.
PullReport MakeReport(const PullSimOptions& o, std::string_view vehicle_class, PullWatch& w,
                      Controller& c, const DriverBot& bot) {
  PullReport r;
  r.vehicle = o.vehicle;
  r.vehicle_class = vehicle_class;
  r.level = o.level;
  r.skill = BotSkillName(o.skill);
  r.upgrades = o.upgrades;
  r.seed = o.seed;
  // Before any result is out, the sled's present position stands in for the distance.
  r.distance_ft = c.results_produced > 0 ? c.pull_distance : MetresToFeet(c.SledZ());
  // An empty end means Observe never saw the pull finish. The status it is stuck in then names the
  // reason: idle, starting, or else a timeout under way.
  if (!w.end.empty())
    r.end = w.end;
  else
    r.end = c.pulling_status == Pull_Statuses::idle       ? kEndNoStart
            : c.pulling_status == Pull_Statuses::starting ? kEndStuck
                                                          : kEndTimeout;
  // Prefers the controller's own figure, which is negative while unset, then the one latched by
  // Observe, then the distance above.
  r.finish_ft = c.finish_distance >= 0 ? c.finish_distance
                : w.finished_at >= 0   ? w.finish_ft
                                       : r.distance_ft;
  r.message = w.message;
  // An unfinished pull lasts until now; one that never left the line lasts 0.
  const double end_time = w.finished_at >= 0 ? w.finished_at : Time::timeAsDouble;
  r.duration_s = w.left_line >= 0 ? end_time - w.left_line : 0;
  if (w.recorder) {
    r.peak_rpm = w.recorder->peak_rpm;
    r.peak_temp = w.recorder->peak_temp;
    r.peak_psi = w.recorder->peak_psi;
    r.peak_power_cv = w.recorder->peak_power_cv;
    r.physics_steps = w.recorder->steps;
    r.lane_x_max = w.recorder->lane_x_max;
  }
  if (w.ledger) r.energy = w.ledger->energy;
  if (const Drivetrain* dt = c.dt.get())
    r.rated_power_cv = dt->has_turbo ? dt->original_max_power : dt->maxPower;
  r.place = PlayerPlace(c);
  // Taken as a difference, so money from an earlier pull of the same contest is not counted again.
  r.prize = Prefs::GetInt("player_money") - w.money_before;
  r.points = Prefs::GetInt(ClassPointsKey(vehicle_class)) - w.points_before;
  r.chosen_psi = bot.chosen_psi();
  r.chosen_weight = bot.chosen_weight();
  r.track_wet = c.track_is_wet;
  r.optimal_psi = c.optimal_psi;
  r.optimal_weight = c.optimal_weight;
  r.psi = c.psi ? c.psi->value() : 0;
  r.weight = c.weight ? c.weight->value() : 0;
  r.power_factor = c.vehicle_power_factor;
  r.sim_s = Time::timeAsDouble - w.scene_start;
  r.wall_s = Seconds(WallClock::now() - w.wall_start);
  if (c.vehicle) {
    const Vector3 p = c.vehicle->transform().position();
    const Quaternion q = c.vehicle->transform().rotation();
    // Hashes compare only between builds that keep this list and its order. Without a vehicle the
    // hash stays 0.
    r.state_hash = HashFloats({p.x, p.y, p.z, q.w, q.x, q.y, q.z, c.SledZ(), c.pull_distance});
  }
  return r;
}

// JSON has no NaN or infinity, so these become null, which Read later refuses, leaving the field
// at its old value.
void AppendFloat(std::string& out, double v, int decimals) {
  char buf[64];
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  out += buf;
}

// The shortest text that reads back as the same float.
void AppendExact(std::string& out, float v) {
  char buf[64];
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the text is appended by its end pointer.
  out.append(buf, end);
}

// The game's recording of the pull whose results are out: the recorder keeps it in the frame
// of the results or the one after.
std::optional<Replay> TakeRecording(App& app, float frame_time) {
  // Looks, then runs a frame and looks again. This advances the game, so the report has to be made
  // beforehand.
  for (int i = 0; i < 2; ++i) {
    GameObject* object = GameObject::Find("ReplayRecorder");
    ReplayRecorder* recorder = object ? object->GetComponent<ReplayRecorder>() : nullptr;
    // With no recording under way, waiting would not help, so no frame is spent.
    if (!recorder || !recorder->recording()) return std::nullopt;
    if (recorder->finished()) return recorder->finished();
    app.RunFrame(frame_time);
  }
  return std::nullopt;
}

}  // namespace

// A catalogue entry without a folder cannot be pulled and counts as unknown. The view does not own
// its text.
std::string_view PullableVehicleClass(std::string_view vehicle) {
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles)
    if (v.id == vehicle && !v.folder.empty()) return v.class_name;
  return {};
}

std::vector<std::string_view> PullableVehicles() {
  std::vector<std::string_view> ids;
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles)
    if (!v.folder.empty()) ids.push_back(v.id);
  return ids;
}

// Everything checkable is checked before the app starts, and a failure is returned in `error`
// rather than thrown. Pulls reported before a later failure stay in the result.
PullSimResult RunContest(const PullSimOptions& o) {
  PullSimResult result;
  const std::string_view vehicle_class = PullableVehicleClass(o.vehicle);
  if (vehicle_class.empty()) {
    result.error = "no vehicle \"" + o.vehicle + "\" that can be pulled";
    return result;
  }
  if (LevelIndex(o.level) < 0) {
    result.error = "no competition level \"" + o.level + "\"";
    return result;
  }
  if (o.upgrades < 0 || o.upgrades > 12 * kMaxUpgradeLevel) {
    result.error = "upgrades must be 0 to " + std::to_string(12 * kMaxUpgradeLevel);
    return result;
  }
  if (o.frame_steps < 0 || o.frame_steps > 25) {
    result.error = "frame steps must be 0 to 25";
    return result;
  }
  // Written as a negated range so that NaN, for which every comparison is false, is refused too.
  if (!(o.physics_dt >= 0.001f && o.physics_dt <= 0.04f)) {
    result.error = "the physics step must be 0.001 to 0.04 s";
    return result;
  }
  // Opened before the app starts, so an unwritable path fails at once and not after a whole
  // contest.
  std::unique_ptr<std::ofstream> trace;
  if (!o.trace.empty()) {
    trace = std::make_unique<std::ofstream>(o.trace);
    if (!*trace) {
      result.error = "cannot write the trace " + o.trace.string();
      return result;
    }
    *trace
        << "t,vehicle_z,sled_z,speed_mps,rpm,engine_temp,turbo_psi,clutch_input,throttle,"
           "sled_load_n,engine_power_cv,gear,pitch_deg,yaw_deg,drive_load_n,drive_fx_n,drive_slip,"
           "drive_tread_mps,undriven_load_n\n";
  }

  // Content is registered once per process, however many contests it runs.
  static bool registered = false;
  if (!registered) {
    RegisterContent();
    registered = true;
  }

  const auto wall_start = WallClock::now();
  const std::filesystem::path data_dir = MakeDataDir();
  // Removed after the app has closed it, unless the app could not start: its log tells why.
  struct DataDirRemover {
    const std::filesystem::path& dir;
    bool keep = false;
    // Declared outside the app's block, so it is destroyed after the app on every path out, early
    // returns included.
    ~DataDirRemover() {
      std::error_code ec;
      if (!keep) std::filesystem::remove_all(dir, ec);
    }
  } remover{data_dir};
  AppOptions app_options;
  app_options.headless = true;
  app_options.seed = o.seed;
  app_options.data_dir = data_dir;
  app_options.first_scene = "Garage";
  app_options.settings_schema = kGameSettingsSchema;
  app_options.log_to_stderr = false;
  app_options.simulate_particles = o.particles;
  app_options.throwaway_data = true;  // removed after the contest
  // For example, 5 steps of 0.02 s make frames of 0.1 s; 0 gives frames of 1/30 s whatever the
  // physics step.
  app_options.headless_frame_time = o.frame_steps > 0 ? o.frame_steps * o.physics_dt : 1.0f / 30;
  const float frame_time = app_options.headless_frame_time;

  {
    auto app = std::make_unique<App>(app_options);
    if (!app->Init()) {
      result.error = "the game did not start (see " + (data_dir / "fullpull.log").string() + ")";
      remover.keep = true;
      return result;
    }
    // A frame of the game holds at most a handful of steps; a short step needs more of them.
    Time::fixedDeltaTime = o.physics_dt;
    // Raised if needed so that a long frame is not cut short: 25 steps of 0.02 s need 0.5 s.
    Time::maximumDeltaTime = std::max(Time::maximumDeltaTime, frame_time);
    app->RunFrames(kGarageFrames);
    if (!SceneManager::buildError().empty()) {
      result.error = SceneManager::buildError();
      return result;
    }
    SceneController* sc = FindSceneController();
    if (!sc) {
      result.error = "the garage has no SceneController";
      return result;
    }
    // The choice has to be in place before the routine that switches to the track is started
    // below.
    sc->vehicle_to_pull = o.vehicle;
    sc->competition_class = std::string(vehicle_class);
    sc->competition_level = o.level;
    sc->upgrade_count = o.upgrades;
    const CatalogueVehicle* entry = VehicleCatalogue::Current().Find(o.vehicle);
    sc->no_fi = !entry || !entry->forced_induction();
    sc->StartRoutine(sc->SwitchScenePull());
    result.setup_wall_s = Seconds(WallClock::now() - wall_start);

    DriverBotOptions bot_options;
    bot_options.skill = o.skill;
    // Derived from the contest's seed, so one number repeats the scene and the bot alike.
    bot_options.seed = o.seed * 0x9E3779B97F4A7C15ull + 1;
    bot_options.optimal_sliders = o.optimal_sliders;
    bot_options.psi = o.psi;
    bot_options.weight = o.weight;
    bot_options.steer = o.steer;
    DriverBot bot(bot_options);

    PullWatch watch;
    // True while the pull under way is the one to be thrown away.
    bool discard = o.reload_first;
    int frames_without_pull = 0;
    // The frame in which the first track scene was seen; a reload is lined up with it.
    int64_t first_load_frame = -1;
    for (;;) {
      // The bot acts on the state the last frame left, and the frame then runs with what it did.
      bot.Tick();
      app->RunFrame(frame_time);
      // A half-built track would still pull, with whatever its missing parts leave at their
      // defaults: a broken data file must not pass for a result.
      if (!SceneManager::buildError().empty()) {
        result.error = SceneManager::buildError();
        break;
      }
      Controller* c = watch.controller.get();
      if (!c) {
        GameObject* object = GameObject::FindWithTag("Controller");
        c = object ? object->GetComponent<Controller>() : nullptr;
      }
      // While a load is pending, the controller found may still be the old scene's, so the frame
      // is not observed. The limit is on frames in a row: the 31st gives up.
      if (!c || SceneManager::loadPending()) {
        if (++frames_without_pull > kSceneWaitFrames) {
          result.error = "the track scene did not come up for " + o.vehicle;
          break;
        }
        continue;
      }
      frames_without_pull = 0;
      if (watch.controller.get() != c) {
        // Loaded at the end of the last frame and not yet started: every track scene draws
        // from a seed of its own, so what the garage drew before does not matter and a reload
        // repeats the pull.
        const bool pulloff = !result.pulls.empty() && result.pulls.back().pulloff;
        Random::InitState(SceneSeed(o.seed, pulloff ? 1 : 0));
        if (first_load_frame < 0) first_load_frame = Time::frameCount;
        // Starting afresh also drops the pointers to the components of the old scene's vehicle.
        watch = PullWatch{};
        watch.controller = c;
        watch.scene_start = Time::timeAsDouble;
        watch.wall_start = WallClock::now();
        watch.money_before = Prefs::GetInt("player_money");
        watch.points_before = Prefs::GetInt(ClassPointsKey(vehicle_class));
        continue;
      }
      // The vehicle comes with the controller's start-up, in the scene's first frame.
      if (!watch.recorder && c->vehicle) {
        if (o.on_scene_start) o.on_scene_start(*c);
        watch.recorder = c->vehicle->AddComponent<PullRecorder>();
        watch.recorder->controller = c;
        watch.recorder->trace = discard ? nullptr : trace.get();
        watch.recorder->scene_start = watch.scene_start;
        watch.ledger = c->vehicle->AddComponent<EnergyLedger>();
        watch.ledger->controller = c;
      }
      Observe(watch, *c);
      const double scene_time = Time::timeAsDouble - watch.scene_start;
      // After 46 s with the default limits, a pull still in the starting state is given up, while
      // one under way may go on to 150 s.
      const bool timed_out =
          scene_time > o.time_limit_s ||
          (scene_time > o.start_limit_s && (c->pulling_status == Pull_Statuses::idle ||
                                            c->pulling_status == Pull_Statuses::starting));
      // A scene already reported keeps running here until the next one replaces it.
      if (watch.reported || (c->results_produced == 0 && !timed_out)) continue;

      watch.reported = true;
      PullReport report = MakeReport(o, vehicle_class, watch, *c, bot);
      // Frames still run after the report, for the recording or a scene change, and must add no
      // more steps or rows.
      if (watch.recorder) watch.recorder->stopped = true;
      // Read before the new report is stored, while back() is still the previous pull. A pull-off
      // round is not marked as calling for another.
      report.pulloff_round = !result.pulls.empty() && result.pulls.back().pulloff;
      report.pulloff = !report.pulloff_round && c->sc && c->sc->pulloff_round;
      // A first pull that timed out is reported as it is, not repeated.
      if (discard && !timed_out) {
        // The same pull again in a reloaded scene. The reload is timed so that the new scene
        // meets the physics steps at the same point of the frame as the first one did.
        discard = false;
        // The first pull's results may have called a pull-off; clearing that makes the reloaded
        // scene an ordinary pull.
        if (c->sc) {
          c->sc->pulloff_round = false;
          c->sc->place_results.clear();
        }
        // Suppose the first scene was seen in frame 10 and this is frame 20: 21 - 10 = 11 is no
        // multiple of 3, so one more frame runs, and then 22 - 10 = 12 is.
        const int period = o.frame_steps > 0 ? 1 : 3;  // 3 frames of 1/30 s are 5 steps
        while ((Time::frameCount + 1 - first_load_frame) % period != 0) app->RunFrame(frame_time);
        c->PullAgainButton();
        continue;
      }
      result.pulls.push_back(report);
      // A pull without a recording adds nothing, so the recordings can be fewer than the pulls.
      if (std::optional<Replay> recording = TakeRecording(*app, frame_time))
        result.recordings.push_back(std::move(*recording));
      if (!report.pulloff || timed_out || !o.pulloff) break;
      // Presses the button through the input system, by its name. The loop then runs on until the
      // pull-off's controller shows up as a new one.
      InputScript click;
      if (c->pulloff_button) click.Click(Time::unscaledTimeAsDouble, c->pulloff_button->name());
      Input::AppendScript(std::move(click));
    }
    // The first pull carries the cost of starting the app and the garage.
    if (!result.pulls.empty()) result.pulls.front().wall_s += result.setup_wall_s;
  }
  // Runs once the app is closed. Just the first recording is written, and a failure here makes the
  // whole result an error although the pulls are kept.
  if (!o.record.empty() && result.ok()) {
    std::string error;
    if (result.recordings.empty())
      result.error = "the pull was not recorded, so " + o.record.string() + " is not written";
    else if (!WriteReplayFile(o.record, result.recordings.front(), error))
      result.error = error;
  }
  return result;
}

// The surrounding quotes are part of the result. Valid text beyond ASCII is kept as it is, not
// turned into escapes.
std::string JsonString(std::string_view text) {
  // Bytes that are not UTF-8 (a message is ours, but a vehicle id comes from the command
  // line) become U+FFFD rather than an exception.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ReportJson(const PullReport& r) {
  std::string s = "{";
  // Puts a comma before every key but the first, when the text is still just the opening brace.
  // The comma operator below then appends the value on the same line.
  auto key = [&](std::string_view k) {
    if (s.size() > 1) s += ", ";
    s += JsonString(k);
    s += ": ";
  };
  key("vehicle"), s += JsonString(r.vehicle);
  key("class"), s += JsonString(r.vehicle_class);
  key("level"), s += JsonString(r.level);
  key("upgrades"), s += std::to_string(r.upgrades);
  key("skill"), s += JsonString(r.skill);
  key("seed"), s += std::to_string(r.seed);
  // The distances are written exactly, so a report read back by ParseReportJson has the very same
  // floats; the other figures are rounded.
  key("distance_ft"), AppendExact(s, r.distance_ft);
  key("finish_ft"), AppendExact(s, r.finish_ft);
  key("end"), s += JsonString(r.end);
  key("message"), s += JsonString(r.message);
  key("duration_s"), AppendFloat(s, r.duration_s, 3);
  key("peak_rpm"), AppendFloat(s, r.peak_rpm, 1);
  key("peak_temp"), AppendFloat(s, r.peak_temp, 3);
  key("peak_psi"), AppendFloat(s, r.peak_psi, 2);
  key("peak_power_cv"), AppendFloat(s, r.peak_power_cv, 1);
  key("rated_power_cv"), AppendFloat(s, r.rated_power_cv, 1);
  key("place"), s += std::to_string(r.place);
  key("prize"), s += std::to_string(r.prize);
  key("points"), s += std::to_string(r.points);
  key("pulloff"), s += r.pulloff ? "true" : "false";
  key("pulloff_round"), s += r.pulloff_round ? "true" : "false";
  key("track_wet"), s += r.track_wet ? "true" : "false";
  key("optimal_psi"), AppendFloat(s, r.optimal_psi, 4);
  key("optimal_weight"), AppendFloat(s, r.optimal_weight, 4);
  key("psi"), AppendFloat(s, r.psi, 4);
  key("weight"), AppendFloat(s, r.weight, 4);
  key("power_factor"), AppendFloat(s, r.power_factor, 4);
  key("lane_x_max"), AppendFloat(s, r.lane_x_max, 3);
  key("sim_s"), AppendFloat(s, r.sim_s, 3);
  key("wall_s"), AppendFloat(s, r.wall_s, 4);
  // Sixteen hex digits and the terminator fit. The hash goes out as a string because readers that
  // hold numbers as doubles lose digits above 2^53.
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.state_hash));
  key("state_hash"), s += JsonString(hash);
  key("energy"), s += EnergyJson(r.energy);
  return s + "}";
}

std::string ReportText(const PullReport& r) {
  std::string message = r.message;
  // Line breaks in the game's message would split the report over several lines.
  for (char& ch : message)
    if (ch == '\n') ch = ' ';
  char buf[512];
  // Text beyond 511 characters is cut off.
  std::snprintf(buf, sizeof buf,
                "%s%s (%s) at %s, %d upgrades, %s, seed %llu: %.1f ft in %.1f s, %s%s%s; "
                "peak %.0f rpm, heat %.2f, %.1f psi; place %d, $%d, %d points%s",
                r.pulloff_round ? "pull-off: " : "", r.vehicle.c_str(), r.vehicle_class.c_str(),
                r.level.c_str(), r.upgrades, r.skill.c_str(),
                static_cast<unsigned long long>(r.seed), r.distance_ft, r.duration_s, r.end.c_str(),
                message.empty() ? "" : ": ", message.c_str(), r.peak_rpm, r.peak_temp, r.peak_psi,
                r.place, r.prize, r.points, r.pulloff ? "; pull-off called" : "");
  return buf;
}

namespace {

// The value of `key` if the object has it with the type of `out`; else `out` stays as it was.
template <typename T>
bool Read(const nlohmann::json& object, const char* key, T& out) {
  const auto it = object.find(key);
  if (it == object.end()) return false;
  // bool has to be tested before the integers, because C++ counts it as an integral type. A number
  // is not accepted for a bool, nor 1.5 for an integer.
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) return false;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return false;
  } else if constexpr (std::is_integral_v<T>) {
    if (!it->is_number_integer()) return false;
    if (std::is_unsigned_v<T> && !it->is_number_unsigned()) return false;  // negative
  } else {
    if (!it->is_number()) return false;  // a non-finite figure was written as null
  }
  out = it->get<T>();
  return true;
}

}  // namespace

bool ParseReportJson(std::string_view line, PullReport& r) {
  // A cheap test that skips the other output of a child process before any parsing.
  if (line.empty() || line.front() != '{') return false;
  // Broken JSON gives a discarded value instead of an exception, and the object test below turns
  // it away.
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return false;
  // These keys are required. The chain stops at the first one missing or of the wrong type, so
  // after false `r` may be partly filled and should not be used.
  bool ok = Read(object, "vehicle", r.vehicle) && Read(object, "class", r.vehicle_class) &&
            Read(object, "level", r.level) && Read(object, "upgrades", r.upgrades) &&
            Read(object, "skill", r.skill) && Read(object, "seed", r.seed) &&
            Read(object, "distance_ft", r.distance_ft) && Read(object, "end", r.end) &&
            Read(object, "pulloff", r.pulloff);
  // Optional keys: one that is absent or null leaves its field alone and does not affect the
  // return value.
  Read(object, "message", r.message);
  Read(object, "finish_ft", r.finish_ft);
  Read(object, "duration_s", r.duration_s);
  Read(object, "peak_power_cv", r.peak_power_cv);
  Read(object, "rated_power_cv", r.rated_power_cv);
  Read(object, "place", r.place);
  Read(object, "prize", r.prize);
  Read(object, "points", r.points);
  Read(object, "pulloff_round", r.pulloff_round);
  Read(object, "sim_s", r.sim_s);
  Read(object, "wall_s", r.wall_s);
  return ok;
}

}  // namespace fp
