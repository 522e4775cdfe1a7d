#pragma once
// What the postback tests share: an engine on the virtual clock, the analytics module over a scripted
// backend, a profile of an offerwall player, and a ClientApi environment around any HTTP client.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/analytics/ClientApi.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/analytics/ReffererInfo.h"
#include "game/data/UserData.h"
#include "platform/analytics/ScriptedAnalytics.h"

namespace postback {

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr const char* kGaid = "38400000-8cf0-11bd-b23e-10b96e40000d";

// Passes requests on and notes, on the frame loop, the unscaled game time at which each was sent; counts
// the requests whose answer has not yet been handed over, so a test can let real time pass for the
// network without letting the virtual clock run.
class RecordingHttp final : public platform::HttpClient {
public:
    RecordingHttp(platform::HttpClient& inner, engine::Engine& engine) : inner_(inner), engine_(engine) {}

    void get(const std::string& url, platform::HttpCallback done, platform::HttpOptions options) override {
        urls.push_back(url);
        sentAt.push_back(engine_.time().unscaledTime);
        timeouts.push_back(options.timeout);
        ++open_;
        inner_.get(
            url,
            [this, done = std::move(done)](const platform::HttpResult& r) {
                done(r);
                --open_;
            },
            options);
    }
    // Blocks (in real time) until every request sent so far has been answered.
    bool waitForAnswers(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (open_.load() > 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::vector<std::string> urls;
    std::vector<double> sentAt;
    std::vector<std::chrono::milliseconds> timeouts;

private:
    platform::HttpClient& inner_;
    engine::Engine& engine_;
    std::atomic<int> open_{0};
};

struct Fixture : ::testing::Test {
    engine::Engine engine;
    platform::ScriptedAnalytics backend;
    UserData user;
    FirebaseAnalyticsManager analytics{backend, engine.mainThread(), [this] { return &user; }};
    int reports = 0;
    int token = 0;

    void SetUp() override {
        engine::log::setConsoleEnabled(false);
        analytics.init();
        engine.tick(kFrame);
        user.reffererInfo->src = "offerwall";
        user.reffererInfo->player_id = "P1";
        backend.clear();
    }

    ClientApi::Environment environment(platform::HttpClient& http, std::string endpoint) {
        ClientApi::Environment env;
        env.http = &http;
        env.engine = &engine;
        env.endpoint = std::move(endpoint);
        env.referrer = [this] { return user.reffererInfo.get(); };
        env.advertisingId = [] { return std::string(kGaid); };
        return env;
    }
    std::shared_ptr<ClientApi> make(platform::HttpClient& http, std::string endpoint) {
        std::shared_ptr<ClientApi> api = ClientApi::create(environment(http, std::move(endpoint)));
        api->onGetOffer.add(Delegate<>::fromCallable(&token, [this] { ++reports; }));
        return api;
    }

    [[nodiscard]] std::vector<platform::AnalyticsCall> events(const std::string& name) const {
        std::vector<platform::AnalyticsCall> out;
        for (const auto& e : backend.events())
            if (e.name == name) out.push_back(e);
        return out;
    }
    [[nodiscard]] std::string offerStatus(std::size_t index = 0) const {
        return index < user.reffererInfo->offerInform.size() ? user.reffererInfo->offerInform[index].status
                                                             : std::string("(no offer)");
    }
};

inline platform::AnalyticsParam text(const char* name, std::string value) {
    return platform::AnalyticsParam::text(name, std::move(value));
}

}  // namespace postback
