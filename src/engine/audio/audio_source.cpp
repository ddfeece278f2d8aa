/*
 * Keeps the list of players that the output walks each frame and records what the game asks of
 * them. Play, Stop and SetTime touch no sound themselves: they change the Playback state, which
 * the device acts on in its next Update.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_device.h"

#include <algorithm>

namespace fp {
namespace {

// Never destroyed, like the device slot: players may be destroyed after main.
std::vector<AudioSource*>& Sources() {
  static auto* sources = new std::vector<AudioSource*>();
  return *sources;
}

}  // namespace

const std::vector<AudioSource*>& AllAudioSources() {
  return Sources();
}

AudioSource::AudioSource() {
  Sources().push_back(this);
}

AudioSource::~AudioSource() {
  auto& sources = Sources();
  sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
  // The output may hold a voice under this object's address, so it has to let go before the
  // address can be used again.
  AudioDevice::Current().Forget(*this);
}

void AudioSource::Play() {
  if (!clip) return;
  playback_.playing = true;
  playback_.time = 0;
  playback_.restart = true;
}

void AudioSource::Stop() {
  playback_.playing = false;
  playback_.time = 0;
  playback_.restart = false;
  playback_.seek = false;
}

void AudioSource::SetTime(float seconds) {
  const float length = clip ? clip->length() : 0;
  // Without a clip the length is 0, so the position is 0 as well.
  playback_.time = std::clamp(seconds, 0.0f, length);
  playback_.seek = true;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

}  // namespace fp
