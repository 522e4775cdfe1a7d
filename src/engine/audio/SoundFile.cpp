/*
 * Works out how long a sound lasts from its container headers, without decoding samples, and
 * builds clips that carry that length. The file extension picks the WAV or the Ogg reader; each
 * returns seconds, or nothing together with a reason in `error`. The file-level functions turn a
 * failure into a logged warning and a length of 0, so a caller still gets a clip with its name.
 * Both readers need a seekable stream, since they measure or search from its end.
 */
#include "engine/audio/SoundFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <vector>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {

// Builds the value byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of `p`.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint64_t le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// A short read counts as failure even if some bytes arrived, and it leaves the stream in a failed
// state.
bool readBytes(std::istream& in, unsigned char* out, std::size_t n) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

// Bytes from the current position to the end, leaving the position unchanged.
std::uint64_t bytesLeft(std::istream& in) {
    // tellg() gives -1 on a failed stream, which ends up as 0 bytes left.
    const auto here = in.tellg();
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    in.seekg(here);
    if (here < 0 || end < here) return 0;
    return static_cast<std::uint64_t>(end - here);
}

constexpr std::uint16_t kWavePcm = 1;
constexpr std::uint16_t kWaveFloat = 3;
constexpr std::uint16_t kWaveExtensible = 0xFFFE;

}  // namespace

// Walks the chunks up to the data chunk, gathering the format on the way, and decides only
// afterwards whether enough was found. The stream must stand at the start of the file.
std::optional<double> readWavDuration(std::istream& in, std::string& error) {
    unsigned char header[12];
    if (!readBytes(in, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }

    bool haveFormat = false;
    std::uint16_t format = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::optional<std::uint32_t> factSamples;
    std::optional<std::uint64_t> dataBytes;

    unsigned char chunk[8];
    while (readBytes(in, chunk, sizeof chunk)) {
        const std::uint32_t size = le32(chunk + 4);
        const std::uint64_t available = bytesLeft(in);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // A size field larger than the file, as in a truncated recording, is cut to the bytes
            // present: a claimed 4000000 with 1000 left counts as 1000.
            dataBytes = std::min<std::uint64_t>(size, available);
            break;  // everything needed precedes the samples in a well-formed file
        }
        // Only the data chunk may claim more than remains. Another chunk doing so ends the walk
        // before the data is reached, so the checks below report an error.
        if (size > available) break;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                error = "fmt chunk too short";
                return std::nullopt;
            }
            unsigned char fmt[16];
            if (!readBytes(in, fmt, sizeof fmt)) break;
            format = le16(fmt);
            sampleRate = le32(fmt + 4);
            byteRate = le32(fmt + 8);
            haveFormat = true;
            // The 16 bytes already read are taken off the skip: a chunk of 18 leaves 2 to pass
            // over, one of 19 leaves 3 plus the pad byte.
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1u)), std::ios::cur);
        } else if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
            unsigned char fact[4];
            if (!readBytes(in, fact, sizeof fact)) break;
            factSamples = le32(fact);
            in.seekg(static_cast<std::streamoff>(size - 4 + (size & 1u)), std::ios::cur);
        } else {
            // Chunks are padded to an even size.
            in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
        }
        if (!in) break;
    }

    if (!haveFormat) {
        error = "no fmt chunk before the data";
        return std::nullopt;
    }
    if (!dataBytes) {
        error = "no data chunk";
        return std::nullopt;
    }
    if (sampleRate == 0) {
        error = "sample rate is 0";
        return std::nullopt;
    }
    const bool uncompressed = format == kWavePcm || format == kWaveFloat || format == kWaveExtensible;
    // The average byte rate of compressed formats is only an estimate; their fact chunk counts frames.
    if (!uncompressed && factSamples) return static_cast<double>(*factSamples) / sampleRate;
    if (byteRate == 0) {
        error = "byte rate is 0";
        return std::nullopt;
    }
    // For example, 176400 data bytes at 88200 bytes per second last 2 seconds.
    return static_cast<double>(*dataBytes) / byteRate;
}

