#pragma once
// The desktop launcher: runs a configured command with posix_spawnp — never through a shell, every
// argument one argv item — so that nothing in a package id or an address is ever interpreted.
//
// Commands are argv templates: "{package}" and "{url}" inside an item are replaced by the value (the
// value never splits into several items). The defaults start the partner's desktop entry with
// gtk-launch and open addresses with xdg-open.
//
// launchPackage() waits up to launchWaitSeconds for the launcher to exit, because the launcher's exit
// status is how we learn that the application is not installed (gtk-launch fails then): exit status 0,
// or still running after the wait, counts as started. openStoreUrl() does not wait: it is true once the
// program has been spawned. Children are reaped later, without blocking.
//
// A missing program, a refused id or address, or a failed launch is logged and reported as false.
//
// Threading: frame-loop thread (launchPackage blocks it for at most launchWaitSeconds).

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/launcher/AppLauncher.h"

namespace platform {

struct LauncherCommands {
    std::vector<std::string> launch{"gtk-launch", "{package}"};
    std::vector<std::string> openUrl{"xdg-open", "{url}"};
    double launchWaitSeconds = 2.0;
};

class DesktopAppLauncher final : public AppLauncher {
public:
    explicit DesktopAppLauncher(LauncherCommands commands = {});
    ~DesktopAppLauncher() override;
    DesktopAppLauncher(const DesktopAppLauncher&) = delete;
    DesktopAppLauncher& operator=(const DesktopAppLauncher&) = delete;

    bool launchPackage(const std::string& packageId) override;
    bool openStoreUrl(const std::string& url) override;

    // `command` with every `placeholder` inside its items replaced by `value`.
    [[nodiscard]] static std::vector<std::string> buildArgv(const std::vector<std::string>& command,
                                                            std::string_view placeholder, std::string_view value);

    // Children spawned and not yet reaped.
    [[nodiscard]] std::size_t runningChildren();

private:
    // The child's pid, or -1 (logged) when it could not be spawned.
    pid_t spawn(const std::vector<std::string>& argv);
    void reapFinished();

    LauncherCommands commands_;
    std::vector<pid_t> children_;
};

}  // namespace platform
