#pragma once
// A fresh data directory per simulator test, and what the game left in it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/sim/Simulator.h"
#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "game/ads/AdRequestBuilder.h"

namespace simtest {

class SimDataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setConsoleEnabled(false);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process in the name: the same test may run at the same time from another build tree.
        dataDir = std::filesystem::path(::testing::TempDir()) / ("sim-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override {
        engine::log::setConsoleEnabled(true);
        std::filesystem::remove_all(dataDir);
    }
    [[nodiscard]] sim::SimOptions options(int levels) const {
        sim::SimOptions o;
        o.dataDir = dataDir;
        o.levels = levels;
        return o;
    }
    // How many events of that name the desktop analytics file holds.
    [[nodiscard]] int analyticsEvents(const std::string& name) const {
        std::ifstream in(dataDir / "analytics.jsonl");
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_object() && record.value("kind", "") == "event" && record.value("name", "") == name) ++count;
        }
        return count;
    }
    // The consent answer as the game reads it from the saved preferences.
    [[nodiscard]] std::int32_t storedConsent() const {
        const engine::Preferences prefs(dataDir / engine::Preferences::kDefaultFileName);
        return AdConsent::stored(prefs);
    }

    std::filesystem::path dataDir;
};

}  // namespace simtest