// Takes the sample rate from the first page and the final sample position from the last, then
// divides one by the other. The stream must stand at the start of the file.
std::optional<double> readOggDuration(std::istream& in, std::string& error) {
    unsigned char page[27];
    if (!readBytes(in, page, sizeof page) || std::memcmp(page, "OggS", 4) != 0) {
        error = "not an Ogg file";
        return std::nullopt;
    }
    // The serial number ties pages to one logical stream; the search at the end accepts only pages
    // that carry it.
    const std::uint32_t serial = le32(page + 14);
    std::vector<unsigned char> segments(page[26]);
    if (!readBytes(in, segments.data(), segments.size())) {
        error = "truncated first page";
        return std::nullopt;
    }
    std::size_t firstPacket = 0;
    for (unsigned char s : segments) {
        // A packet's length is the sum of its segment sizes up to and including the first below
        // 255: sizes 255 and 45 make a packet of 300 bytes.
        firstPacket += s;
        if (s < 255) break;
    }
    // The fields used below lie in the first 16 bytes, so a long packet need not be read whole.
    std::vector<unsigned char> packet(std::min<std::size_t>(firstPacket, 64));
    if (!readBytes(in, packet.data(), packet.size())) {
        error = "truncated identification header";
        return std::nullopt;
    }

    double rate = 0;
    std::uint64_t preSkip = 0;
    if (packet.size() >= 16 && packet[0] == 1 && std::memcmp(packet.data() + 1, "vorbis", 6) == 0) {
        rate = le32(packet.data() + 12);
    } else if (packet.size() >= 12 && std::memcmp(packet.data(), "OpusHead", 8) == 0) {
        rate = 48000;  // Opus granule positions always count 48 kHz samples
        preSkip = le16(packet.data() + 10);
    } else {
        error = "neither Vorbis nor Opus";
        return std::nullopt;
    }
    if (rate <= 0) {
        error = "sample rate is 0";
        return std::nullopt;
    }

    // The last page of the stream carries the total sample count. Pages are at most ~64 KiB, so the last
    // complete one starts within the file's tail.
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    // A page takes at most 27 + 255 + 255 * 255 = 65307 bytes, so this tail of 65818 holds a final
    // page whole. A smaller file is read from its start.
    const std::streamoff tailSize = std::min<std::streamoff>(fileSize, 65536 + 27 + 255);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    in.seekg(fileSize - tailSize);
    if (!readBytes(in, tail.data(), tail.size())) {
        error = "cannot read the end of the file";
        return std::nullopt;
    }
    // Searches backwards so that the last matching page wins. The first position tried is size -
    // 27, which keeps a full page header inside the buffer; a tail shorter than 27 bytes is not
    // searched at all.
    for (std::size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
        if (std::memcmp(tail.data() + i, "OggS", 4) != 0 || tail[i + 4] != 0) continue;
        if (le32(tail.data() + i + 14) != serial) continue;
        const std::uint64_t granule = le64(tail.data() + i + 6);
        if (granule == ~std::uint64_t{0}) continue;  // no packet ends on this page
        // Opus counts the samples to be dropped at the start in its position: 96312 with a
        // pre-skip of 312 gives 96000 / 48000 = 2 seconds. A position below the pre-skip gives 0
        // rather than wrapping around.
        return static_cast<double>(granule > preSkip ? granule - preSkip : 0) / rate;
    }
    error = "no final page with a sample position";
    return std::nullopt;
}

float soundFileLength(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string error;
    std::optional<double> seconds;
    if (!in) {
        error = "cannot open the file";
    } else {
        std::string extension = file.extension().string();
        // Lower-cased so that "A.WAV" is recognised too; the unsigned char parameter keeps
        // std::tolower defined for bytes above 127.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".wav") {
            seconds = readWavDuration(in, error);
        } else if (extension == ".ogg") {
            seconds = readOggDuration(in, error);
        } else {
            error = "unknown sound file kind \"" + extension + "\"";
        }
    }
    if (!seconds) {
        log::warning("Audio: cannot read the length of \"" + file.string() + "\": " + error + "; using 0 seconds");
        return 0.0f;
    }
    return static_cast<float>(*seconds);
}

AudioClip loadClip(std::string name, const std::filesystem::path& file) {
    const float length = soundFileLength(file);
    // The file is kept even when its length came out as 0, so a back end can still try to decode
    // it.
    return AudioClip{std::move(name), length, file};
}

AudioClip loadClip(const Resources& resources, std::string_view resourcePath) {
    // The clip is named by the last path part: "sounds/sfx_button" becomes "sfx_button", and a
    // path without a slash is used whole.
    const std::size_t slash = resourcePath.rfind('/');
    std::string name(slash == std::string_view::npos ? resourcePath : resourcePath.substr(slash + 1));
    auto file = resources.resolveFile(resourcePath, Resources::kSoundExtensions);
    if (!file) {
        log::warning("Audio: no sound resource \"" + std::string(resourcePath) + "\" (.wav or .ogg); using 0 seconds");
        return AudioClip{std::move(name), 0.0f, std::nullopt};
    }
    return loadClip(std::move(name), *file);
}

}  // namespace engine
