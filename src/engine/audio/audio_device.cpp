/*
 * Holds the output in use and the arithmetic an output can share: how a player runs on without
 * sound, and how its place becomes a gain and a direction. The slot starts out with the null
 * device, and SetCurrent falls back to it when handed none. The null device's Update passes each
 * player to AdvanceSilently, which works on the same Playback state that a sounding output keeps.
 */
#include "engine/audio/audio_device.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

class NullAudioDevice final : public AudioDevice {
 public:
  const char* name() const override { return "null"; }
  void Update(float dt) override {
    for (AudioSource* source : AllAudioSources()) AdvanceSilently(*source, dt);
  }
};

// Never destroyed: players that outlive main (in static scenes of tests) still
// find a device to say goodbye to.
std::unique_ptr<AudioDevice>& Slot() {
  static auto* device = new std::unique_ptr<AudioDevice>(MakeNullAudioDevice());
  return *device;
}

}  // namespace

void AudioDevice::SetMasterVolume(float volume) {
  // std::clamp would let a NaN through, so values that are not finite become 0 first; an infinite
  // volume thus gives silence, not 1.
  master_volume_ = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  ApplyMasterVolume(master_volume_);
}

std::unique_ptr<AudioDevice> MakeNullAudioDevice() {
  return std::make_unique<NullAudioDevice>();
}

AudioDevice& AudioDevice::Current() {
  return *Slot();
}

void AudioDevice::SetCurrent(std::unique_ptr<AudioDevice> device) {
  // Read before the reset, because the volume is kept in the device that is about to be destroyed.
  const float master = Slot()->masterVolume();
  // The old output closes before the new one opens, so one sound card is never
  // asked for twice.
  Slot().reset();
  Slot() = device ? std::move(device) : MakeNullAudioDevice();
  Slot()->SetMasterVolume(master);
}

void AdvanceSilently(AudioSource& source, float dt) {
  AudioSource::Playback& p = source.playback();
  // The frame that starts or moves a player leaves `time` where Play or SetTime put it, and the
  // position runs on from the next call.
  if (p.restart || p.seek) {
    p.restart = p.seek = false;
    return;
  }
  if (!p.playing) return;
  const float length = source.clip ? source.clip->length() : 0;
  if (length <= 0) {
    p.playing = false;
    p.time = 0;
    return;
  }
  p.time += static_cast<double>(dt) * std::clamp(source.pitch, 0.0f, 10.0f);
  if (p.time < length) return;
  if (source.loop) {
    // fmod also copes with a step longer than the clip: in a 2 s loop, a position of 4.5 s becomes
    // 0.5 s.
    p.time = std::fmod(p.time, static_cast<double>(length));
  } else {
    p.playing = false;
    p.time = 0;
  }
}

float LinearFalloff(float distance, float min_distance, float max_distance) {
  if (distance <= min_distance) return 1;
  // Because `min_distance` is tested first, the division below is reached only when the range is
  // wider than 0. With 1 and 500, a distance of 250.5 gives 249.5 / 499 = 0.5.
  if (distance >= max_distance) return 0;
  return (max_distance - distance) / (max_distance - min_distance);
}

SpatialMix ComputeSpatialMix(Vector3 listener_position, Quaternion listener_rotation,
                             Vector3 source_position, float spatial_blend, float min_distance,
                             float max_distance) {
  const float blend = std::clamp(spatial_blend, 0.0f, 1.0f);
  // The inverse rotation turns the world offset into the listener's axes.
  const Vector3 local = glm::inverse(listener_rotation) * (source_position - listener_position);
  const float distance = glm::length(local);
  SpatialMix mix;
  mix.gain = (1 - blend) + blend * LinearFalloff(distance, min_distance, max_distance);
  const Vector3 placed = distance > 1e-4f ? local / distance : Vector3(0);
  const Vector3 blended = blend * placed + (1 - blend) * Vector3(0, 0, 1);
  const float length = glm::length(blended);
  // The blended vector can vanish, at the listener itself with blend 1 or straight behind it with
  // blend 0.5, where ahead and behind cancel; dividing by its length would then fail.
  mix.direction = length > 1e-4f ? blended / length : Vector3(0);
  return mix;
}

ListenerPose CurrentListenerPose() {
  ListenerPose pose;
  if (const AudioListener* listener = AudioListener::Active()) {
    pose.position = listener->transform().position();
    pose.rotation = listener->transform().rotation();
  }
  return pose;
}

}  // namespace fp
