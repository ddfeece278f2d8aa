/*
 * Keeps audio clips in one process-wide registry by name and lets a clip put off making its
 * samples until they are needed. A lookup tries the registered clips first, then asks the
 * providers in turn, which register what they can make, and looks again. Lengths of a deferred
 * clip come from its promised frame count, so asking for them renders nothing.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace fp {
namespace {

uint64_t NextClipId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

struct ClipRegistry {
  // The transparent comparator lets a string_view be looked up without building a string.
  std::map<std::string, AudioClipPtr, std::less<>> clips;
  std::vector<std::pair<std::string, AudioClips::Provider>> providers;
  std::set<std::string, std::less<>> reported_missing;
};

ClipRegistry& Registry() {
  static ClipRegistry registry;
  return registry;
}

AudioClipPtr Find(std::string_view name) {
  auto& clips = Registry().clips;
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}

// Asks the providers in order; a provider that knows the name registers it.
AudioClipPtr Provide(std::string_view name) {
  // A copy, so a provider may set providers of its own while it runs.
  auto providers = Registry().providers;
  for (const auto& [key, provider] : providers) {
    // A provider's true is not enough: if the name is still not registered, the next provider is
    // asked.
    if (provider(name))
      if (AudioClipPtr clip = Find(name)) return clip;
  }
  return nullptr;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int frequency)
    : name_(std::move(name)),
      float_data_(std::move(samples)),
      frequency_(frequency > 0 ? frequency : 1),
      is_float_(true),
      id_(NextClipId()) {}

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int frequency)
    : name_(std::move(name)),
      pcm16_data_(std::move(samples)),
      frequency_(frequency > 0 ? frequency : 1),
      is_float_(false),
      id_(NextClipId()) {}

AudioClip::AudioClip(std::string name, int frames, int frequency, Maker make)
    : name_(std::move(name)),
      make_(std::move(make)),
      make_pending_(true),
      frames_(std::max(frames, 0)),
      frequency_(frequency > 0 ? frequency : 1),
      is_float_(true),
      id_(NextClipId()) {}

// Runs the maker and then drops it, freeing whatever it captured. The result is forced to the
// promised length, since callers may already have used it: with 100 frames promised and 90 made,
// ten zeros are added; with 110 made, the last ten are cut.
void AudioClip::Make() const {
  if (make_) float_data_ = make_();
  make_ = nullptr;
  if (float_data_.size() != static_cast<size_t>(frames_)) {
    Log::Warning("AudioClip '" + name_ + "': rendered " + std::to_string(float_data_.size()) +
                 " samples, not " + std::to_string(frames_));
    float_data_.resize(static_cast<size_t>(frames_), 0.0f);
  }
}

int AudioClip::samples() const {
  if (make_pending_) return frames_;
  return static_cast<int>(isFloat() ? float_data_.size() : pcm16_data_.size());
}

float AudioClip::length() const {
  return static_cast<float>(samples()) / frequency_;
}

float AudioClip::Sample(int index) const {
  if (index < 0 || index >= samples()) return 0;
  if (isFloat()) return floatData()[index];
  // Maps -32768 to -1 and 32767 to just under 1.
  return pcm16_data_[index] / 32768.0f;
}

void AudioClips::Register(AudioClipPtr clip) {
  if (!clip) return;
  // A clip of the same name is replaced; holders of the old pointer keep the old clip.
  Registry().clips.insert_or_assign(clip->name(), std::move(clip));
}

AudioClipPtr AudioClips::Get(std::string_view name) {
  if (AudioClipPtr clip = Find(name)) return clip;
  if (AudioClipPtr clip = Provide(name)) return clip;
  auto& reported = Registry().reported_missing;
  // Each missing name is logged once until Reset, so a lookup repeated every frame doesn't flood
  // the log.
  if (!reported.contains(name)) {
    reported.emplace(name);
    Log::Warning("AudioClips: no clip named '" + std::string(name) + "'");
  }
  return nullptr;
}

bool AudioClips::Has(std::string_view name) {
  // Can register clips as a side effect, but logs no missing name.
  return Find(name) || Provide(name);
}

void AudioClips::SetProvider(std::string key, Provider provider) {
  auto& providers = Registry().providers;
  for (auto& [k, p] : providers) {
    // A known key keeps its place in the asking order, so repeating a registration adds no second
    // provider.
    if (k == key) {
      p = std::move(provider);
      return;
    }
  }
  providers.emplace_back(std::move(key), std::move(provider));
}

std::vector<std::string> AudioClips::Names() {
  std::vector<std::string> names;
  for (const auto& [name, clip] : Registry().clips) names.push_back(name);
  return names;
}

void AudioClips::Reset() {
  Registry().clips.clear();
  Registry().providers.clear();
  Registry().reported_missing.clear();
}

}  // namespace fp
