#pragma once

#include <memory>

namespace fp {

// The sound output. Headless runs, and machines without a sound card, use the
// null device, which keeps every setting and plays nothing.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;
  // 0 (silent) to 1 (full), applied on top of every player's own volume.
  virtual void SetMasterVolume(float volume) { master_volume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume; }
  float masterVolume() const { return master_volume_; }
  // Once per frame, after the GUI pass.
  virtual void Update(float dt) { (void)dt; }

  static AudioDevice& Current();
  static void SetCurrent(std::unique_ptr<AudioDevice> device);

 private:
  float master_volume_ = 1;
};

std::unique_ptr<AudioDevice> MakeNullAudioDevice();

}  // namespace fp
