// The OpenAL Soft output. The only file of the game that includes AL headers.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <unordered_map>

namespace fp {
namespace {

// Every player is mixed by our own rules (the linear fall-off and the spatial
// blend of ComputeSpatialMix), so OpenAL is told only a gain and a direction
// relative to the listener and does no distance model of its own.
class OpenAlDevice final : public AudioDevice {
 public:
  // The context must be current already, since the AL calls here act on the current one;
  // MakeOpenAlAudioDevice sees to that.
  OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    const ALCchar* specifier = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    name_ = std::string("OpenAL Soft (") + (specifier ? specifier : "default") + ")";
    has_float_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    // Without this extension a lost output cannot be noticed, and Connected keeps answering true.
    can_check_connection_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
    alDistanceModel(AL_NONE);
  }

  ~OpenAlDevice() override {
    // A device opened to replace this one may have made its own context current.
    ALCcontext* previous = alcGetCurrentContext();
    // The calls below act on the current context, so this device's own has to be current to delete
    // its own sources and buffers.
    alcMakeContextCurrent(context_);
    for (auto& [source, voice] : voices_) {
      alSourceStop(voice.source);
      // OpenAL refuses to delete a buffer that a source still holds, so the sources go before the
      // buffers.
      alSourcei(voice.source, AL_BUFFER, 0);
      alDeleteSources(1, &voice.source);
    }
    for (auto& [id, buffer] : buffers_) alDeleteBuffers(1, &buffer.buffer);
    // A context cannot be destroyed while it is current. If another device's context was current
    // on entry it becomes so again; otherwise none is.
    alcMakeContextCurrent(previous == context_ ? nullptr : previous);
    alcDestroyContext(context_);
    // The wave writer completes its file header here, so this must run.
    alcCloseDevice(device_);
  }

  const char* name() const override { return name_.c_str(); }
  bool silent() const override { return lost_; }

  void Update(float dt) override {
    if (!lost_ && !Connected()) {
      // Nothing sets this back, so the warning comes once and from here on the players run on from
      // their last known position through AdvanceSilently.
      lost_ = true;
      Log::Warning("Sound: " + name_ + " was lost; the game goes on without sound");
    }
    if (lost_) {
      for (AudioSource* source : AllAudioSources()) AdvanceSilently(*source, dt);
      return;
    }
    const ListenerPose pose = CurrentListenerPose();
    for (AudioSource* source : AllAudioSources()) Sync(*source, pose, dt);
    // Comes after the players are synced, so a voice whose player changed its clip has already
    // moved off the old buffer.
    ReleaseUnusedBuffers();
  }

  void Forget(const AudioSource& source) override {
    // Voices are keyed by address: one left behind could be taken over by a later player created
    // at the same place in memory.
    auto it = voices_.find(&source);
    if (it == voices_.end()) return;
    alSourceStop(it->second.source);
    alSourcei(it->second.source, AL_BUFFER, 0);
    alDeleteSources(1, &it->second.source);
    voices_.erase(it);
  }

 protected:
  void ApplyMasterVolume(float volume) override { alListenerf(AL_GAIN, volume); }

 private:
  struct Voice {
    ALuint source = 0;
    uint64_t clip_id = 0;
  };
  struct Buffer {
    ALuint buffer = 0;
    // Weak, so the buffer cache does not keep a clip alive; its expiry is the sign that the buffer
    // can go.
    std::weak_ptr<const AudioClip> clip;
  };

  bool Connected() const {
    if (!can_check_connection_) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    return connected == ALC_TRUE;
  }

  // The voice of `source`, made when first needed; null when OpenAL has no more
  // sources to give (the player then runs on silently).
  Voice* VoiceFor(const AudioSource& source, bool& created) {
    created = false;
    if (auto it = voices_.find(&source); it != voices_.end()) return &it->second;
    // Clears an error left by an earlier call, so that the check below speaks for alGenSources
    // alone.
    alGetError();
    Voice voice;
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR) {
      if (!out_of_sources_logged_) {
        out_of_sources_logged_ = true;
        Log::Warning("Sound: out of OpenAL sources; further players stay silent");
      }
      return nullptr;
    }
    // Positions now count from the listener, so the direction from ComputeSpatialMix can be set as
    // it is and the AL listener never has to move.
    alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
    created = true;
    return &voices_.emplace(&source, voice).first->second;
  }

