#pragma once
// A resource root that is the packaged one except for a few files: everything else is a symbolic link
// into the packaged resources, so a test can break one file without copying the game's data.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// Relative file path (with its extension) -> the text it holds, or none to leave the file out.
using ResourceChanges = std::map<std::string, std::optional<std::string>>;

// A fresh directory under the test's temporary directory mirroring `source` with `changes` applied.
inline std::filesystem::path mirrorResources(const std::filesystem::path& source, const ResourceChanges& changes) {
    namespace fs = std::filesystem;
    static std::atomic<int> counter{0};
    const fs::path root = fs::path(::testing::TempDir()) /
                          ("kestrel_resources_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root);
    fs::create_directories(root);

    // Every directory on the way to a changed file is made for real; the rest is linked.
    std::set<fs::path> onTheWay;
    for (const auto& [file, text] : changes)
        for (fs::path p = fs::path(file).parent_path(); !p.empty(); p = p.parent_path()) onTheWay.insert(p);
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path relative = pending.back();
        pending.pop_back();
        fs::create_directories(root / relative);
        for (const fs::directory_entry& entry : fs::directory_iterator(source / relative)) {
            const fs::path child = relative / entry.path().filename();
            if (changes.count(child.generic_string())) continue;
            if (entry.is_directory() && onTheWay.count(child)) {
                pending.push_back(child);
            } else {
                fs::create_symlink(fs::absolute(entry.path()), root / child);
            }
        }
    }
    for (const auto& [file, text] : changes) {
        if (!text) continue;
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary) << *text;
    }
    return root;
}

}  // namespace testsupport
