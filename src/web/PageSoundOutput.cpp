#include "web/PageSoundOutput.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

// The page's side: Module.kestrel.audio is the audio context (made by the page on the first tap, none
// before it); Module.kestrel.sound holds the channels and the decoded files.
// clang-format off
EM_JS(void, kestrel_sound_install, (int count), {
    const k = Module.kestrel;
    const s = k.sound = {channels: [], buffers: new Map(), started: 0};
    for (let i = 0; i < count; ++i) s.channels.push({want: null, node: null, gain: null, serial: 0});
    // A promise of the decoded file, or of null when it cannot be read or decoded (said once).
    s.buffer = file => {
        let decoded = s.buffers.get(file);
        if (decoded === undefined) {
            let bytes = null;
            try { bytes = FS.readFile(file); } catch (e) {}
            if (!bytes) {
                console.warn("Kestrel: the sound file " + file + " is not in the packed resources");
                decoded = Promise.resolve(null);
            } else {
                const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
                decoded = k.audio.decodeAudioData(copy).catch(error => {
                    console.warn("Kestrel: the sound file " + file + " could not be decoded", error);
                    return null;
                });
            }
            s.buffers.set(file, decoded);
        }
        return decoded;
    };
    s.silence = channel => {
        const node = channel.node;
        if (!node) return;
        channel.node = null;
        node.onended = null;
        try { node.stop(); } catch (e) {}
        node.disconnect();
    };
    // Starts what the channel is asked to play, once the audio context and the decoded file are there.
    s.sound = index => {
        const channel = s.channels[index];
        s.silence(channel);
        const want = channel.want;
        if (!want || !k.audio) return;
        const serial = channel.serial;
        s.buffer(want.file).then(buffer => {
            if (!buffer || channel.serial !== serial || !k.audio) return;
            const late = Math.max(0, (performance.now() - want.since) / 1000);
            if (!want.loop && late >= buffer.duration) return;
            if (!channel.gain) {
                channel.gain = k.audio.createGain();
                channel.gain.connect(k.audio.destination);
            }
            channel.gain.gain.value = want.volume;
            const node = k.audio.createBufferSource();
            node.buffer = buffer;
            node.loop = want.loop;
            node.connect(channel.gain);
            node.onended = () => {
                if (channel.node !== node) return;
                channel.node = null;
                node.disconnect();
            };
            node.start(0, want.loop ? late % buffer.duration : late);
            channel.node = node;
            s.started++;
        });
    };
    // The first tap made the audio context: what waits for it starts now, loops from their beginning.
    s.contextReady = () => {
        const now = performance.now();
        s.channels.forEach((channel, index) => {
            if (!channel.want) return;
            if (channel.want.loop) channel.want.since = now;
            s.sound(index);
        });
    };
});
EM_JS(void, kestrel_sound_start, (int index, const char* file, int loop, float volume), {
    const s = Module.kestrel.sound;
    const channel = s.channels[index];
    channel.serial++;
    channel.want = {file: UTF8ToString(file), loop: loop !== 0, volume: volume, since: performance.now()};
    s.sound(index);
});
EM_JS(void, kestrel_sound_stop, (int index), {
    const s = Module.kestrel.sound;
    const channel = s.channels[index];
    channel.serial++;
    channel.want = null;
    s.silence(channel);
});
EM_JS(void, kestrel_sound_volume, (int index, float volume), {
    const channel = Module.kestrel.sound.channels[index];
    if (channel.want) channel.want.volume = volume;
    if (channel.gain) channel.gain.gain.value = volume;
});
// clang-format on

namespace web {

PageSoundOutput::PageSoundOutput(int channels) {
    kestrel_sound_install(channels);
}

void PageSoundOutput::start(int channel, const std::string& file, bool loop, float volume) {
    kestrel_sound_start(channel, file.c_str(), loop ? 1 : 0, volume);
}

void PageSoundOutput::stop(int channel) {
    kestrel_sound_stop(channel);
}

void PageSoundOutput::setVolume(int channel, float volume) {
    kestrel_sound_volume(channel, volume);
}

}  // namespace web
