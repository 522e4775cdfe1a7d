#pragma once
// The page's Web Audio graph as the audio back end's output: one gain node a channel into the audio
// context's destination, sound files read from the packed resources and decoded by the browser
// (decodeAudioData takes the game's WAV and OGG files), each decoded once.
//
// Browsers allow sound only after a tap: the page makes its audio context on the first one. A channel
// asked to play before that, or before its file is decoded, starts once it can, as far into the sound as
// the time since it was asked (an effect that would have ended by then is left out); a loop waiting for
// the first tap starts from its beginning. The page counts the sounds it really started
// (Module.kestrel.sound.started), for its tests.

#include "web/SoundOutput.h"

namespace web {

class PageSoundOutput : public SoundOutput {
public:
    explicit PageSoundOutput(int channels);

    void start(int channel, const std::string& file, bool loop, float volume) override;
    void stop(int channel) override;
    void setVolume(int channel, float volume) override;
};

}  // namespace web
