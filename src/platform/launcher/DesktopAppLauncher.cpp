/*
 * Starts programs as child processes from configurable command templates, without a shell. Both
 * public calls check their input, fill the template with buildArgv() and hand it to spawn();
 * launchPackage() then watches the child briefly, while openStoreUrl() returns at once. Children
 * still running are remembered in children_ and reaped on later calls, so finished ones do not
 * pile up as zombies.
 */
#include "platform/launcher/DesktopAppLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/io/Log.h"

extern char** environ;

namespace platform {

DesktopAppLauncher::DesktopAppLauncher(LauncherCommands commands) : commands_(std::move(commands)) {}

DesktopAppLauncher::~DesktopAppLauncher() {
    // Children still running are left to run; the system reaps them once we are gone.
    reapFinished();
}

// Replaces each occurrence of the placeholder inside each argument: {"run", "--id={package}"} with
// "com.example.app" gives {"run", "--id=com.example.app"}. The value stays within its one
// argument, whatever it contains.
std::vector<std::string> DesktopAppLauncher::buildArgv(const std::vector<std::string>& command,
                                                       std::string_view placeholder, std::string_view value) {
    std::vector<std::string> argv;
    argv.reserve(command.size());
    for (std::string item : command) {
        // An empty placeholder would match at every position.
        if (!placeholder.empty()) {
            for (std::size_t at = item.find(placeholder); at != std::string::npos;
                 at = item.find(placeholder, at + value.size())) {
                item.replace(at, placeholder.size(), value);
            }
        }
        argv.push_back(std::move(item));
    }
    return argv;
}

pid_t DesktopAppLauncher::spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) {
        engine::log::error("Launcher: the command is empty");
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& item : argv) args.push_back(const_cast<char*>(item.c_str()));
    // The argument array must end with a null pointer; the others point into argv, which outlives
    // the call.
    args.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args.front(), nullptr, nullptr, args.data(), environ);
    // posix_spawnp returns the error number itself rather than setting errno.
    if (result != 0) {
        engine::log::error("Launcher: cannot start \"" + argv.front() + "\": " + std::strerror(result));
        return -1;
    }
    return pid;
}

// Polls the child every 5 ms and blocks the caller for about launchWaitSeconds at most. Exit
// status 0 within that time means started; another status or a signal means not started; a child
// still running at the deadline counts as started.
bool DesktopAppLauncher::launchPackage(const std::string& packageId) {
    reapFinished();
    if (!isValidPackageId(packageId)) {
        engine::log::error("Launcher: refused the package id \"" + packageId + "\"");
        return false;
    }
    const pid_t pid = spawn(buildArgv(commands_.launch, "{package}", packageId));
    if (pid < 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(commands_.launchWaitSeconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // waitpid has reaped the child here, so its pid must not enter children_.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            engine::log::info(
                "Launcher: \"" + packageId + "\" did not start (the launcher reported " +
                (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : std::string("a signal")) +
                ")");
            return false;
        }
        if (done < 0 && errno != EINTR) {
            engine::log::warning(std::string("Launcher: cannot wait for the launcher: ") + std::strerror(errno));
            return true;  // it was spawned; we only lost sight of it
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            children_.push_back(pid);  // still running: it is the application, or will become it
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool DesktopAppLauncher::openStoreUrl(const std::string& url) {
    reapFinished();
    if (!isValidStoreUrl(url)) {
        engine::log::error("Launcher: refused the address \"" + url + "\"");
        return false;
    }
    // True means only that the opener was spawned; its exit status is not examined.
    const pid_t pid = spawn(buildArgv(commands_.openUrl, "{url}", url));
    if (pid < 0) return false;
    children_.push_back(pid);
    return true;
}

void DesktopAppLauncher::reapFinished() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A result of 0 means still running, so the pid stays. ECHILD means there is no such child
        // left to wait for, and keeping the pid would count it forever.
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

std::size_t DesktopAppLauncher::runningChildren() {
    reapFinished();
    return children_.size();
}

std::unique_ptr<AppLauncher> makeSystemAppLauncher() {
    return std::make_unique<DesktopAppLauncher>();
}

}  // namespace platform
