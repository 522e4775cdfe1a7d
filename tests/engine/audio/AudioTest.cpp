/*
 * Tests how sound lengths are read from WAV and Ogg bytes, how clips are loaded from a resource
 * directory, and how a backend without real output keeps time for its voices. The helpers build
 * sound files byte by byte in memory, so each case can bend one header field and leave the others
 * valid. Parser tests feed those bytes through string streams, and the loading test writes them to
 * a temporary directory. Backend time moves only through update(), so the voice tests need no
 * waiting.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/SoundFile.h"
#include "engine/audio/TimingAudioBackend.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Writes the low byte first, as RIFF and Ogg expect, whatever the machine's own byte order: 8000
// (0x1F40) becomes 40 1F 00 00.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
// The claimed size is separate from the body so that a header can promise more than follows.
// Padding goes by the real body length, and the pad byte is not counted in the size.
std::string chunk(const char* id, const std::string& body, std::uint32_t claimedSize) {
    std::string s(id, 4);
    put32(s, claimedSize);
    s += body;
    if (body.size() % 2 == 1) s.push_back('\0');
    return s;
}
std::string chunk(const char* id, const std::string& body) {
    return chunk(id, body, static_cast<std::uint32_t>(body.size()));
}

// Defaults describe a valid 16-bit mono PCM file without samples, so a test names only the fields
// it is about. Designated initializers must follow the declaration order, which matters when
// adding a field.
struct WavLayout {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    std::uint32_t dataBytes = 0;
    std::uint32_t claimedDataBytes = 0;  // 0: same as dataBytes
    std::string extraChunk = {};         // placed between fmt and data
    std::uint32_t factFrames = 0;        // 0: no fact chunk
};

std::string makeWav(const WavLayout& w) {
    std::string fmt;
    // For 4-bit mono this is 1 * 4 / 8 = 0, and the byte rate becomes 0 with it. Such a file gives
    // no length by dividing the data size, so the compressed case supplies a frame count in a fact
    // chunk.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(w.channels * w.bits / 8);
    put16(fmt, w.format);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
    put32(fmt, w.rate * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, w.bits);
    std::string body = "WAVE" + chunk("fmt ", fmt) + w.extraChunk;
    if (w.factFrames) {
        std::string fact;
        put32(fact, w.factFrames);
        body += chunk("fact", fact);
    }
    body += chunk("data", std::string(w.dataBytes, '\x01'), w.claimedDataBytes ? w.claimedDataBytes : w.dataBytes);
    std::string file = "RIFF";
    // Counts the bytes really present, including "WAVE", even when the data chunk claims more.
    put32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

// On failure the optional is empty and the reason is left in error.
std::optional<double> wavSeconds(const std::string& bytes, std::string& error) {
    std::istringstream in(bytes);
    return readWavDuration(in, error);
}

// Builds a page with a single segment, whose length must fit in one byte. Keep payloads below 255
// bytes, because a segment length of 255 means that the packet goes on.
std::string oggPage(std::uint32_t serial, std::uint64_t granule, const std::string& payload) {
    std::string s = "OggS";
    s.push_back('\0');  // version
    s.push_back('\0');  // header type
    put32(s, static_cast<std::uint32_t>(granule));
    put32(s, static_cast<std::uint32_t>(granule >> 32));
    put32(s, serial);
    put32(s, 0);  // sequence
    put32(s, 0);  // checksum (not checked by a length reader)
    s.push_back('\x01');
    s.push_back(static_cast<char>(payload.size()));
    return s + payload;
}

// The packet is 7 + 4 + 1 + 4 + 14 = 30 bytes long, and the sample rate starts at byte 12.
std::string vorbisIdHeader(std::uint32_t rate) {
    std::string p = "\x01vorbis";
    put32(p, 0);  // version
    p.push_back('\x02');
    put32(p, rate);
    p += std::string(14, '\0');  // bitrates, block sizes, framing
    return p;
}

// Owns a fresh directory under /tmp and removes it with its contents at the end of the scope, also
// when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // Must be a writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kestrel-audio-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((path_ / name).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }

private:
    fs::path path_;
};

}  // namespace

TEST(AudioWav, DurationFromHeaders) {
    std::string oddList = chunk("LIST", "INFOabc");  // odd size: the reader must skip the pad byte
    // Uncompressed lengths are data bytes / (rate * block size): 8000 / (8000 * 2) = 0.5. The
    // truncated file claims 0xFFFFFFFF bytes but holds 4000, so only those count: 4000 / 16000 =
    // 0.25. The compressed one uses its frame count: 33075 / 22050 = 1.5.
    struct Case {
        const char* label;
        WavLayout layout;
        double seconds;
    } cases[] = {
        {"mono 16-bit", {.rate = 8000, .dataBytes = 8000}, 0.5},
        {"stereo with odd chunk", {.channels = 2, .rate = 44100, .dataBytes = 44100 * 4, .extraChunk = oddList}, 1.0},
        {"truncated data", {.rate = 8000, .dataBytes = 4000, .claimedDataBytes = 0xFFFFFFFF}, 0.25},
        {"compressed with fact",
         {.format = 0x11, .rate = 22050, .bits = 4, .dataBytes = 100, .factFrames = 33075},
         1.5},
    };
    for (const auto& c : cases) {
        std::string error;
        auto seconds = wavSeconds(makeWav(c.layout), error);
        ASSERT_TRUE(seconds.has_value()) << c.label << ": " << error;
        EXPECT_NEAR(*seconds, c.seconds, 1e-9) << c.label;
    }
}

TEST(AudioWav, GarbageIsRefusedWithAReason) {
    std::string noFmt = "RIFF";
    put32(noFmt, 12);
    noFmt += "WAVE" + chunk("data", "abcd");
    // In a made file the RIFF header takes 12 bytes and the fmt chunk 8 + 16, so cutting at 36
    // removes the whole data chunk and nothing else.
    struct Case {
        const char* label;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a RIFF/WAVE"},
        {"text", "hello, this is not a sound file", "not a RIFF/WAVE"},
        {"no fmt", noFmt, "no fmt"},
        {"no data", makeWav({.dataBytes = 8}).substr(0, 36), "no data"},
        {"zero rate", makeWav({.rate = 0, .dataBytes = 8}), "sample rate"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(wavSeconds(c.bytes, error).has_value()) << c.label;
        // Only a part of the message is matched, so its wording may change around that part.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << ": " << error;
    }
}

TEST(AudioOgg, DurationFromLastPageOfTheStream) {
    // The last page of stream 7 ends at sample 88200, and 88200 / 44100 = 2 seconds. Taking the
    // very last page regardless of its serial would give about 22.7 seconds.
    const std::string file = oggPage(7, 0, vorbisIdHeader(44100)) + oggPage(7, 44100, std::string(40, 'a')) +
                             oggPage(7, 88200, std::string(40, 'b')) +
                             oggPage(9, 999999, std::string(10, 'c'));  // another stream's page comes last
    std::istringstream in(file);
    std::string error;
    auto seconds = readOggDuration(in, error);
    ASSERT_TRUE(seconds.has_value()) << error;
    EXPECT_NEAR(*seconds, 2.0, 1e-9);

    std::istringstream notOgg("RIFF....WAVE");
    EXPECT_FALSE(readOggDuration(notOgg, error).has_value());
}

TEST(AudioClipLoading, ClipsFromResourcesGetTheirLength) {
    TempDir dir;
    // 1600 bytes at 8000 * 2 bytes a second make 0.1 seconds.
    dir.write("sounds/sfx_button.wav", makeWav({.rate = 8000, .dataBytes = 1600}));
    dir.write("sounds/sfx_broken.wav", "RIFF junk");
    Resources resources(dir.path());
    ScopedLogCapture capture;

    AudioClip button = loadClip(resources, "sounds/sfx_button");
    EXPECT_EQ(button.name, "sfx_button");
    EXPECT_NEAR(button.length, 0.1f, 1e-6f);
    EXPECT_EQ(button.file, dir.path() / "sounds/sfx_button.wav");
    // Has to be checked before the broken clip is loaded, because the capture goes on collecting
    // for the whole test.
    EXPECT_TRUE(capture->lines().empty());

    AudioClip broken = loadClip(resources, "sounds/sfx_broken");
    // Loading does not fail outright: a broken or missing sound still gives a named clip with
    // length 0, and the log tells why.
    EXPECT_EQ(broken.length, 0.0f);
    EXPECT_TRUE(capture->contains((dir.path() / "sounds/sfx_broken.wav").string()));

    AudioClip missing = loadClip(resources, "sounds/sfx_missing");
    EXPECT_EQ(missing.name, "sfx_missing");
    EXPECT_EQ(missing.length, 0.0f);
    EXPECT_FALSE(missing.file.has_value());
    EXPECT_TRUE(capture->contains("sounds/sfx_missing"));
}

TEST(AudioTimingBackend, VoiceLastsForItsClipLength) {
    TimingAudioBackend audio;
    VoiceId voice = audio.play({"sfx_button", 0.5f, std::nullopt}, false, 1.0f);
    EXPECT_NE(voice, kNoVoice);
    // The steps add up to 0.3, 0.49 and then 0.5 seconds, so the voice is still playing just short
    // of its length and has ended on reaching it.
    audio.update(0.3);
    EXPECT_TRUE(audio.isPlaying(voice));
    audio.update(0.19);
    EXPECT_TRUE(audio.isPlaying(voice));
    audio.update(0.01);
    EXPECT_FALSE(audio.isPlaying(voice));
    EXPECT_EQ(audio.playingCount(), 0);
}

TEST(AudioTimingBackend, LoopsPlayUntilStopped) {
    TimingAudioBackend audio;
    VoiceId music = audio.play({"lobby_theme", 2.0f, std::nullopt}, true, 0.5f);
    VoiceId effect = audio.play({"sfx_window", 0.2f, std::nullopt}, false, 1.0f);
    // Long enough for 500 rounds of the two-second loop, while the short effect ends within the
    // same step.
    audio.update(1000.0);
    EXPECT_TRUE(audio.isPlaying(music));
    EXPECT_FALSE(audio.isPlaying(effect));
    audio.stop(music);
    EXPECT_FALSE(audio.isPlaying(music));
    audio.stop(music);  // stopping twice is harmless
}

TEST(AudioTimingBackend, RecordsRequestsAndKeepsIdsUnique) {
    TimingAudioBackend audio;
    VoiceId a = audio.play({"sfx_button", 1.0f, std::nullopt}, false, 2.0f);
    VoiceId silent = audio.play({"sfx_unknown", 0.0f, std::nullopt}, false, 1.0f);
    audio.stop(a);
    VoiceId b = audio.play({"sfx_button", 1.0f, std::nullopt}, false, -1.0f);

    EXPECT_NE(a, b);
    EXPECT_FALSE(audio.isPlaying(a));  // a stale id never reads as the new voice
    // A clip of length 0 does not play even before the first update, yet its request is recorded
    // below.
    EXPECT_FALSE(audio.isPlaying(silent));
    // Asked for -1, which is raised to 0; the first request asked for 2 and is recorded as 1.
    EXPECT_EQ(audio.volume(b), 0.0f);
    audio.setVolume(b, 0.25f);
    EXPECT_EQ(audio.volume(b), 0.25f);
    EXPECT_EQ(audio.clipOf(b), "sfx_button");

    ASSERT_EQ(audio.played().size(), 3u);
    EXPECT_EQ(audio.played()[0].volume, 1.0f);  // clamped to [0, 1]
    EXPECT_EQ(audio.played()[1].clip, "sfx_unknown");
    EXPECT_EQ(audio.playCount("sfx_button"), 2);
    audio.clearRecord();
    EXPECT_TRUE(audio.played().empty());
    // Clearing the record forgets past requests but leaves the voices playing.
    EXPECT_TRUE(audio.isPlaying(b));
}
