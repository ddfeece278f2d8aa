/*
 * Tracks which listener hears: enabling moves one to the end of a shared list, disabling or
 * destroying takes it out, and Active reads the end, so the one enabled before hears again when
 * the latest goes.
 */
#include "engine/audio/audio_listener.h"

#include <algorithm>
#include <vector>

namespace fp {
namespace {

// Enabled listeners, the most recently enabled last.
std::vector<AudioListener*>& Listeners() {
  static auto* listeners = new std::vector<AudioListener*>();
  return *listeners;
}

void Remove(AudioListener* listener) {
  auto& l = Listeners();
  l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

}  // namespace

AudioListener::~AudioListener() {
  Remove(this);
}

void AudioListener::OnEnable() {
  Remove(this);
  Listeners().push_back(this);
}

void AudioListener::OnDisable() {
  Remove(this);
}

AudioListener* AudioListener::Active() {
  const auto& l = Listeners();
  return l.empty() ? nullptr : l.back();
}

}  // namespace fp
