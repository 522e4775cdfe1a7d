#include "engine/io/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/io/Log.h"
#include "engine/io/Utf8.h"

namespace engine {

namespace {

std::string errnoText() {
    return std::strerror(errno);
}

// Writes all of `text` to `fd`, retrying short writes and interrupted calls.
bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The whole file into `text`, or why it could not be read (it could not be opened, is a directory, or
// reading failed).
std::optional<std::string> readWhole(const std::filesystem::path& file, std::string& text) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errnoText();
    char chunk[8192];
    std::optional<std::string> failure;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = errnoText();
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return failure;
}

long long unixTimeNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "<file>.unreadable-<unix time>", with "-2", "-3", ... when an earlier one of the same second is there
// (the profile keeps its damaged files the same way).
std::filesystem::path freeAsideName(const std::filesystem::path& file) {
    const std::string base = file.string() + ".unreadable-" + std::to_string(unixTimeNow());
    std::filesystem::path candidate = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// The rename is only durable once the directory entry itself reaches the disk.
void syncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    load();
}

Preferences::~Preferences() {
    if (!dirty_) return;
    try {
        save();
    } catch (...) {
        // Only running out of memory gets here, and a destructor must not throw; the file stays as it was.
    }
}

std::int32_t Preferences::getInt(std::string_view key, std::int32_t defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (const auto* value = std::get_if<std::int32_t>(&it->second)) return *value;
    return defaultValue;
}

void Preferences::setInt(std::string_view key, std::int32_t value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* old = std::get_if<std::int32_t>(&it->second); old != nullptr && *old == value) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    dirty_ = true;
}

std::string Preferences::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    return std::string(defaultValue);
}

void Preferences::setString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* old = std::get_if<std::string>(&it->second); old != nullptr && *old == value) return;
        it->second = std::string(value);
    } else {
        values_.emplace(std::string(key), std::string(value));
    }
    dirty_ = true;
}

bool Preferences::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Preferences::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Preferences::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

void Preferences::load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;  // first run: nothing saved yet

    std::string text;
    if (const std::optional<std::string> failure = readWhole(file_, text)) {
        // Not a word about what the file holds: it may be whole, and the next start may read it.
        keepOffTheFile_ = true;
        log::warning("Preferences: cannot read \"" + file_.string() + "\" (" + *failure +
                     "); playing on with empty preferences that are not saved this run");
        return;
    }

    const bool validText = utf8::isValid(text);
    nlohmann::json root;
    std::string damage;
    try {
        root = nlohmann::json::parse(validText ? text : utf8::repaired(text));
        if (!root.is_object()) damage = "not a JSON object";
    } catch (const nlohmann::json::exception& e) {
        damage = e.what();
    }
    if (damage.empty() && validText) {
        takeValues(root);
        return;
    }

    // Damaged: the file is kept beside the store as it was, so that nothing is destroyed.
    const std::filesystem::path aside = freeAsideName(file_);
    if (damage.empty()) {
        // Only some bytes are not UTF-8: what the file holds is read with U+FFFD in their place (the
        // advertising identifier and the consent answer are normally untouched), and written back at once
        // in a form the next start reads.
        std::filesystem::copy_file(file_, aside, ec);
        takeValues(root);
        if (ec) {
            keepOffTheFile_ = true;
            log::warning("Preferences: \"" + file_.string() + "\" is not valid UTF-8 and could not be kept aside (" +
                         ec.message() + "); read what it holds, and it is not saved over this run");
            return;
        }
        log::warning("Preferences: \"" + file_.string() + "\" is not valid UTF-8; kept it as \"" +
                     aside.filename().string() + "\" and read what it holds, with U+FFFD for each damaged sequence");
        dirty_ = true;
        save();
        return;
    }
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        keepOffTheFile_ = true;
        log::warning("Preferences: damaged file \"" + file_.string() + "\" (" + damage +
                     "), and it could not be kept aside (" + ec.message() +
                     "); playing on with empty preferences that are not saved this run");
        return;
    }
    log::warning("Preferences: damaged file \"" + file_.string() + "\" (" + damage + "); kept it as \"" +
                 aside.filename().string() + "\" and started with empty preferences");
}

namespace {
// A whole number in the 32-bit range, or none. Unsigned first: a number past the signed 64-bit range must
// not wrap into the 32-bit one (18446744073709551615 is not -1).
std::optional<std::int32_t> int32Of(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        return static_cast<std::int32_t>(value.get<std::uint64_t>());
    }
    if (!value.is_number_integer()) return std::nullopt;
    const auto n = value.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}
}  // namespace

void Preferences::takeValues(const nlohmann::json& root) {
    for (const auto& [key, value] : root.items()) {
        if (value.is_string()) {
            values_.emplace(key, value.get<std::string>());
        } else if (const std::optional<std::int32_t> number = int32Of(value)) {
            values_.emplace(key, *number);
        } else {
            // One odd entry (hand-edited, or written by a newer version) should not cost the others.
            log::warning("Preferences: ignoring \"" + key + "\" in \"" + file_.string() +
                         "\": not a string or 32-bit integer");
        }
    }
}

bool Preferences::save() {
    if (keepOffTheFile_) return false;  // said once, when the file could not be read
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        const std::string& name = key;
        std::visit([&root, &name](const auto& v) { root[name] = v; }, value);
    }
    // A value that is not UTF-8 is written with U+FFFD rather than costing the whole save.
    const std::string text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::error_code ec;
    const std::filesystem::path dir = file_.parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);

    const std::filesystem::path temp = file_.string() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log::warning("Preferences: cannot write \"" + temp.string() + "\": " + errnoText());
        return false;
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    std::string failure = ok ? std::string() : errnoText();
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errnoText();
    }
    if (ok && ::rename(temp.c_str(), file_.c_str()) != 0) {
        ok = false;
        failure = errnoText();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        log::warning("Preferences: cannot save \"" + file_.string() + "\": " + failure);
        return false;
    }
    syncDirectory(dir);
    dirty_ = false;
    return true;
}

}  // namespace engine
