#pragma once
// Our own face of the analytics service: what the analytics module calls, and nothing more.
// Implementations: JsonLinesAnalytics (desktop, a file in the data directory), CollectorAnalytics
// (desktop, delivery to an analytics collector), TeeAnalytics (several as one; makeDesktopAnalytics
// picks the desktop's) and ScriptedAnalytics (tests).
//
// Threading: every operation is safe from any thread — the ad controllers log from the ad network's
// thread. checkDependencies() answers on whatever thread the backend likes (possibly before it
// returns); the caller continues on the frame loop itself (engine::MainThreadQueue).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class DependencyStatus { Available, Unavailable };

[[nodiscard]] std::string_view toString(DependencyStatus status);

// An event parameter: a text or a 64-bit integer.
struct AnalyticsParam {
    std::string name;
    std::variant<std::string, std::int64_t> value;

    [[nodiscard]] static AnalyticsParam text(std::string name, std::string value) {
        return {std::move(name), std::move(value)};
    }
    [[nodiscard]] static AnalyticsParam integer(std::string name, std::int64_t value) {
        return {std::move(name), value};
    }

    bool operator==(const AnalyticsParam&) const = default;
};

class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;

    // Called once with the result, on any thread (see above).
    virtual void checkDependencies(std::function<void(DependencyStatus)> done) = 0;
    // While collection is off, events, user properties and the user id are dropped.
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual void logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) = 0;
    virtual void setUserProperty(std::string_view name, std::string_view value) = 0;
    virtual void setUserId(std::string_view id) = 0;
};

}  // namespace platform
