/*
 * Turns the contents of one small file into an InstallReferrerResult. Cheap checks on the file's
 * status and size come first, and the text is loaded only when they pass; each early return
 * carries its own error text. Nothing is cached, so two fetches can give different answers.
 */
#include "platform/referrer/DesktopInstallReferrer.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/io/DataDirectory.h"

namespace platform {

namespace {

InstallReferrerResult failure(const std::filesystem::path& file, const std::string& reason) {
    return InstallReferrerResult{{}, "cannot read install referrer " + file.string() + ": " + reason, true};
}

// The result is a view into the argument, so the caller must copy it while that text still lives,
// as read() does. For " ab\n", first is 1 and last is 2, which gives two characters from index 1.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace

DesktopInstallReferrer::DesktopInstallReferrer(std::filesystem::path file) : file_(std::move(file)) {}

DesktopInstallReferrer DesktopInstallReferrer::inDataDirectory(engine::DataDirectory& directory) {
    return DesktopInstallReferrer(directory.file(kFileName));
}

void DesktopInstallReferrer::fetchInstallReferrer(std::function<void(const InstallReferrerResult&)> done) {
    done(read());
}

InstallReferrerResult DesktopInstallReferrer::read() const {
    std::error_code ec;
    const auto status = std::filesystem::status(file_, ec);
    // Tested before ec, because a missing file may set ec too and would then be reported as an
    // exception.
    if (status.type() == std::filesystem::file_type::not_found) {
        return InstallReferrerResult{{}, std::string(kNoReferrer), false};
    }
    if (ec) return failure(file_, ec.message());
    if (status.type() != std::filesystem::file_type::regular) return failure(file_, "not a regular file");
    const auto size = std::filesystem::file_size(file_, ec);
    if (ec) return failure(file_, ec.message());
    // White space counts here, as trimming comes later: 65536 bytes pass, 65537 are refused.
    if (size > kMaxBytes) return failure(file_, "longer than " + std::to_string(kMaxBytes) + " bytes");

    std::ifstream in(file_, std::ios::binary);
    if (!in) return failure(file_, "cannot open it");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failure(file_, "read error");
    // The size was checked before reading; a file that grew meanwhile is refused all the same.
    if (text.size() > kMaxBytes) return failure(file_, "longer than " + std::to_string(kMaxBytes) + " bytes");
    return InstallReferrerResult{std::string(trimmed(text)), {}, false};
}

}  // namespace platform
