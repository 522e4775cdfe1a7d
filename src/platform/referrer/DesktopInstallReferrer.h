#pragma once
// The desktop install referrer: the text that the installer or launcher left in the file
// "install_referrer" of the data directory. The file is read as it is at each fetch and never changed.
//
//   no file                      -> Error "no install referrer" (IsException false)
//   unreadable, not a file, or
//   longer than kMaxBytes        -> Error naming the file and the reason (IsException true)
//   otherwise                    -> the text without surrounding white space (a launcher writing it with
//                                   echo leaves a line break); an empty file is an empty referrer
//
// Threading: the fetch reads the file on the calling thread and answers before it returns.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/referrer/InstallReferrerProvider.h"

namespace engine {
class DataDirectory;
}

namespace platform {

class DesktopInstallReferrer final : public InstallReferrerProvider {
public:
    static constexpr std::string_view kFileName = "install_referrer";
    static constexpr std::string_view kNoReferrer = "no install referrer";
    // Store referrers are a few hundred bytes; anything far larger is not one.
    static constexpr std::size_t kMaxBytes = std::size_t{64} * 1024;

    explicit DesktopInstallReferrer(std::filesystem::path file);
    [[nodiscard]] static DesktopInstallReferrer inDataDirectory(engine::DataDirectory& directory);

    void fetchInstallReferrer(std::function<void(const InstallReferrerResult&)> done) override;
    [[nodiscard]] InstallReferrerResult read() const;

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace platform
