/*
 * Provides a directory whose temporary_ flag decides whether the destructor deletes it. open sets
 * the flag only for a directory it made with mkdtemp, and reports failures as text by way of error
 * codes.
 */
#include "app/sim/RunDataDirectory.h"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "engine/io/Log.h"

namespace sim {

std::optional<RunDataDirectory> RunDataDirectory::open(const std::filesystem::path& given, std::string& failure) {
    std::error_code ec;
    if (!given.empty()) {
        std::filesystem::create_directories(given, ec);
        if (ec) {
            failure = "the data directory " + given.string() + " cannot be made: " + ec.message();
            return std::nullopt;
        }
        return RunDataDirectory(given, false);
    }
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        failure = "no temporary directory: " + ec.message();
        return std::nullopt;
    }
    std::string pattern = (base / "kestrel-sim-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        failure = "could not make a temporary data directory under " + base.string();
        return std::nullopt;
    }
    return RunDataDirectory(std::filesystem::path(pattern), true);
}

// The source's flag is cleared, so its destructor cannot remove the directory that the new object
// now looks after.
RunDataDirectory::RunDataDirectory(RunDataDirectory&& other) noexcept
    : path_(std::move(other.path_)), temporary_(std::exchange(other.temporary_, false)) {}

RunDataDirectory::~RunDataDirectory() {
    if (!temporary_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec)
        engine::log::warning("kestrel-sim: the temporary data directory " + path_.string() +
                             " could not be removed: " + ec.message());
}

}  // namespace sim
