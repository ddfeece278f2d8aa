/*
 * Samples the running pull into frames and turns them into one finished recording. FixedUpdate
 * waits for the controller and the driving screen, then samples, compares the frame with the
 * previous step's status to note events, and appends it. Update watches for the results and calls
 * Finish, which adds a closing frame, fills in the details of the pull, moves the recording out
 * and saves it if asked. Once the finished recording is set both updates return at once, so one
 * component records one pull.
 */
#include "game/replay/replay_recorder.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/replay/replay_store.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace fp {
namespace {

constexpr float kClutchOutBelow = 0.05f;  // pedal travel left when the clutch counts as out
constexpr float kBoostMarkPsi = 10;       // below it a turbo pull counts as not boosting
constexpr float kRadToDeg = 57.29578f;

// The lean of a wheel model: its local rotation without the steer before it and the spin
// after it leaves a turn about z.
float WheelRoll(const Quaternion& local, float steer_deg, float spin_deg) {
  // The model's rotation is steer, then lean, then spin, multiplied left to right, so the inverse
  // steer on the left and the inverse spin on the right leave the lean. The viewer builds the
  // rotation in the same order; the two must change together.
  const Quaternion lean =
      AngleAxis(-steer_deg, Vector3(0, 1, 0)) * local * AngleAxis(-spin_deg, Vector3(1, 0, 0));
  // A turn by r about z has z = sin(r/2) and w = cos(r/2), so twice the arctangent gives r back:
  // 10 degrees has z of about 0.087 and w of about 0.996.
  return 2 * std::atan2(lean.z, lean.w) * kRadToDeg;
}

}  // namespace

std::string EndReason(const Controller& c) {
  if (c.message_label && c.message_label->gameObject().activeInHierarchy() &&
      !c.message_label->text.empty()) {
    const std::string& text = c.message_label->text;
    // Without a line break find returns npos, and substr then takes the whole text.
    return text.substr(0, text.find('\n'));
  }
  return "stopped";
}

bool ReplayRecorder::FindController() {
  if (!controller) controller = fp::FindController();
  // Sample and Finish use the vehicle and the drivetrain without checking them, so a controller
  // that lacks either does not count as found yet.
  return controller && controller->vehicle && controller->dt;
}

// The driving screen is up once the pull button has been pressed; a scene without the
// screens starts recording when the vehicle leaves the line.
bool ReplayRecorder::ScreenIsUp(const Controller& c) const {
  if (c.pulling_status != Pull_Statuses::idle) return true;
  return c.pulling_interface && c.pulling_interface->activeSelf() &&
         !(c.track_conditions_menu && c.track_conditions_menu->activeSelf());
}

ReplayFrame ReplayRecorder::Sample(const Controller& c) {
  ReplayFrame f;
  // The subtraction is done in double and only the small difference is narrowed, so steps stay
  // distinct however long the app has been running.
  f.t = static_cast<float>(Time::fixedTimeAsDouble - start_time_);
  const Transform& body = c.vehicle->transform();
  f.position = body.position();
  f.rotation = body.rotation();
  if (const auto* rb = c.vehicle->GetComponent<Rigidbody>()) f.velocity = rb->velocity();
  if (c.sled) f.sled_position = c.sled->transform().position();
  if (const SledController* sled = c.sled_controller.get()) {
    const GameObject* box = sled->use_small_sled ? sled->box_jr.get() : sled->box.get();
    if (box) f.sled_box_z = box->transform().localPosition().z;
    if (sled->pan) f.sled_pan_y = sled->pan->transform().localPosition().y;
    f.sled_load = sled->mass;
  }
  const Drivetrain& dt = *c.dt;
  f.rpm = dt.rpm;
  f.gear = static_cast<int16_t>(dt.gear);
  f.engine_temp = dt.engine_temp;
  f.turbo_psi = dt.turbo_psi;
  f.throttle = dt.throttle;
  // A vehicle without an input component keeps the clutch at 1, above the threshold, so no
  // clutch_out event is noted for it.
  f.clutch = 1;
  if (const CarController* input = c.vc ? c.vc->acc.get() : nullptr) {
    f.clutch = input->clutchInput;
    f.brake = input->brake;
    f.brake_left = input->brake_left;
    f.brake_right = input->brake_right;
  }
  // The cast goes by number, here and back again in the viewer, so both enums have to list their
  // states with the same values.
  f.status = static_cast<ReplayStatus>(c.pulling_status);
  // The list is rebuilt only when the controller points to another vehicle. Its order matters: the
  // viewer matches recorded wheels to the scene's by index.
  if (wheels_of_.get() != c.vehicle.get()) {
    wheels_of_ = c.vehicle.get();
    wheels_.clear();
    for (Wheel* wheel : c.vehicle->GetComponentsInChildren<Wheel>(true)) wheels_.push_back(wheel);
  }
  for (const Ref<Wheel>& ref : wheels_) {
    const Wheel* wheel = ref.get();
    if (!wheel) continue;  // destroyed since: the search would no longer find it either
    ReplayWheel w;
    w.spin_deg = wheel->wheelRotation;
    w.steer_deg = wheel->maxSteeringAngle * wheel->steering;
    if (const GameObject* model = wheel->model.get()) {
      w.offset_y = model->transform().localPosition().y;
      w.roll_deg = WheelRoll(model->transform().localRotation(), w.steer_deg, w.spin_deg);
    }
    f.wheels.push_back(w);
  }
  return f;
}

