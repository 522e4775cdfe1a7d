#pragma once
// Packaged resources, looked up by a path without extension relative to one root directory
// ("config/Levels/Level1" -> <root>/config/Levels/Level1.json). The root is resources/ in the repository
// and the installed share/kestrel/resources later.
//
// Resource paths are relative, use "/" and never climb out of the root: a path that is empty, absolute,
// holds a backslash, a NUL or a ".." component is refused with a warning and finds nothing.
//
// Thread-safety: frame-loop thread only (the JSON cache is not locked).

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    // Tried in this order; the empty extension finds a file named exactly like the path (for example a
    // path given with its extension, or a file without one).
    static constexpr std::array<std::string_view, 3> kTextExtensions = {".json", ".txt", ""};
    static constexpr std::array<std::string_view, 2> kPictureExtensions = {".svg", ".png"};
    static constexpr std::array<std::string_view, 2> kSoundExtensions = {".wav", ".ogg"};

    explicit Resources(std::filesystem::path root);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // The first regular file <root>/<path><extension> for the extensions in order.
    [[nodiscard]] std::optional<std::filesystem::path> resolveFile(std::string_view path,
                                                                   std::span<const std::string_view> extensions) const;

    // True when a text, picture or sound resource exists at `path`.
    [[nodiscard]] bool exists(std::string_view path) const;

    // The text of the first file found with kTextExtensions, without a leading UTF-8 byte-order mark
    // (authoring tools add one to some texts; no reader wants it). None when missing or unreadable.
    [[nodiscard]] std::optional<std::string> loadText(std::string_view path) const;

    // The parsed JSON of a text resource, parsed once and then served from a cache. Empty when the text
    // is missing or does not parse (the parse error is logged with the file and the parser's message).
    // A shared pointer, so that a document a caller holds stays valid across clearCache().
    [[nodiscard]] std::shared_ptr<const nlohmann::json> loadJson(std::string_view path);

    // Forgets parsed documents, so that files changed on disk are read again.
    void clearCache();

    // Whether `path` is an acceptable resource path (see above); logs the reason when it is not.
    [[nodiscard]] static bool isValidPath(std::string_view path);

private:
    std::filesystem::path root_;
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> jsonCache_;
};

}  // namespace engine
