#pragma once
// The analytics collector's measurement protocol for app streams: its address, its limits, and the
// events, user properties and request bodies made to fit them.
//
//   POST {url}/mp/collect?firebase_app_id={app id}&api_secret={secret}
//   {"app_instance_id": "<32 lower-case hex digits>", "user_id": "<when set>",
//    "timestamp_micros": <when the request was made>,
//    "user_properties": {"<name>": {"value": "<text>"}, ...},
//    "events": [{"name": "<event>", "params": {"<name>": <text or integer>, ...},
//                "timestamp_micros": <when it happened>}, ...]}
//
// Nothing over a limit is ever sent: what can be cut (a value) is cut, what cannot (a name) is left out,
// each with one log line naming it. Text that is not UTF-8 has each damaged sequence replaced by U+FFFD
// first; lengths count characters, and a cut never splits one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsQueue.h"

namespace platform {

class MeasurementProtocol {
public:
    static constexpr std::size_t kEventsPerRequest = 25;
    static constexpr std::size_t kParamsPerEvent = 25;
    static constexpr std::size_t kUserProperties = 25;
    static constexpr std::size_t kEventNameChars = 40;
    static constexpr std::size_t kParamNameChars = 40;
    static constexpr std::size_t kParamValueChars = 100;
    static constexpr std::size_t kUserPropertyNameChars = 24;
    static constexpr std::size_t kUserPropertyValueChars = 36;
    static constexpr std::size_t kUserIdChars = 256;
    static constexpr std::size_t kBodyBytes = std::size_t{130} * 1000;
    static constexpr std::chrono::hours kOldestEvent{72};

    // The address of the collector at `baseUrl` (a trailing "/" or two are dropped).
    [[nodiscard]] static std::string collectUrl(std::string_view baseUrl, std::string_view appId,
                                                std::string_view secret);

    // An event as the collector takes it: its name (made UTF-8) and its parameters as a JSON object; a
    // repeated parameter name keeps its last value. None when the event cannot be sent (its name is
    // empty or too long).
    struct Event {
        std::string name;
        std::string params;
    };
    [[nodiscard]] static std::optional<Event> event(std::string_view name, const std::vector<AnalyticsParam>& params);
    // The name and value of a user property; none when its name is empty or too long.
    [[nodiscard]] static std::optional<std::pair<std::string, std::string>> userProperty(std::string_view name,
                                                                                         std::string_view value);
    [[nodiscard]] static std::string userId(std::string_view id);

    struct Request {
        std::string body;                            // empty when no event of the window can be sent
        std::size_t events = 0;                      // events in the body
        std::int64_t through = 0;                    // the last queued event this request settles (sent or left out)
        std::size_t stale = 0;                       // events older than kOldestEvent, left out
        std::size_t tooLarge = 0;                    // events that do not fit in a request on their own, left out
        std::vector<std::string> leftOutProperties;  // past kUserProperties, by name
    };
    // As many of the window's events as fit in one body, with the window's user properties and id.
    // `nowMicros` is the request's time, in microseconds since the Unix epoch.
    [[nodiscard]] static Request request(std::string_view appInstanceId, const QueueWindow& window,
                                         std::int64_t nowMicros);

    // Microseconds since the Unix epoch, now.
    [[nodiscard]] static std::int64_t nowMicros();
};

}  // namespace platform
