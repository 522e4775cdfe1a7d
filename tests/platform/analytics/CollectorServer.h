#pragma once
// A stand-in for the analytics collector on the loopback interface: it takes the measurement protocol's
// POST /mp/collect, checks every request against the protocol's shape and limits (and the app id and
// secret it was made with), and answers with the status the test's policy gives (204 unless set). A
// request that breaks the protocol is answered 400 and its faults are kept in violations(), which every
// test expects to stay empty. GET requests (the offer postback, when a test points it here too) are
// answered 200 and otherwise ignored.
//
// The server can start on a port chosen beforehand (reservePort()), so a test can have the collector
// "down" for a while and bring it up at the same address.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace testcollector {

inline constexpr const char* kAppId = "1:1234567890:android:kestrel";
inline constexpr const char* kSecret = "s3cr3t-Kq9z";

struct Received {
    int number = 0;  // 1 for the first request
    int status = 0;  // what the server answered
    nlohmann::json body;
};

struct ReceivedEvent {
    int request = 0;  // Received::number
    std::string name;
    nlohmann::json params;
    std::int64_t timeMicros = 0;
    nlohmann::json userProperties;  // {"name": "value", ...}
    std::string userId;             // empty: none
    std::string appInstanceId;
};

class CollectorServer {
public:
    // Status for the request with this number (1 for the first that is well-formed).
    using Policy = std::function<int(int number)>;

    explicit CollectorServer(Policy policy = {}, int port = 0) : policy_(std::move(policy)) {
        server_.Post("/mp/collect",
                     [this](const httplib::Request& request, httplib::Response& response) { take(request, response); });
        server_.Get(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
        server_.set_keep_alive_max_count(1);
        if (port > 0) {
            port_ = server_.bind_to_port("127.0.0.1", port) ? port : -1;
        } else {
            port_ = server_.bind_to_any_port("127.0.0.1");
        }
        if (port_ < 0) return;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CollectorServer() { stop(); }
    CollectorServer(const CollectorServer&) = delete;
    CollectorServer& operator=(const CollectorServer&) = delete;

    void stop() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }

    [[nodiscard]] bool listening() const { return port_ > 0; }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Requests are kept waiting without an answer until release() (a collector that stopped answering).
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }

    [[nodiscard]] std::vector<Received> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    [[nodiscard]] std::vector<std::string> violations() const {
        std::lock_guard lock(mutex_);
        return violations_;
    }
    // The events of every request answered below 300, in the order they came.
    [[nodiscard]] std::vector<ReceivedEvent> acceptedEvents() const {
        std::lock_guard lock(mutex_);
        std::vector<ReceivedEvent> out;
        for (const Received& r : requests_) {
            if (r.status >= 300) continue;
            nlohmann::json properties = nlohmann::json::object();
            for (const auto& [name, value] : r.body["user_properties"].items()) properties[name] = value["value"];
            for (const auto& event : r.body["events"]) {
                out.push_back({r.number, event["name"], event["params"], event["timestamp_micros"], properties,
                               r.body.value("user_id", ""), r.body["app_instance_id"]});
            }
        }
        return out;
    }
    bool waitForAcceptedEvents(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
    }
    // Requests that have come in, held ones included.
    bool waitForArrivals(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return arrived_ >= count; });
    }
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
    }

