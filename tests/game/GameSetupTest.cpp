// The game's set-up registers every component that the packaged scenes and stored objects name, each
// by exactly one list: the engine's, or the list of the game folder that holds the component's class.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/GameSetup.h"
#include "game/ads/AdsComponents.h"
#include "game/analytics/AnalyticsComponents.h"
#include "game/core/CoreComponents.h"
#include "game/flight/FlightComponents.h"
#include "game/level/LevelComponents.h"
#include "game/sound/SoundComponents.h"
#include "game/startup/StartupComponents.h"
#include "game/ui/UiComponents.h"

namespace {

// The folder name is compared with a directory name under src/game, so it must be spelled exactly
// like it; "engine" is the one entry without such a directory.
struct Registrar {
    const char* folder;
    void (*add)(engine::ComponentRegistry&);
};

// A new component list needs a line here, or the packaged types that only it registers count as
// registered by none and fail the first test.
const std::vector<Registrar>& registrars() {
    static const std::vector<Registrar> all = {
        {"engine", &engine::registerEngineComponents},
        {"ads", &registerAdsComponents},
        {"analytics", &registerAnalyticsComponents},
        {"core", &registerCoreComponents},
        {"flight", &registerFlightComponents},
        {"level", &registerLevelComponents},
        {"sound", &registerSoundComponents},
        {"startup", &registerStartupComponents},
        {"ui", &registerUiComponents},
    };
    return all;
}

// Takes the "type" of each entry in a "components" array, then goes down into every value, the
// components themselves included, so objects nested at any depth are found. For example,
// {"components": [{"type": "A"}], "children": [{"components": [{"type": "B"}]}]} gives A and B. A
// name met twice is kept once.
void collectTypes(const nlohmann::json& node, std::set<std::string>& types) {
    if (node.is_object()) {
        if (auto c = node.find("components"); c != node.end() && c->is_array())
            for (const nlohmann::json& component : *c)
                if (auto t = component.find("type"); t != component.end() && t->is_string())
                    types.insert(t->get<std::string>());
        for (const auto& [key, value] : node.items()) collectTypes(value, types);
    } else if (node.is_array()) {
        for (const nlohmann::json& value : node) collectTypes(value, types);
    }
}

// Every component type named in the packaged scenes and stored objects.
std::set<std::string> packagedTypes() {
    std::set<std::string> types;
    for (const char* folder : {"scenes", "prefabs"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(KESTREL_RESOURCE_DIR) / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            // parse throws on malformed text, so a broken scene fails the test instead of quietly
            // adding no types.
            collectTypes(nlohmann::json::parse(in), types);
        }
    }
    return types;
}

// The game folder whose class has that name ("src/game/<folder>/<Type>.h"), or empty.
std::string folderOfClass(const std::string& type) {
    // Expects src beside the resource folder: /x/resources leads to /x/src/game. The resource path
    // must not end in a slash, since parent_path would then only strip the slash.
    const std::filesystem::path game = std::filesystem::path(KESTREL_RESOURCE_DIR).parent_path() / "src" / "game";
    for (const auto& entry : std::filesystem::directory_iterator(game))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / (type + ".h")))
            return entry.path().filename().string();
    return {};
}

}  // namespace

TEST(GameSetupTest, EveryPackagedComponentTypeIsRegisteredByExactlyOneListItsOwnFolders) {
    const std::set<std::string> types = packagedTypes();
    // Without this floor an empty set would pass, as the loop below would have nothing to check.
    ASSERT_GT(types.size(), 30u) << "the packaged scenes and stored objects were not read";
    for (const std::string& type : types) {
        std::vector<std::string> by;
        for (const Registrar& r : registrars()) {
            // A fresh registry for each list, so has() answers for that list alone and an overlap
            // between two lists is counted as two.
            engine::ComponentRegistry registry;
            r.add(registry);
            if (registry.has(type)) by.emplace_back(r.folder);
        }
        EXPECT_EQ(by.size(), 1u) << type << " is registered by " << by.size() << " lists"
                                 << (by.empty() ? "" : ", first " + by.front() + ", last " + by.back());
        // The expectation above does not stop the test, so this keeps front() off an empty vector
        // and lets one run report every wrong type.
        if (by.size() != 1) continue;
        // An engine component has no header in a game folder, so folderOfClass could not confirm
        // it.
        if (by.front() != "engine") {
            EXPECT_EQ(by.front(), folderOfClass(type)) << type;
        }
    }
}

TEST(GameSetupTest, TheSetUpBindsEveryPackagedTypeAndCanRunTwice) {
    engine::Engine e;
    ASSERT_NO_THROW(registerGameComponents(e.components()));
    ASSERT_NO_THROW(registerGameComponents(e.components())) << "a second set-up binds each name to the same type";
    // The test above tries the lists one by one; this asks the registry after the real set-up, so
    // a list that registerGameComponents failed to call shows here.
    for (const std::string& type : packagedTypes()) {
        EXPECT_TRUE(e.components().has(type)) << type;
    }
}
