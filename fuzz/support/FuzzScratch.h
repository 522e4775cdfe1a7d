#pragma once
// Scratch files for targets whose reader takes a file (the profile store, the preference store): one
// directory per process under the temporary directory ($TMPDIR, else /tmp), removed when the process
// ends normally. Several fuzzing processes can share a machine: each has its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

class FuzzScratch {
public:
    // "<tmp>/kestrel-fuzz-<pid>", made on first use.
    [[nodiscard]] static const std::filesystem::path& root();
    // An empty directory `name` inside root(): whatever an earlier input left there is gone.
    [[nodiscard]] static std::filesystem::path fresh(std::string_view name);

    static void write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);
    // The whole file; empty when it cannot be read.
    [[nodiscard]] static std::string read(const std::filesystem::path& file);
};

}  // namespace fuzz
