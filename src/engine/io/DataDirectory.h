#pragma once
// Where the game keeps what it writes: saves, preferences, logs of the desktop services.
// On Linux this follows the XDG base directory rules: $XDG_DATA_HOME/kestrel, else
// $HOME/.local/share/kestrel. Tests and the simulator (--data-dir) pick the directory themselves.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The part of the process environment that decides the data directory. Kept as plain values so that
// the rules can be tested without touching the real environment.
struct DataEnvironment {
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;

    // Reads XDG_DATA_HOME and HOME of this process.
    [[nodiscard]] static DataEnvironment fromProcess();
};

class DataDirectory {
public:
    // The sub-directory name below the XDG data home.
    static constexpr std::string_view kAppFolder = "kestrel";

    // A directory chosen by the caller (tests, --data-dir). Nothing is created until first use.
    explicit DataDirectory(std::filesystem::path root);

    // The directory the XDG rules give for `env`. XDG_DATA_HOME counts only when set to an absolute
    // path (the XDG rules say relative values are to be ignored); HOME likewise. None when neither helps.
    [[nodiscard]] static std::optional<std::filesystem::path> locate(const DataEnvironment& env);

    // The directory for this process. When the environment gives none, falls back to "kestrel-data" in
    // the working directory and logs a warning, so that the game can still run and save.
    [[nodiscard]] static DataDirectory fromEnvironment(const DataEnvironment& env);

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // Creates the directory (and its parents) the first time it is called. False, with a warning naming
    // the directory, when it cannot be created or is not a directory.
    bool ensureCreated();

    // root()/name after ensureCreated(); the path is returned even when the directory could not be made,
    // so that the caller's own open fails and is reported where it happens.
    [[nodiscard]] std::filesystem::path file(std::string_view name);

private:
    std::filesystem::path root_;
    bool created_ = false;
};

}  // namespace engine
