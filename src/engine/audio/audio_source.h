#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace fp {

// A sound player placed on an object. Play, Stop and the settings take effect
// at the end of the frame, when the output brings every player in line; so a
// player started and stopped again within one frame is never heard, and what
// isPlaying and time read is the same with and without a sound card.
class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  float volume = 1;  // 0..1, clamped when heard
  float pitch = 1;   // playback rate, clamped to 0..10; 2 plays an octave up and twice as fast
  bool loop = false;
  bool playOnAwake = true;  // starts whenever the component becomes enabled and active
  float spatialBlend = 0;   // 0 the same everywhere, 1 fully placed at the object
  float minDistance = 1;    // m; full volume up to here
  float maxDistance = 500;  // m; silent from here, linear in between

  AudioSource();
  ~AudioSource() override;

  // Starts the clip from its beginning (again, when it plays already). Without a
  // clip nothing plays.
  void Play();
  // Stops and rewinds; a clip that was not playing stays stopped.
  void Stop();
  bool isPlaying() const { return playback_.playing; }
  // Play position in the clip, s: 0 when stopped; it runs at pitch times real
  // time, wraps when looping and the player stops at the clip's end otherwise.
  float time() const { return static_cast<float>(playback_.time); }
  void SetTime(float seconds);

  void OnEnable() override;
  void OnDisable() override;

  // What the output keeps in step with the sound it makes. `restart` asks it to
  // (re)start at `time`, `seek` to jump there; it clears both once done.
  struct Playback {
    bool playing = false;
    double time = 0;  // s into the clip
    bool restart = false;
    bool seek = false;
  };
  Playback& playback() { return playback_; }
  const Playback& playback() const { return playback_; }

 private:
  Playback playback_;
};

}  // namespace fp
