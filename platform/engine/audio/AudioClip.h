#pragma once
// A sound asset: name, length, format and the load state of its sample data. Holds no samples.
// - Main thread only. Owned by whoever made it (an asset source or a test); sources hold it weakly.
#include <string>
#include <string_view>

#include "platform/engine/scene/Object.h"

namespace eng {

enum class AudioDataLoadState { Unloaded, Loading, Loaded, Failed };

class AudioClip : public Object {
public:
    AudioClip(std::string_view name, float lengthSeconds,
              AudioDataLoadState state = AudioDataLoadState::Loaded, std::string format = "ogg")
        : length_(lengthSeconds > 0.0f ? lengthSeconds : 0.0f), state_(state), format_(std::move(format)) {
        SetName(name);
    }

    float length() const { return length_; }
    const std::string& format() const { return format_; }
    AudioDataLoadState loadState() const { return state_; }
    void SetLoadState(AudioDataLoadState s) { state_ = s; }
    bool IsLoaded() const { return state_ == AudioDataLoadState::Loaded; }
    // Facts read from a bundle's clip entry; 0 when the clip was made in code.
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    void SetFormatFacts(int frequency, int channels) {
        frequency_ = frequency;
        channels_ = channels;
    }

private:
    float length_;
    AudioDataLoadState state_;
    std::string format_;
    int frequency_ = 0;
    int channels_ = 0;
};

} // namespace eng
