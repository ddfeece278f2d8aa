#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

// A sound held in memory: mono samples at a sample rate, either 16-bit PCM or
// floats in [-1, 1]. The game makes its clips by code, some only when their
// samples are first read; a clip never changes once made, so players and the
// output may share it freely.
class AudioClip {
 public:
  AudioClip(std::string name, std::vector<float> samples, int frequency);
  AudioClip(std::string name, std::vector<int16_t> samples, int frequency);
  // A float clip of `frames` samples that `make` renders the first time its
  // samples are read (an upload, Sample, a test), so a run that never plays it
  // never pays for it. Its length is known before. A `make` that renders another
  // number of samples is cut or padded with silence to `frames`, and logged.
  using Maker = std::function<std::vector<float>()>;
  AudioClip(std::string name, int frames, int frequency, Maker make);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }  // samples per second
  int samples() const;                          // sample frames (mono: samples)
  int channels() const { return 1; }
  float length() const;  // s
  bool isFloat() const { return is_float_; }
  // Exactly one of the two holds the samples, by the constructor used.
  const std::vector<float>& floatData() const {
    EnsureSamples();
    return float_data_;
  }
  const std::vector<int16_t>& pcm16Data() const { return pcm16_data_; }
  // The sample at `index` as a float, whichever way it is stored.
  float Sample(int index) const;
  // Unique among the clips of one run; the output keys its buffers on it.
  uint64_t id() const { return id_; }

 private:
  void EnsureSamples() const {
    if (make_pending_) std::call_once(made_, [this] { Make(); });
  }
  void Make() const;

  std::string name_;
  // Rendered on first use when a maker is given; mutable so const readers can make them.
  mutable std::vector<float> float_data_;
  mutable Maker make_;
  mutable std::once_flag made_;
  bool make_pending_ = false;  // set once, in the constructor
  int frames_ = 0;
  std::vector<int16_t> pcm16_data_;
  int frequency_;
  bool is_float_;
  uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The game's clips by name ("engine/turbo_diesel/loop"). Providers answer for
// names nobody registered yet, so a family of clips is made the first time one
// of them is asked for and never again in that run.
class AudioClips {
 public:
  // Registers `clip` under its own name, replacing a clip of that name.
  static void Register(AudioClipPtr clip);
  // The clip, or null (logged once per name) when neither the registry nor a
  // provider has it.
  static AudioClipPtr Get(std::string_view name);
  static bool Has(std::string_view name);
  // A provider is asked with the name that was not found and registers what it
  // makes; it answers whether it knew the name. Providers are kept by `key`, so
  // adding one again under the same key replaces it.
  using Provider = std::function<bool(std::string_view name)>;
  static void SetProvider(std::string key, Provider provider);
  static std::vector<std::string> Names();  // the registered clips, sorted
  static void Reset();                      // forgets every clip and provider
};

}  // namespace fp
