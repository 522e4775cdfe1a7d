#include "platform/analytics/JsonLinesAnalytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/eventloop.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"

namespace platform {

std::string_view toString(DependencyStatus status) {
    return status == DependencyStatus::Available ? "Available" : "Unavailable";
}

namespace {

double secondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A write past the process's file-size limit raises SIGXFSZ, which ends the process unless something
// handles it. Ignored, the write fails with EFBIG like any other failed write. A handler installed by
// someone else is left as it is.
void ignoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGXFSZ, nullptr, &current) != 0) return;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file, std::uint64_t rotateBytes)
    : file_(std::move(file)), rotateBytes_(rotateBytes) {
    ignoreFileSizeSignal();
}

std::unique_ptr<JsonLinesAnalytics> JsonLinesAnalytics::inDataDirectory(engine::DataDirectory& dataDirectory) {
    return std::make_unique<JsonLinesAnalytics>(dataDirectory.file(kFileName));
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    std::vector<std::thread> checkers;
    {
        std::lock_guard lock(mutex_);
        checkers.swap(checkers_);
    }
    // Joined without the lock: an answer may be logging through this backend right now.
    for (auto& checker : checkers) checker.join();
    std::lock_guard lock(mutex_);
    closeLocked();
}

void JsonLinesAnalytics::failedLocked(const std::string& what, int error) {
    if (reportedFailure_) return;
    reportedFailure_ = true;
    engine::log::warning("Analytics: " + what + ": " + reason(error) + "; lines are lost until it works again");
}

bool JsonLinesAnalytics::openLocked() {
    if (fd_ >= 0) return true;
    // Read as well as written: the last byte says whether the file ends on a line break.
    fd_ = ::open(file_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        const int error = errno;
        failedLocked("cannot open \"" + file_.string() + "\" for appending", error);
        return false;
    }
    struct stat info {};
    size_ = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    char last = '\n';
    if (size_ > 0 && ::pread(fd_, &last, 1, static_cast<off_t>(size_ - 1)) == 1 && last != '\n') {
        // What an earlier run was cut off in the middle of stays a broken line of its own.
        if (!writeAllLocked("\n")) {
            const int error = errno;
            failedLocked("writing to \"" + file_.string() + "\" failed", error);
            closeLocked();
            return false;
        }
    }
    return true;
}

void JsonLinesAnalytics::closeLocked() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool JsonLinesAnalytics::rotateLocked() {
    closeLocked();
    std::filesystem::path older = file_;
    older += kRotatedSuffix;
    std::error_code ec;
    std::filesystem::rename(file_, older, ec);  // replaces the older file
    if (ec) {
        engine::log::warning("Analytics: cannot move \"" + file_.string() + "\" aside to \"" + older.string() +
                             "\": " + ec.message() + "; it grows on");
    }
    return openLocked();
}

bool JsonLinesAnalytics::writeAllLocked(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_ += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void JsonLinesAnalytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    std::lock_guard lock(mutex_);
    const bool available = openLocked();
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: the answer comes from the page's event loop instead, still after
    // this call has returned, as a mobile SDK's would.
    auto* answer = new std::function<void()>([done = std::move(done), available] {
        if (done) done(available ? DependencyStatus::Available : DependencyStatus::Unavailable);
    });
    emscripten_set_timeout(
        [](void* data) {
            std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
            (*job)();
        },
        0, answer);
#else
    // Checks are rare (once per start), so their threads are simply kept until the destructor joins them.
    checkers_.emplace_back([done = std::move(done), available] {
        if (done) done(available ? DependencyStatus::Available : DependencyStatus::Unavailable);
    });
#endif
}

void JsonLinesAnalytics::setCollectionEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        collectionEnabled_ = enabled;
    }
    append({{"kind", "collection"}, {"value", enabled}}, true);
}

void JsonLinesAnalytics::logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& param : params) {
        std::visit([&](const auto& v) { values[param.name] = v; }, param.value);
    }
    append({{"kind", "event"}, {"name", name}, {"params", std::move(values)}}, false);
}

void JsonLinesAnalytics::setUserProperty(std::string_view name, std::string_view value) {
    append({{"kind", "user_property"}, {"name", name}, {"value", value}}, false);
}

void JsonLinesAnalytics::setUserId(std::string_view id) {
    append({{"kind", "user_id"}, {"value", id}}, false);
}

void JsonLinesAnalytics::append(nlohmann::ordered_json line, bool always) {
    std::lock_guard lock(mutex_);
    if (!always && !collectionEnabled_) return;
    if (!openLocked()) return;
    line["time"] = secondsSinceEpoch();
    // Invalid UTF-8 in a name or value must not cost the whole line (dump() would throw).
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    if (size_ > 0 && size_ + text.size() > rotateBytes_ && !rotateLocked()) return;
    if (!writeAllLocked(text)) {
        const int error = errno;
        failedLocked("writing to \"" + file_.string() + "\" failed", error);
        // Opened again for the next line, which then starts on a line of its own.
        closeLocked();
        return;
    }
    if (reportedFailure_) {
        reportedFailure_ = false;
        engine::log::info("Analytics: writing to \"" + file_.string() + "\" again");
    }
}

}  // namespace platform
