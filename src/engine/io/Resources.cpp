/*
 * Turns resource paths without extension into files under one root and reads them as text or
 * parsed JSON. loadJson builds on loadText, which builds on resolveFile, and resolveFile vets the
 * path before it touches the disk. Failures come back as an empty result, not an exception for a
 * missing file or bad JSON. The one state that changes is the cache of parsed documents, which
 * loadJson fills and clearCache empties.
 */
#include "engine/io/Resources.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/io/Log.h"

namespace engine {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void refuse(std::string_view path, std::string_view reason) {
    log::warning("Resources: refusing path \"" + std::string(path) + "\": " + std::string(reason));
}
}  // namespace

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}
Resources::~Resources() = default;

bool Resources::isValidPath(std::string_view path) {
    if (path.empty()) {
        refuse(path, "empty");
        return false;
    }
    // Joining an absolute path to the root with operator/ would drop the root altogether.
    if (path.front() == '/') {
        refuse(path, "absolute");
        return false;
    }
    if (path.find('\\') != std::string_view::npos) {
        refuse(path, "backslash (use '/')");
        return false;
    }
    // System calls end a file name at the first NUL, so the file opened would not be the one
    // named.
    if (path.find('\0') != std::string_view::npos) {
        refuse(path, "NUL character");
        return false;
    }
    std::size_t start = 0;
    // Whole components are compared, so "a..b" passes while "a/.." is refused at its second
    // component. The last component has no slash after it: end becomes size(), start moves to
    // size() + 1 and the loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") {
            refuse(path, "'..' leaves the resource root");
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::filesystem::path> Resources::resolveFile(std::string_view path,
                                                            std::span<const std::string_view> extensions) const {
    if (!isValidPath(path)) return std::nullopt;
    for (std::string_view extension : extensions) {
        // The extension is appended, not replaced: "Level1.5" becomes "Level1.5.json".
        std::filesystem::path candidate = root_ / (std::string(path) + std::string(extension));
        std::error_code ec;
        // With an error code, a failed check counts as "not found" instead of throwing. A
        // directory of that name is passed over too.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

bool Resources::exists(std::string_view path) const {
    // Checked here first so that a bad path is logged once, not by each resolveFile below.
    if (!isValidPath(path)) return false;
    return resolveFile(path, kTextExtensions) || resolveFile(path, kPictureExtensions) ||
           resolveFile(path, kSoundExtensions);
}

std::optional<std::string> Resources::loadText(std::string_view path) const {
    auto file = resolveFile(path, kTextExtensions);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    std::stringstream buffer;
    if (in) buffer << in.rdbuf();
    // Only the input stream is tested: an empty file sets the fail bit on `buffer`, yet is a valid
    // empty text.
    if (!in || in.bad()) {
        log::warning("Resources: cannot read \"" + file->string() + "\"");
        return std::nullopt;
    }
    std::string text = buffer.str();
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    return text;
}

std::shared_ptr<const nlohmann::json> Resources::loadJson(std::string_view path) {
    // The key is the path as the caller wrote it, so "a" and "a.json" are parsed and kept
    // separately. Failures are not cached: the next call tries the disk, and warns, again.
    if (auto cached = jsonCache_.find(path); cached != jsonCache_.end()) return cached->second;
    auto text = loadText(path);
    if (!text) return nullptr;
    try {
        auto document = std::make_shared<const nlohmann::json>(nlohmann::json::parse(*text));
        jsonCache_.emplace(std::string(path), document);
        return document;
    } catch (const nlohmann::json::exception& e) {
        // Resolved again only to name the file in the warning; the plain path stands in if the
        // file has gone meanwhile.
        auto file = resolveFile(path, kTextExtensions);
        log::warning("Resources: cannot parse \"" + (file ? file->string() : std::string(path)) + "\": " + e.what());
        return nullptr;
    }
}

void Resources::clearCache() {
    jsonCache_.clear();
}

}  // namespace engine
