/*
 * Turns analytics calls into what the collector accepts, and queued events into request bodies.
 * event(), userProperty() and userId() run before anything is queued: they repair the UTF-8, then
 * cut or refuse what is over a limit, with a log line. request() runs later on a window of the
 * queue and reports in `through` how far the caller may remove events once the request is settled.
 * The functions keep no state between calls.
 */
#include "platform/analytics/MeasurementProtocol.h"

#include <nlohmann/json.hpp>
#include <variant>

#include "engine/io/Log.h"
#include "engine/io/Utf8.h"
#include "platform/http/HttpClient.h"

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits tell them from the first
// byte of a character.
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts code points, not bytes: "é" is two bytes but one character.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += continuation(c) ? 0 : 1;
    return count;
}

// The first `limit` characters of well-formed UTF-8 text.
std::string cut(std::string text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuation(text[i])) continue;
        // Cuts only where a new character starts, so none is split: "aéb" with limit 2 stops at
        // byte 3 and leaves "aé".
        if (seen == limit) {
            text.resize(i);
            break;
        }
        ++seen;
    }
    return text;
}

std::string dump(const Json& json) {
    // Invalid UTF-8 is replaced here; by default dump() would throw on it.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void note(const std::string& line) {
    engine::log::warning("Analytics collector: " + line);
}

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::string MeasurementProtocol::collectUrl(std::string_view baseUrl, std::string_view appId, std::string_view secret) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.remove_suffix(1);
    // Encoded so that a "&" or "=" inside a value cannot end its parameter. The result holds the
    // secret, so log lines must use the base address instead.
    return std::string(baseUrl) + "/mp/collect?firebase_app_id=" + percentEncode(appId) +
           "&api_secret=" + percentEncode(secret);
}

std::optional<MeasurementProtocol::Event> MeasurementProtocol::event(std::string_view rawName,
                                                                     const std::vector<AnalyticsParam>& params) {
    Event out;
    out.name = engine::utf8::repaired(rawName);
    if (out.name.empty()) {
        note("an event without a name left out");
        return std::nullopt;
    }
    if (characters(out.name) > kEventNameChars) {
        note("event " + inQuotes(out.name) + " left out: its name is longer than " + std::to_string(kEventNameChars) +
             " characters");
        return std::nullopt;
    }
    Json values = Json::object();
    std::vector<std::string> tooLong;
    for (const AnalyticsParam& param : params) {
        std::string name = engine::utf8::repaired(param.name);
        if (name.empty() || characters(name) > kParamNameChars) {
            tooLong.push_back(name);
            continue;
        }
        if (const auto* text = std::get_if<std::string>(&param.value)) {
            std::string value = engine::utf8::repaired(*text);
            if (characters(value) > kParamValueChars) {
                note("event " + inQuotes(out.name) + ": parameter " + inQuotes(name) + " cut to " +
                     std::to_string(kParamValueChars) + " characters");
                value = cut(std::move(value), kParamValueChars);
            }
            // A repeated name overwrites the earlier value but keeps its place in the order.
            values[name] = std::move(value);
        } else {
            values[name] = std::get<std::int64_t>(param.value);
        }
    }
    for (const std::string& name : tooLong) {
        note("event " + inQuotes(out.name) + ": parameter " + inQuotes(name) +
             " left out: its name is empty or longer than " + std::to_string(kParamNameChars) + " characters");
    }
    // Checked after the loop, so that repeated names count once. The first parameters in call
    // order are kept.
    if (values.size() > kParamsPerEvent) {
        Json kept = Json::object();
        std::string leftOut;
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (kept.size() < kParamsPerEvent) {
                kept[it.key()] = it.value();
            } else {
                leftOut += (leftOut.empty() ? "" : ", ") + inQuotes(it.key());
            }
        }
        note("event " + inQuotes(out.name) + ": " + std::to_string(values.size() - kParamsPerEvent) +
             " parameters past the first " + std::to_string(kParamsPerEvent) + " left out: " + leftOut);
        values = std::move(kept);
    }
    // Stored as text for the queue; request() parses it again.
    out.params = dump(values);
    return out;
}