private:
    static std::size_t characters(const std::string& text) {
        std::size_t n = 0;
        for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
        return n;
    }

    // The protocol's faults of one request; none when it is well-formed.
    static std::vector<std::string> check(const httplib::Request& request, const nlohmann::json& body) {
        std::vector<std::string> faults;
        auto fault = [&](std::string what) { faults.push_back(std::move(what)); };
        if (request.get_param_value("firebase_app_id") != kAppId) fault("wrong firebase_app_id");
        if (request.get_param_value("api_secret") != kSecret) fault("wrong api_secret");
        if (request.get_header_value("Content-Type").rfind("application/json", 0) != 0) fault("not application/json");
        if (request.body.size() > 130 * 1000) fault("body of " + std::to_string(request.body.size()) + " bytes");
        if (!body.is_object()) {
            fault("body is not a JSON object");
            return faults;
        }
        for (const auto& [key, value] : body.items()) {
            if (key != "app_instance_id" && key != "user_id" && key != "timestamp_micros" && key != "user_properties" &&
                key != "events")
                fault("unknown key " + key);
        }
        const auto id = body.find("app_instance_id");
        bool idOk = id != body.end() && id->is_string() && id->get<std::string>().size() == 32;
        if (idOk)
            for (const char c : id->get<std::string>())
                idOk = idOk && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (!idOk) fault("app_instance_id is not 32 lower-case hex digits");
        if (body.contains("user_id") && (!body["user_id"].is_string() || body["user_id"].get<std::string>().empty()))
            fault("user_id is not a text");
        if (!body.contains("timestamp_micros") || !body["timestamp_micros"].is_number_integer())
            fault("timestamp_micros is not an integer");
        if (body.contains("user_properties")) {
            const auto& properties = body["user_properties"];
            if (!properties.is_object()) {
                fault("user_properties is not an object");
            } else {
                if (properties.size() > 25) fault(std::to_string(properties.size()) + " user properties");
                for (const auto& [name, value] : properties.items()) {
                    if (name.empty() || characters(name) > 24) fault("user property name " + name);
                    if (!value.is_object() || value.size() != 1 || !value.contains("value") ||
                        !value["value"].is_string())
                        fault("user property " + name + " is not {\"value\": text}");
                    else if (characters(value["value"].get<std::string>()) > 36)
                        fault("user property " + name + " value too long");
                }
            }
        }
        const auto events = body.find("events");
        if (events == body.end() || !events->is_array() || events->empty() || events->size() > 25) {
            fault("events is not an array of 1 to 25");
            return faults;
        }
        for (const auto& event : *events) {
            if (!event.is_object() || event.size() != 3 || !event.contains("name") || !event.contains("params") ||
                !event.contains("timestamp_micros")) {
                fault("an event is not {name, params, timestamp_micros}");
                continue;
            }
            if (!event["name"].is_string() || event["name"].get<std::string>().empty() ||
                characters(event["name"].get<std::string>()) > 40)
                fault("event name " + event["name"].dump());
            if (!event["timestamp_micros"].is_number_integer()) fault("event timestamp_micros is not an integer");
            const auto& params = event["params"];
            if (!params.is_object() || params.size() > 25) {
                fault("params of " + event["name"].dump() + " is not an object of at most 25");
                continue;
            }
            for (const auto& [name, value] : params.items()) {
                if (name.empty() || characters(name) > 40) fault("parameter name " + name);
                if (value.is_string()) {
                    if (characters(value.get<std::string>()) > 100) fault("parameter " + name + " value too long");
                } else if (!value.is_number_integer()) {
                    fault("parameter " + name + " is neither text nor integer");
                }
            }
        }
        return faults;
    }

    void take(const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        const std::vector<std::string> faults = check(request, body);
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_; });
        Received r;
        r.number = static_cast<int>(requests_.size()) + 1;
        r.body = body;
        if (!faults.empty()) {
            for (const std::string& f : faults) violations_.push_back("request " + std::to_string(r.number) + ": " + f);
            r.status = 400;
        } else {
            r.status = policy_ ? policy_(r.number) : 204;
        }
        if (r.status < 300) accepted_ += body["events"].size();
        response.status = r.status;
        requests_.push_back(std::move(r));
        changed_.notify_all();
    }

    Policy policy_;
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Received> requests_;
    std::vector<std::string> violations_;
    std::size_t accepted_ = 0;
    std::size_t arrived_ = 0;
    bool holding_ = false;
};

// A loopback port nothing listens on (a collector was there a moment ago); one may start on it later.
inline int reservePort() {
    CollectorServer server;
    return server.port();
}

}  // namespace testcollector
