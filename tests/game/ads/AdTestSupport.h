/*
 * Wires game-side ad code to scripted services: AdHarness fills an AdEnvironment with an engine, a
 * network, the ad units, the referrer record and a clock, all backed by members that a test may
 * change. A test builds a controller from env, acts on it, calls frames() so that queued callbacks
 * run, then reads the logged events and the profile counters. Calls records the order of
 * listeners, and the unit helpers build the parameter lists that events are compared with. The
 * lambdas in env capture the harness, so it must stay where it was built.
 */
#pragma once
// A frame loop with the scripted ad network and analytics backend, for the ad controller tests.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/ads/AdEnvironment.h"
#include "game/ads/AdUnits.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/data/UserData.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/crypto/SecureRandom.h"

namespace ad_test {

// A directory of its own for each instance, named with a random UUID so that parallel runs do not
// share files. The destructor deletes the directory, which is why copying is disabled: two owners
// would remove the same path.
class Scratch {
public:
    Scratch() : path_(std::filesystem::temp_directory_path() / ("kestrel-ads-test-" + platform::crypto::randomUuid())) {
        std::filesystem::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec, where the plain one would
        // throw out of a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline AdUnits testUnits() {
    AdUnits u;
    u.AppId = "app";
    u.AdUnitReward = "unit-reward";
    u.AdUnitAppOpen = "unit-open";
    u.AdUnitBanner = "unit-banner";
    u.AdUnitInter = "unit-inter";
    u.AdUnitNative = "unit-native";
    return u;
}

inline std::vector<platform::AnalyticsParam> unit(const std::string& id) {
    return {platform::AnalyticsParam::text("UnitID", id)};
}

inline std::vector<platform::AnalyticsParam> unitError(const std::string& id, int code, const std::string& message) {
    return {platform::AnalyticsParam::text("UnitID", id), platform::AnalyticsParam::integer("ErrorCodeAd", code),
            platform::AnalyticsParam::text("ErrorMessageAd", message)};
}

// Members in destruction-safe order: the network (and its thread) goes before the engine it posts to.
struct AdHarness {
    explicit AdHarness(platform::ScriptedDelivery delivery = platform::ScriptedDelivery::Immediate)
        : engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, scratch.path()}), network(delivery) {
        engine::log::setConsoleEnabled(false);
        env.engine = &engine;
        env.network = &network;
        // Reads the optional at each call, so units.reset() in the middle of a test takes effect
        // at the next lookup, which then yields null.
        env.adUnits = [this]() -> const AdUnits* { return units ? &*units : nullptr; };
        env.referrer = [this] { return user.reffererInfo.get(); };
        env.utcNow = [this] { return now; };
    }

    void frames(int count = 1) {
        for (int i = 0; i < count; ++i) engine.tick(1.0 / 60.0);
    }

    [[nodiscard]] std::vector<std::string> eventNames() const { return analytics.eventNames(); }
    // The event's parameters; fails the test when it was not logged exactly once.
    [[nodiscard]] std::vector<platform::AnalyticsParam> paramsOf(const std::string& name) const {
        std::vector<platform::AnalyticsParam> found;
        int seen = 0;
        for (const auto& call : analytics.events())
            if (call.name == name) {
                ++seen;
                // With duplicates the last match wins, but the check below has then failed the
                // test already.
                found = call.params;
            }
        EXPECT_EQ(seen, 1) << name;
        return found;
    }
    [[nodiscard]] int counter(const char* name) const {
        const AnalyticsParametr* p = user.reffererInfo->getAnalyticsParametr(name);
        // A counter that was never created reads as 0, the same as one that exists and was not
        // raised.
        return p ? p->count : 0;
    }

    Scratch scratch;
    engine::Engine engine;
    platform::ScriptedAdNetwork network;
    platform::ScriptedAnalytics analytics;
    UserData user;
    std::optional<AdUnits> units = testUnits();
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::hours(500000));
    FirebaseAnalyticsManager analyticsManager{analytics, engine.mainThread(), [this] { return &user; }};
    AdEnvironment env;
};

// Records which listener ran, in order.
struct Calls {
    std::vector<std::string> list;
    Delegate<> listener(const std::string& name) {
        // The address of the new tag is the delegate's identity. A deque keeps its elements in
        // place when it grows at the end, so earlier identities stay valid; a vector could move
        // them.
        return Delegate<>::fromCallable(&tags.emplace_back(0), [this, name] { list.push_back(name); });
    }
    std::deque<int> tags;  // one stable identity per listener
};

}  // namespace ad_test