std::optional<std::pair<std::string, std::string>> MeasurementProtocol::userProperty(std::string_view rawName,
                                                                                     std::string_view rawValue) {
    std::string name = engine::utf8::repaired(rawName);
    // Only the name can get a property refused; an empty value is passed on.
    if (name.empty() || characters(name) > kUserPropertyNameChars) {
        note("user property " + inQuotes(name) + " left out: its name is empty or longer than " +
             std::to_string(kUserPropertyNameChars) + " characters");
        return std::nullopt;
    }
    std::string value = engine::utf8::repaired(rawValue);
    if (characters(value) > kUserPropertyValueChars) {
        note("user property " + inQuotes(name) + " cut to " + std::to_string(kUserPropertyValueChars) + " characters");
        value = cut(std::move(value), kUserPropertyValueChars);
    }
    return std::pair{std::move(name), std::move(value)};
}

std::string MeasurementProtocol::userId(std::string_view rawId) {
    std::string id = engine::utf8::repaired(rawId);
    if (characters(id) > kUserIdChars) {
        note("the user id cut to " + std::to_string(kUserIdChars) + " characters");
        id = cut(std::move(id), kUserIdChars);
    }
    return id;
}

MeasurementProtocol::Request MeasurementProtocol::request(std::string_view appInstanceId, const QueueWindow& window,
                                                          std::int64_t nowMicros) {
    Request out;
    Json properties = Json::object();
    for (const auto& [name, value] : window.state.userProperties) {
        // Which properties count as the first ones depends on the order in which the queue's state
        // lists them.
        if (properties.size() < kUserProperties) {
            properties[name] = Json{{"value", value}};
        } else {
            out.leftOutProperties.push_back(name);
        }
    }
    // The body is put together as text, so its exact size in bytes is known before each event is
    // added.
    std::string head = "{\"app_instance_id\":" + dump(Json(appInstanceId));
    if (!window.state.userId.empty()) head += ",\"user_id\":" + dump(Json(window.state.userId));
    head += ",\"timestamp_micros\":" + std::to_string(nowMicros) + ",\"user_properties\":" + dump(properties) +
            ",\"events\":[";
    static constexpr std::string_view kTail = "]}";

    const std::int64_t oldest = nowMicros - std::chrono::duration_cast<std::chrono::microseconds>(kOldestEvent).count();
    std::string events;
    for (const QueuedEvent& queued : window.events) {
        if (out.events == kEventsPerRequest) break;
        // An event exactly at the age limit still goes out.
        if (queued.timeMicros < oldest) {
            ++out.stale;
            // `through` moves past dropped events too, so that they leave the queue. Everything up
            // to it is either in the body or given up, and the loop must never skip an event it
            // means to send later.
            out.through = queued.seq;
            continue;
        }
        // With exceptions turned off, unreadable text gives a discarded value, which fails the
        // is_object() test below.
        Json params = Json::parse(queued.params, nullptr, false);
        if (!params.is_object()) {
            note("event " + inQuotes(queued.name) + ": its queued parameters are not readable; sent without them");
            params = Json::object();
        }
        // Each event carries its own time, so one delivered hours later still counts for when it
        // happened.
        const std::string text =
            dump(Json{{"name", queued.name}, {"params", std::move(params)}, {"timestamp_micros", queued.timeMicros}});
        const std::size_t separator = events.empty() ? 0 : 1;
        // Counts the comma and the tail as well. With a limit of 100, a head of 60, 20 bytes of
        // events and a new one of 20, the sum is 60 + 20 + 1 + 20 + 2 = 103, so the event waits
        // for the next request.
        if (head.size() + events.size() + separator + text.size() + kTail.size() > kBodyBytes) {
            if (!events.empty()) break;  // the next request takes it
            // Not even alone: it can never be sent.
            note("event " + inQuotes(queued.name) + " left out: it does not fit in a request of " +
                 std::to_string(kBodyBytes) + " bytes");
            ++out.tooLarge;
            // Passed over like a stale event; left at the front, it would block the queue for
            // good.
            out.through = queued.seq;
            continue;
        }
        if (separator) events += ',';
        events += text;
        ++out.events;
        out.through = queued.seq;
    }
    // The body stays empty when no event made it in, which tells sendOne() to remove the events
    // without posting.
    if (out.events > 0) out.body = head + events + std::string(kTail);
    return out;
}

std::int64_t MeasurementProtocol::nowMicros() {
    // Wall-clock time, because queued times are compared after a restart, where a steady clock's
    // values would mean nothing.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace platform
