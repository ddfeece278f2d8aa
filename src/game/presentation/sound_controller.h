#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/pull/vehicle_controller.h"

namespace fp {

class AudioSource;
class Controller;
class Drivetrain;
class GameObject;

// The engine of a pulling vehicle as it is heard: a running loop that follows
// engine speed and throttle, and three recordings for the phases of a pull
// (launch, pull under load, run-down), cross-faded as a phase machine moves from
// idle through starting and pulling to stopping and back to idle; plus the
// explosion, after which the engine is silent for the rest of the scene.
// `stopping` and `finished` are VehicleSound's, which the vehicle's failures set.
class SoundController : public VehicleSound {
 public:
  // ---- Clips and levels, set on the vehicle
  AudioClipPtr engineStart;  // launch recording
  float engineStartVolume = 0.35f;
  AudioClipPtr enginePull;  // pull recording, looped
  float enginePullVolume = 0.35f;
  AudioClipPtr engineStop;  // run-down recording
  float engineStopVolume = 0.35f;
  AudioClipPtr engineThrottle;  // running loop
  float engineThrottleVolume = 0.35f;
  float engineThrottlePitchFactor = 1;
  AudioClipPtr engineExplosion;
  Ref<GameObject> enginePosition;  // marker at the engine; without it the players sit at the origin
  // Turbo engines also whistle with boost and blow off when boost collapses.
  AudioClipPtr turboWhistle;  // looped
  float turboWhistleVolume = 0.12f;
  AudioClipPtr turboBlowOff;
  float turboBlowOffVolume = 0.3f;
  float launchRPM = 3000;  // setting off above this engine speed starts the launch, rpm

  // ---- Links, found at start on the vehicle's own object
  Ref<VehicleController> vc;  // whose `controller` is the pull
  Ref<Drivetrain> drivetrain;

  // ---- Players, created at start; each stays empty without its clip
  Ref<AudioSource> engineExplosionSource, engineStartSource, enginePullSource, engineStopSource,
      engineThrottleSource;
  Ref<AudioSource> turboWhistleSource, turboBlowOffSource;  // turbo engines only

  // ---- Phase: at most one of idle, starting, pulling, stopping
  bool idle = false;
  bool starting = false;
  bool pulling = false;
  bool exploded = false;

  // ---- Fades: start_x fades that phase's player in, stop_x fades it out and stops it
  bool start_idle = false, start_starting = false, start_pulling = false, start_stopping = false;
  bool stop_idle = false, stop_starting = false, stop_pulling = false, stop_stopping = false;

  void Start() override;
  // The phase machine, the fade selection and the fades, in that order.
  void Update() override;
  // The running loop follows the engine.
  void FixedUpdate() override;

  // Plays the explosion and silences the engine for good.
  void Explosion() override;
  // Stops the running loop, the launch, pull and run-down players and the boost layer.
  void StopAll();

  // A child object "audio" at `position` in the vehicle's axes with a player of
  // `clip` that does not start by itself; null without a clip. A looping player
  // starts at volume 0.
  AudioSource* CreateAudioSource(const AudioClipPtr& clip, bool loop, bool playImmediately,
                                 Vector3 position);

 private:
  void RunPhaseMachine();
  void SelectFades();
  void RunFades();
  void SetFades(bool s_idle, bool s_starting, bool s_pulling, bool s_stopping, bool x_idle,
                bool x_starting, bool x_pulling, bool x_stopping);
  void FollowBoost();
  bool PullFinished() const;

  // The running loop's level and pitch from the latest physics step.
  bool throttle_set_ = false;
  float throttle_volume_ = 0;
  float throttle_pitch_ = 1;
  float boost_peak_ = 0;  // recent highest boost, share of max_psi
};

// ---- Volumes: what the options screen and the save game use.
// The master volume is the sound output's listener gain, kept under "volume";
// the music volume is the garage music player's own volume, kept under
// "music_volume". Setting either stores its key (written by the next Prefs::Save).
float MasterVolume();
void SetMasterVolume(float volume);
void SetMusicVolume(AudioSource& music, float volume);
// Both keys from the current levels, as the save game writes them.
void StoreVolumes(const AudioSource* music);
// The output and (when given) the music player from the keys that exist.
void LoadVolumes(AudioSource* music);

}  // namespace fp
