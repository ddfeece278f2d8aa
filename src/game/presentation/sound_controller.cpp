#include "game/presentation/sound_controller.h"

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "game/common/classes.h"
#include "game/pull/controller.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

constexpr const char* kMasterVolumeKey = "volume";
constexpr const char* kMusicVolumeKey = "music_volume";
// A recording this close to its end hands over to the next phase, s.
constexpr float kEndMargin = 0.5f;

bool Playing(const Ref<AudioSource>& source) {
  return source && source->isPlaying();
}

float TimeLeft(const AudioSource& source) {
  return source.clip ? source.clip->length() - source.time() : 0;
}

void Ease(AudioSource& source, float target, float k) {
  source.volume += (target - source.volume) * k;
}

void StartAtZero(const Ref<AudioSource>& source) {
  if (source && !source->isPlaying()) {
    source->volume = 0;
    source->Play();
  }
}

}  // namespace

AudioSource* SoundController::CreateAudioSource(const AudioClipPtr& clip, bool loop,
                                                bool playImmediately, Vector3 position) {
  if (!clip) return nullptr;
  GameObject* child = CreateGameObject("audio", &transform());
  child->transform().SetLocalPosition(position);
  child->transform().SetLocalRotation(Quaternion(1, 0, 0, 0));
  auto* source = child->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = clip;
  source->loop = loop;
  if (loop) source->volume = 0;
  source->spatialBlend = 0.5f;
  source->minDistance = 10;
  source->maxDistance = 80;
  if (playImmediately) source->Play();
  return source;
}

// Order of work, once: phase idle; links; where the engine is; the players in
// the order explosion, launch, pull, run-down, running loop (the only one that
// plays from the start), then the boost layer of a turbo engine.
void SoundController::Start() {
  idle = true;
  vc = GetComponent<VehicleController>();
  drivetrain = GetComponent<Drivetrain>();

  // The marker's world position is turned into the vehicle's own axes, since
  // the players are the vehicle's children; used as it stands it would put them
  // as far off the engine as the vehicle is from the world's origin.
  Vector3 position(0);
  if (enginePosition)
    position = transform().InverseTransformPoint(enginePosition->transform().position());

  engineExplosionSource = CreateAudioSource(engineExplosion, false, false, position);
  engineStartSource = CreateAudioSource(engineStart, false, false, position);
  enginePullSource = CreateAudioSource(enginePull, true, false, position);
  engineStopSource = CreateAudioSource(engineStop, false, false, position);
  engineThrottleSource = CreateAudioSource(engineThrottle, true, true, position);
  if (drivetrain && drivetrain->has_turbo) {
    turboWhistleSource = CreateAudioSource(turboWhistle, true, true, position);
    turboBlowOffSource = CreateAudioSource(turboBlowOff, false, false, position);
  }
}

bool SoundController::PullFinished() const {
  const Controller* pull = vc ? vc->controller.get() : nullptr;
  return pull && pull->pulling_status == Pull_Statuses::finished;
}

// Each step that changes the phase goes straight on to the fade selection.
void SoundController::RunPhaseMachine() {
  const float velo = drivetrain ? drivetrain->velo : 0;
  const float rpm = drivetrain ? drivetrain->rpm : 0;
  const float max_rpm = drivetrain && drivetrain->maxRPM > 0 ? drivetrain->maxRPM : 1;

  if (pulling && !finished && velo < 0.5f && PullFinished()) finished = true;
  if (!finished && idle && velo > 0.5f && rpm > launchRPM) {
    idle = false;
    starting = true;
    return;
  }
  if (starting && Playing(engineStartSource) &&
      (TimeLeft(*engineStartSource) <= kEndMargin || rpm / max_rpm < 0.5f)) {
    starting = false;
    pulling = true;
    return;
  }
  if (pulling && finished) {
    pulling = false;
    stopping = true;
  }
  if (!pulling && finished && stopping && Playing(engineStopSource) &&
      TimeLeft(*engineStopSource) <= kEndMargin) {
    stopping = false;
    idle = true;
  }
}

void SoundController::SetFades(bool s_idle, bool s_starting, bool s_pulling, bool s_stopping,
                               bool x_idle, bool x_starting, bool x_pulling, bool x_stopping) {
  start_idle = s_idle;
  start_starting = s_starting;
  start_pulling = s_pulling;
  start_stopping = s_stopping;
  stop_idle = x_idle;
  stop_starting = x_starting;
  stop_pulling = x_pulling;
  stop_stopping = x_stopping;
}

// The first phase whose player is silent starts fading in and the others out;
// while the phase's player plays, the fades carry on as they are.
void SoundController::SelectFades() {
  if (idle && !Playing(engineThrottleSource)) {
    SetFades(true, false, false, false, false, true, true, true);
  } else if (starting && !Playing(engineStartSource)) {
    SetFades(false, true, false, false, true, false, true, true);
  } else if (pulling && !Playing(enginePullSource)) {
    SetFades(false, false, true, false, true, true, false, true);
  } else if (stopping && !Playing(engineStopSource)) {
    SetFades(false, false, false, true, true, true, true, false);
  }
}

