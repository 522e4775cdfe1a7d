#pragma once
// The player's data directory of one simulator run: the one the run was given (made when it is missing,
// and left as it is at the end), or a new temporary one, removed with all it holds when the run is over.

#include <filesystem>
#include <optional>
#include <string>

namespace sim {

class RunDataDirectory {
public:
    // `given` empty: a new temporary directory. None, with `failure` set, when the directory cannot be made.
    [[nodiscard]] static std::optional<RunDataDirectory> open(const std::filesystem::path& given, std::string& failure);
    // Removes a temporary directory; a failure to is logged, and the run's report stands.
    ~RunDataDirectory();
    RunDataDirectory(RunDataDirectory&& other) noexcept;
    RunDataDirectory& operator=(RunDataDirectory&&) = delete;
    RunDataDirectory(const RunDataDirectory&) = delete;
    RunDataDirectory& operator=(const RunDataDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] bool temporary() const { return temporary_; }

private:
    RunDataDirectory(std::filesystem::path path, bool temporary) : path_(std::move(path)), temporary_(temporary) {}

    std::filesystem::path path_;
    bool temporary_ = false;
};

}  // namespace sim
