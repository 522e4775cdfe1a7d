#pragma once
// Lengths of sound files read from their headers, so that clips know how long they last without decoding
// the audio. Understands RIFF/WAVE (any codec with a valid fmt chunk) and Ogg Vorbis / Ogg Opus.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

class Resources;

// Seconds of audio in a WAVE stream, from its fmt and data chunks (or the fact chunk of compressed
// formats). None, with the reason in `error`, when the stream is not a usable WAVE file. A data chunk that
// claims more bytes than the stream holds (a truncated file, or a streaming writer's placeholder size) is
// measured by the bytes that are really there.
[[nodiscard]] std::optional<double> readWavDuration(std::istream& in, std::string& error);

// Seconds of audio in an Ogg Vorbis or Ogg Opus stream, from the first stream's identification header
// and the granule position of its last page.
[[nodiscard]] std::optional<double> readOggDuration(std::istream& in, std::string& error);

// The length of a sound file chosen by its extension (.wav, .ogg). 0 when the file is missing, of an
// unknown kind or damaged; that case is logged as a warning naming the file and the reason.
[[nodiscard]] float soundFileLength(const std::filesystem::path& file);

// A clip named `name` for `file`, its length read from the file.
[[nodiscard]] AudioClip loadClip(std::string name, const std::filesystem::path& file);

// A clip for the sound resource at `resourcePath` (e.g. "sounds/sfx_button"), named by the last component
// of the path. When no .wav or .ogg exists there the clip has no file and length 0, and a warning is logged.
[[nodiscard]] AudioClip loadClip(const Resources& resources, std::string_view resourcePath);

}  // namespace engine
