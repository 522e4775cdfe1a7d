#pragma once
// The key-value preference store: small settings that outlive the process (sound switches, the
// advertising consent answer). One instance per engine, bound to one file; there is no global store.
//
// Values are 32-bit ints or strings. A key holds one value of one kind: setting an int replaces a string
// under the same key and the reverse. Reading a key as the other kind gives the caller's default, as if
// the key were absent for that kind.
//
// Persistence: the file is read once, in the constructor. save() writes it atomically (temporary file,
// fsync, rename, fsync of the directory), so a crash mid-write leaves the previous file intact. The
// destructor saves too when something changed since the last save, so a quit without an explicit save
// keeps the player's switches; call save() where losing a change would matter.
//
// Nothing the file held is destroyed. A damaged file (not JSON, not an object) is logged as a warning
// naming the file, kept beside it as "<file>.unreadable-<unix time>" ("-2", "-3", ... for more in one
// second), and the store starts empty. A file that is only partly not UTF-8 is read with U+FFFD for each
// ill-formed sequence, its original kept aside the same way, and the readable form is written back at
// once. A file that cannot be opened or read (permission denied, a directory in its place, an I/O error)
// is logged and left as it is: the store starts empty and is not saved in that run.
//
// Thread-safety: frame-loop thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Preferences {
public:
    // The file name the engine uses inside the data directory.
    static constexpr std::string_view kDefaultFileName = "prefs.json";

    explicit Preferences(std::filesystem::path file);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    [[nodiscard]] std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0) const;
    void setInt(std::string_view key, std::int32_t value);
    [[nodiscard]] std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    void setString(std::string_view key, std::string_view value);

    // True when the key holds a value of either kind.
    [[nodiscard]] bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes the store to its file. False, with a warning, when the file cannot be written; the store
    // stays dirty then, so a later save (or the destructor) tries again. False without a word when the
    // file could not be read at the start of the run (see above).
    bool save();

    [[nodiscard]] bool isDirty() const { return dirty_; }
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<std::int32_t, std::string>;

    void load();
    void takeValues(const nlohmann::json& root);

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    bool keepOffTheFile_ = false;  // the file could not be read: it is not written over in this run
};

}  // namespace engine
