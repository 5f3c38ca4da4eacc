#pragma once
// Keeps every Play, Stop and Pause of the current host's audio sources, with the source's settings at that
// moment, so tests can check what a player would hear.
// - Main thread only. Keeps at most MAX_ENTRIES (the oldest go first).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/audio/AudioSource.h"

namespace eng {

enum class AudioCall { Play, Stop, Pause };

struct AudioRecord {
    AudioCall call;
    std::int64_t frame;
    std::string object; // the source's scene object name
    std::string clip;   // "" when none
    float volume;
    bool mute;
    bool loop;
    float spatialBlend;
    float minDistance;
    float maxDistance;
    AudioRolloffMode rolloff;
    bool started; // Play only: whether the source is playing after the call
};

class AudioRecorder {
public:
    static constexpr std::size_t MAX_ENTRIES = 4096;

    static void Record(AudioCall call, const AudioSource& src, bool started = false);
    static const std::vector<AudioRecord>& Entries();
    // Entries of one call kind and clip ("" = any clip).
    static std::vector<AudioRecord> Find(AudioCall call, const std::string& clip = "");
    static void Clear();
    // "play frame=3 obj=snd_ent_a clip=a vol=0.5 mute=0 loop=1 blend=1 dist=0-25 rolloff=custom"
    static std::string Describe(const AudioRecord& r);
};

} // namespace eng
