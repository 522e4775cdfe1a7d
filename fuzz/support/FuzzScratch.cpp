/*
 * Gives file-based targets a private tree on disk: the first call of root() makes it and registers
 * its removal at exit, and fresh() empties one named directory in it. Creating a directory throws
 * on failure, while removal, write() and read() report nothing, so a lost write shows only in what
 * is read later.
 */
#include "FuzzScratch.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzz {

namespace {

std::filesystem::path makeRoot() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::filesystem::path dir = base / ("kestrel-fuzz-" + std::to_string(::getpid()));
    // Process ids are reused, so a run that aborted earlier may have left a tree under this very
    // name.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

void removeRoot() {
    std::error_code ec;
    std::filesystem::remove_all(FuzzScratch::root(), ec);
}

}  // namespace

const std::filesystem::path& FuzzScratch::root() {
    // Never destroyed: removeRoot() runs at exit and still needs it.
    static const std::filesystem::path* dir = [] {
        auto* made = new std::filesystem::path(makeRoot());
        std::atexit(removeRoot);
        return made;
    }();
    return *dir;
}

std::filesystem::path FuzzScratch::fresh(std::string_view name) {
    std::filesystem::path dir = root() / std::string(name);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

void FuzzScratch::write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string FuzzScratch::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz
