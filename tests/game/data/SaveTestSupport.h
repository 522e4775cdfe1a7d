/*
 * Gives the save tests a record to store and a private place on disk to store it in. The record
 * turns to and from JSON through two free functions that nlohmann finds by argument lookup, and
 * its defaulted equality lets a loaded copy be compared whole. The directory lives as long as its
 * object, so files written with the byte helpers must be read back before it goes out of scope.
 */
#pragma once
// A small record and a scratch data directory for the save-storage tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/crypto/SecureRandom.h"

namespace save_test {

struct FlightLog {
    int level = 1;
    std::string callsign = "KES";
    std::vector<int> landings;

    friend bool operator==(const FlightLog&, const FlightLog&) = default;
};

template <class BasicJsonType>
void to_json(BasicJsonType& j, const FlightLog& f) {
    j = BasicJsonType{{"level", f.level}, {"callsign", f.callsign}, {"landings", f.landings}};
}

// A missing key leaves its member untouched, so {"level": 7} read into a fresh record gives level
// 7, callsign KES and no landings.
inline void from_json(const nlohmann::json& j, FlightLog& f) {
    if (auto it = j.find("level"); it != j.end()) it->get_to(f.level);
    if (auto it = j.find("callsign"); it != j.end()) it->get_to(f.callsign);
    if (auto it = j.find("landings"); it != j.end()) it->get_to(f.landings);
}

// Removes itself, with everything in it, at the end of the test.
class ScratchDirectory {
public:
    ScratchDirectory()
        : path_(std::filesystem::temp_directory_path() / ("kestrel-save-test-" + platform::crypto::randomUuid())) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace save_test