// Volumes ease a share of the way to their target once per frame.
void SoundController::RunFades() {
  if (start_idle && engineThrottleSource) {
    StartAtZero(engineThrottleSource);
    Ease(*engineThrottleSource, engineThrottleVolume, 0.2f);
    if (Playing(engineStopSource)) Ease(*engineStopSource, 0, 0.2f);
    if (finished || std::abs(engineThrottleSource->volume - engineThrottleVolume) < 0.01f)
      start_idle = false;
  }
  if (start_starting && engineStartSource) {
    StartAtZero(engineStartSource);
    Ease(*engineStartSource, engineStartVolume, 0.2f);
    if (std::abs(engineStartSource->volume - engineStartVolume) < 0.01f) start_starting = false;
  }
  if (start_pulling && enginePullSource) {
    StartAtZero(enginePullSource);
    Ease(*enginePullSource, enginePullVolume, 0.15f);
    if (engineStartSource) Ease(*engineStartSource, 0, 0.05f);
    if (std::abs(enginePullSource->volume - enginePullVolume) < 0.01f) start_pulling = false;
  }
  if (start_stopping && engineStopSource) {
    // The run-down takes over at the level the pull was heard at.
    if (!engineStopSource->isPlaying()) {
      engineStopSource->volume = enginePullSource ? enginePullSource->volume : 0;
      engineStopSource->Play();
    }
    Ease(*engineStopSource, engineStopVolume, 0.1f);
    if (std::abs(engineStopSource->volume - engineStopVolume) < 0.01f) start_stopping = false;
  }
  if (stop_idle && engineThrottleSource) {
    Ease(*engineThrottleSource, 0, 0.1f);
    if (engineThrottleSource->volume < 0.01f) {
      stop_idle = false;
      engineThrottleSource->Stop();
    }
  }
  if (stop_starting && engineStartSource) {
    Ease(*engineStartSource, 0, 0.01f);
    if (engineStartSource->volume < 0.01f) {
      stop_starting = false;
      engineStartSource->Stop();
    }
  }
  if (stop_pulling && enginePullSource) {
    enginePullSource->Stop();
    enginePullSource->volume = 0;
    stop_pulling = false;
  }
  if (stop_stopping && engineStopSource) {
    engineStopSource->volume = 0;
    stop_stopping = false;
    engineStopSource->Stop();
  }
}

void SoundController::Update() {
  RunPhaseMachine();
  SelectFades();
  RunFades();
  // The physics step's level and pitch win over the frame's easing.
  if (throttle_set_ && engineThrottleSource && drivetrain && !stop_idle) {
    engineThrottleSource->volume = throttle_volume_;
    engineThrottleSource->pitch = throttle_pitch_;
  }
  FollowBoost();
  // Whatever a fade started this frame is stopped before it is ever heard.
  if (exploded) StopAll();
}

void SoundController::FixedUpdate() {
  if (!drivetrain || stop_idle || !engineThrottleSource) return;
  const float a = drivetrain->maxRPM > 0 ? drivetrain->rpm / drivetrain->maxRPM : 0;
  throttle_volume_ =
      std::clamp(a * drivetrain->throttle * engineThrottleVolume + a * engineThrottleVolume * 0.2f,
                 0.2f, 1.0f);
  throttle_pitch_ = a * engineThrottlePitchFactor + 0.5f;
  throttle_set_ = true;
  engineThrottleSource->volume = throttle_volume_;
  engineThrottleSource->pitch = throttle_pitch_;
}

// The whistle rises with boost; a fall of more than a third of full boost from
// above half, faster than boost ebbs on its own, lets the blow-off valve go.
void SoundController::FollowBoost() {
  if (!turboWhistleSource || !drivetrain || exploded) return;
  const float boost = drivetrain->max_psi > 0
                          ? std::clamp(drivetrain->turbo_psi / drivetrain->max_psi, 0.0f, 1.0f)
                          : 0;
  if (!turboWhistleSource->isPlaying()) turboWhistleSource->Play();
  turboWhistleSource->volume = turboWhistleVolume * boost * boost;
  turboWhistleSource->pitch = 0.7f + 0.6f * boost;
  if (boost_peak_ > 0.5f && boost < boost_peak_ - 0.35f) {
    if (turboBlowOffSource) {
      turboBlowOffSource->volume = turboBlowOffVolume * boost_peak_;
      turboBlowOffSource->Play();
    }
    boost_peak_ = boost;
  }
  boost_peak_ = std::max(boost, boost_peak_ - 0.5f * Time::deltaTime);
}

void SoundController::Explosion() {
  exploded = true;
  if (engineExplosionSource) {
    engineExplosionSource->volume = 0.5f;
    engineExplosionSource->Play();
  }
  if (engineStartSource) engineStartSource->Stop();
  if (enginePullSource) enginePullSource->Stop();
  if (engineStopSource) engineStopSource->Stop();
  idle = false;
  SetFades(false, false, false, false, false, false, false, false);
}

void SoundController::StopAll() {
  for (const Ref<AudioSource>* source :
       {&engineThrottleSource, &engineStartSource, &enginePullSource, &engineStopSource,
        &turboWhistleSource, &turboBlowOffSource}) {
    if (*source) (*source)->Stop();
  }
}

float MasterVolume() {
  return AudioDevice::Current().masterVolume();
}

void SetMasterVolume(float volume) {
  AudioDevice::Current().SetMasterVolume(volume);
  Prefs::SetFloat(kMasterVolumeKey, MasterVolume());
}

void SetMusicVolume(AudioSource& music, float volume) {
  music.volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  Prefs::SetFloat(kMusicVolumeKey, music.volume);
}

void StoreVolumes(const AudioSource* music) {
  if (music) Prefs::SetFloat(kMusicVolumeKey, music->volume);
  Prefs::SetFloat(kMasterVolumeKey, MasterVolume());
}

void LoadVolumes(AudioSource* music) {
  if (music && Prefs::HasKey(kMusicVolumeKey))
    music->volume = std::clamp(Prefs::GetFloat(kMusicVolumeKey), 0.0f, 1.0f);
  if (Prefs::HasKey(kMasterVolumeKey))
    AudioDevice::Current().SetMasterVolume(Prefs::GetFloat(kMasterVolumeKey));
}

}  // namespace fp
