#pragma once
// A sound as the game names it. The clip carries its length so that logic that waits for a sound to end
// (the sound manager's per-clip counters) works the same with or without real audio output.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct AudioClip {
    // The resource id the game asks for, e.g. "sfx_button".
    std::string name;
    // Length in seconds; 0 when unknown (a missing or unreadable file).
    float length = 0.0f;
    // The sound file for back ends that decode it; none for clips made up in tests.
    std::optional<std::filesystem::path> file;
};

}  // namespace engine
