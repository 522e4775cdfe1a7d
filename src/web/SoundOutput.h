#pragma once
// Where the browser build's audio back end sends its channels: the page's Web Audio graph (PageSoundOutput),
// or a recorder in tests. A channel plays one sound at a time; starting another on it replaces the first.
// Channels are numbered from 0; volumes are in [0, 1]. Frame-loop thread only.

#include <string>

namespace web {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays the sound file `file` (a path in the page's file system) on `channel`, looped until stopped or
    // once.
    virtual void start(int channel, const std::string& file, bool loop, float volume) = 0;
    // Silences `channel`; a silent channel is left as it is.
    virtual void stop(int channel) = 0;
    virtual void setVolume(int channel, float volume) = 0;
};

}  // namespace web
