/*
 * Turns environment values into a root directory and builds file paths below it. fromEnvironment()
 * takes what locate() finds, or a relative fallback; the directory is made on first use, not at
 * construction.
 */
#include "engine/io/DataDirectory.h"

#include <cstdlib>
#include <system_error>

#include "engine/io/Log.h"

namespace engine {

namespace {
std::optional<std::string> readVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool usableBase(const std::optional<std::string>& value) {
    return value.has_value() && !value->empty() && std::filesystem::path(*value).is_absolute();
}
}  // namespace

DataEnvironment DataEnvironment::fromProcess() {
    return {readVariable("XDG_DATA_HOME"), readVariable("HOME")};
}

DataDirectory::DataDirectory(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::filesystem::path> DataDirectory::locate(const DataEnvironment& env) {
    // With XDG_DATA_HOME "/data" the result is /data/kestrel; with the relative "data" and HOME
    // "/home/u" it is /home/u/.local/share/kestrel.
    if (usableBase(env.xdgDataHome)) return std::filesystem::path(*env.xdgDataHome) / kAppFolder;
    if (usableBase(env.home)) return std::filesystem::path(*env.home) / ".local" / "share" / kAppFolder;
    return std::nullopt;
}

DataDirectory DataDirectory::fromEnvironment(const DataEnvironment& env) {
    if (auto found = locate(env)) return DataDirectory(*found);
    log::warning("Data directory: neither XDG_DATA_HOME nor HOME is an absolute path; using ./kestrel-data");
    return DataDirectory(std::filesystem::path("kestrel-data"));
}

bool DataDirectory::ensureCreated() {
    if (created_) return true;
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    // is_directory() runs only if creation left ec clear, so a creation error stays in ec for the
    // message below.
    if (ec || !std::filesystem::is_directory(root_, ec)) {
        log::warning("Data directory: cannot create \"" + root_.string() + "\"" +
                     (ec ? ": " + ec.message() : std::string(": not a directory")));
        return false;
    }
    // Only success is remembered: after a failure the next call tries again.
    created_ = true;
    return true;
}

std::filesystem::path DataDirectory::file(std::string_view name) {
    ensureCreated();
    return root_ / std::filesystem::path(name);
}

}  // namespace engine
