#include "engine/io/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/io/Log.h"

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
    if (dirty_) save();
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

    std::ifstream in(file_, std::ios::binary);
    std::stringstream buffer;
    if (in) buffer << in.rdbuf();
    if (!in || in.bad()) {
        log::warning("Preferences: cannot read \"" + file_.string() + "\"; starting with empty preferences");
        return;
    }

    nlohmann::json root;
    try {
        root = nlohmann::json::parse(buffer.str());
    } catch (const nlohmann::json::exception& e) {
        log::warning("Preferences: damaged file \"" + file_.string() + "\" (" + e.what() +
                     "); starting with empty preferences");
        return;
    }
    if (!root.is_object()) {
        log::warning("Preferences: damaged file \"" + file_.string() +
                     "\" (not a JSON object); starting with empty preferences");
        return;
    }

    for (const auto& [key, value] : root.items()) {
        if (value.is_string()) {
            values_.emplace(key, value.get<std::string>());
        } else if (value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
            values_.emplace(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
        } else {
            // One odd entry (hand-edited, or written by a newer version) should not cost the others.
            log::warning("Preferences: ignoring \"" + key + "\" in \"" + file_.string() +
                         "\": not a string or 32-bit integer");
        }
    }
}

bool Preferences::save() {
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        std::visit([&](const auto& v) { root[key] = v; }, value);
    }
    const std::string text = root.dump(2) + "\n";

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