  // Players of one clip share one buffer, uploaded the first time one of them needs it; a clip
  // with a maker is rendered at that point at the latest. The result is 0 without a clip or on
  // failure, which as AL_BUFFER means no buffer.
  ALuint BufferFor(const AudioClipPtr& clip) {
    if (!clip) return 0;
    if (auto it = buffers_.find(clip->id()); it != buffers_.end()) return it->second.buffer;
    alGetError();
    Buffer buffer;
    buffer.clip = clip;
    alGenBuffers(1, &buffer.buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    if (clip->isFloat() && has_float_) {
      alBufferData(buffer.buffer, AL_FORMAT_MONO_FLOAT32, clip->floatData().data(),
                   static_cast<ALsizei>(clip->floatData().size() * sizeof(float)),
                   clip->frequency());
    } else if (clip->isFloat()) {
      // Without float support the samples are converted: 1 becomes 32767, -1 becomes -32767 and
      // 0.5 becomes 16383, the fraction being cut. The clamp keeps louder samples from overflowing
      // 16 bits. alBufferData copies the data, so this vector may go afterwards.
      std::vector<int16_t> pcm(clip->floatData().size());
      for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::clamp(clip->floatData()[i], -1.0f, 1.0f) * 32767.0f);
      alBufferData(buffer.buffer, AL_FORMAT_MONO16, pcm.data(),
                   static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->frequency());
    } else {
      alBufferData(buffer.buffer, AL_FORMAT_MONO16, clip->pcm16Data().data(),
                   static_cast<ALsizei>(clip->pcm16Data().size() * sizeof(int16_t)),
                   clip->frequency());
    }
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer.buffer);
      Log::Warning("Sound: OpenAL could not take the clip '" + clip->name() + "'");
      return 0;
    }
    buffers_.emplace(clip->id(), buffer);
    return buffer.buffer;
  }

  // Brings one voice in line with its player, then reads back where it is.
  void Sync(AudioSource& source, const ListenerPose& pose, float dt) {
    AudioSource::Playback& p = source.playback();
    // A player that is not playing and never had a voice gets none, since OpenAL sources are
    // limited in number.
    if (!p.playing && !voices_.contains(&source)) {
      p.restart = p.seek = false;
      return;
    }
    bool created = false;
    Voice* voice = VoiceFor(source, created);
    if (!voice) {
      AdvanceSilently(source, dt);
      return;
    }
    const ALuint s = voice->source;
    const uint64_t clip_id = source.clip ? source.clip->id() : 0;
    // A new voice has to be started even without a restart: a player that ran on silently for want
    // of a source joins in at its current `time` once it gets one.
    bool start = p.restart || created;
    if (clip_id != voice->clip_id) {
      // OpenAL does not accept another buffer on a source that is playing, so it stops first.
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, static_cast<ALint>(BufferFor(source.clip)));
      // Stored even when BufferFor returned 0, so a clip that could not be uploaded is not tried
      // again every frame by this voice.
      voice->clip_id = clip_id;
      start = true;
    }

    const SpatialMix mix =
        ComputeSpatialMix(pose.position, pose.rotation, source.transform().position(),
                          source.spatialBlend, source.minDistance, source.maxDistance);
    alSourcef(s, AL_GAIN, std::clamp(source.volume, 0.0f, 1.0f) * mix.gain);
    alSourcef(s, AL_PITCH, std::clamp(source.pitch, 0.0f, 10.0f));
    alSourcei(s, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    // OpenAL's listener looks down -z; ours looks down +z.
    alSource3f(s, AL_POSITION, mix.direction.x, mix.direction.y, -mix.direction.z);

    // The order of the branches below matters. A new voice reads AL_INITIAL and one that has
    // played out reads AL_STOPPED, so a start must be handled before those states are taken to
    // mean that the clip has ended.
    ALint state = AL_INITIAL;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (!p.playing) {
      if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(s);
    } else if (start) {
      alSourceStop(s);
      // An offset set on a stopped source takes effect when it next plays, so it goes between the
      // stop and the play.
      alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(p.time));
      alSourcePlay(s);
    } else if (p.seek) {
      alSourcef(s, AL_SEC_OFFSET, static_cast<ALfloat>(p.time));
    } else if (state == AL_STOPPED || state == AL_INITIAL) {
      // A voice without a buffer also gets here, on the frame after its start, because OpenAL
      // stops such a source at once.
      p.playing = false;  // it reached the end of its clip
      p.time = 0;
    } else {
      ALfloat offset = 0;
      alGetSourcef(s, AL_SEC_OFFSET, &offset);
      p.time = offset;
    }
    p.restart = p.seek = false;
  }

  // Buffers of clips that no player holds any more.
  void ReleaseUnusedBuffers() {
    for (auto it = buffers_.begin(); it != buffers_.end();) {
      if (it->second.clip.expired()) {
        // The buffer has to be detached from any voice that still names it before it can be
        // deleted.
        for (auto& [source, voice] : voices_) {
          if (voice.clip_id == it->first) {
            alSourceStop(voice.source);
            alSourcei(voice.source, AL_BUFFER, 0);
            voice.clip_id = 0;
          }
        }
        alDeleteBuffers(1, &it->second.buffer);
        // erase returns the next entry, so only the other branch steps on.
        it = buffers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::string name_;
  bool has_float_ = false;
  bool can_check_connection_ = false;
  bool lost_ = false;
  bool out_of_sources_logged_ = false;
  std::unordered_map<const AudioSource*, Voice> voices_;
  // Keyed by clip id, not address, so a new clip placed where an old one was is not given the old
  // one's buffer.
  std::unordered_map<uint64_t, Buffer> buffers_;
};

}  // namespace

// Each failure undoes the steps before it, the context before its device, and returns the null
// device, so callers get a usable output either way. The context is made current before the
// constructor runs, which already needs it.
std::unique_ptr<AudioDevice> MakeOpenAlAudioDevice() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    Log::Warning("Sound: no output could be opened; the game goes on without sound");
    return MakeNullAudioDevice();
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    Log::Warning("Sound: the output opened but could not play; the game goes on without sound");
    return MakeNullAudioDevice();
  }
  auto out = std::make_unique<OpenAlDevice>(device, context);
  Log::Info(std::string("Sound: ") + out->name());
  return out;
}

}  // namespace fp
