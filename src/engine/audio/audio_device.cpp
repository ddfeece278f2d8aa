#include "engine/audio/audio_device.h"

namespace fp {
namespace {

class NullAudioDevice final : public AudioDevice {
 public:
  const char* name() const override { return "null"; }
};

std::unique_ptr<AudioDevice>& Slot() {
  static std::unique_ptr<AudioDevice> device = MakeNullAudioDevice();
  return device;
}

}  // namespace

std::unique_ptr<AudioDevice> MakeNullAudioDevice() { return std::make_unique<NullAudioDevice>(); }

AudioDevice& AudioDevice::Current() { return *Slot(); }

void AudioDevice::SetCurrent(std::unique_ptr<AudioDevice> device) {
  Slot() = device ? std::move(device) : MakeNullAudioDevice();
}

}  // namespace fp