// Notes go in before the frame is appended and carry its time. The first start, clutch_out and
// boost_mark are kept and later ones dropped, while an end is added each time the status enters
// finished.
void ReplayRecorder::NoteEvents(const Controller& c, const ReplayFrame& f) {
  auto note = [&](ReplayEventKind kind, std::string reason = {}) {
    if (kind != ReplayEventKind::end && replay_.FindEvent(kind)) return;
    replay_.events.push_back({kind, f.t, FrameDistanceFeet(f), std::move(reason)});
  };
  if (f.status != ReplayStatus::idle && last_status_ == ReplayStatus::idle)
    note(ReplayEventKind::start);
  // A clutch that is out while the vehicle still waits on the line does not count, hence the need
  // for a start event. The start is noted just above, so both can fall on the same frame.
  if (f.clutch < kClutchOutBelow && replay_.FindEvent(ReplayEventKind::start))
    note(ReplayEventKind::clutch_out);
  if (c.dt->has_turbo && f.turbo_psi >= kBoostMarkPsi) note(ReplayEventKind::boost_mark);
  if (f.status == ReplayStatus::finished && last_status_ != ReplayStatus::finished)
    note(ReplayEventKind::end, EndReason(c));
  // This has to come last, as the tests above look for a change from the previous step. It begins
  // as idle, so a recording that opens with the pull under way notes its start in the first frame.
  last_status_ = f.status;
}

void ReplayRecorder::FixedUpdate() {
  if (finished_ || !FindController()) return;
  Controller& c = *controller;
  if (!recording_) {
    if (!ScreenIsUp(c)) return;
    recording_ = true;
    // The first frame is sampled later in this same call, so its time comes out as 0.
    start_time_ = Time::fixedTimeAsDouble;
    // Room for 40 s of steps up front, so that a pull's frames do not grow the list (and
    // allocate) as it goes; longer pulls grow it then.
    replay_.frames.reserve(static_cast<size_t>(40 / std::max(Time::fixedDeltaTime, 0.001f)));
    replay_.events.reserve(8);
  }
  ReplayFrame frame = Sample(c);
  NoteEvents(c, frame);
  replay_.frames.push_back(std::move(frame));
}

void ReplayRecorder::Update() {
  if (finished_ || !recording_ || !controller || controller->results_produced == 0) return;
  Finish(*controller);
}

void ReplayRecorder::Finish(Controller& c) {
  // The result was measured by the controller this frame; the sled may have crept on since,
  // so the last frame stands where the result does.
  ReplayFrame last = Sample(c);
  // One step after the last frame, not the clock's time, keeps the spacing even: a last frame at
  // 11.98 s with a 0.02 s step puts this one at 12.00 s.
  last.t = replay_.frames.empty() ? 0 : replay_.frames.back().t + Time::fixedDeltaTime;
  last.sled_position.z = FeetToMetres(c.pull_distance);
  replay_.frames.push_back(std::move(last));
  // Covers a pull whose results came out without a sampled step having seen the status turn to
  // finished.
  if (!replay_.FindEvent(ReplayEventKind::end))
    replay_.events.push_back(
        {ReplayEventKind::end, replay_.frames.back().t, c.pull_distance, EndReason(c)});

  if (const SceneController* sc = c.sc.get()) {
    replay_.vehicle = sc->vehicle_to_pull;
    replay_.vehicle_class = sc->competition_class;
    replay_.level = sc->competition_level;
    replay_.indoor = sc->is_indoor_arena;
    replay_.upgrades = sc->upgrade_count;
  }
  if (replay_.vehicle.empty()) replay_.vehicle = c.vehicle->name();
  if (c.track_layout) replay_.track = c.track_layout->name();
  replay_.sky = c.skybox;
  replay_.night = c.night_lm;
  replay_.pulloff = c.pulloff_round;
  replay_.neutral = static_cast<int16_t>(c.dt->neutral);
  replay_.distance_ft = c.pull_distance;
  replay_.recorded_at = static_cast<int64_t>(std::time(nullptr));
  replay_.step_s = Time::fixedDeltaTime;
  // From here on the recording is read through finished_, as replay_ has been moved from. It is
  // set before the save, so the recording stays available here when the store is absent or refuses
  // it.
  finished_ = std::move(replay_);

  if (!keep_in_store) return;
  ReplayStore* store = ReplayStore::Current();
  if (!store) return;
  const auto begin = std::chrono::steady_clock::now();
  std::string error;
  stored_id_ = store->Save(*finished_, &error);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  if (stored_id_ == 0) {
    Log::Warning("replays: the pull was not kept: " + error);
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "replays: pull kept as row %lld, %zu frames in %.1f ms",
                static_cast<long long>(stored_id_), finished_->frames.size(), ms);
  Log::Info(line);
}

}  // namespace fp
