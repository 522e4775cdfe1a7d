// The game's set-up registers every component that the packaged scenes and stored objects name, each
// exactly once: by the engine's list, or from the game's own file of the component's class.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineComponents.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/GameSetup.h"

namespace {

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
            collectTypes(nlohmann::json::parse(in), types);
        }
    }
    return types;
}

// The game folder whose class has that name ("src/game/<folder>/<Type>.h"), or empty.
std::string folderOfClass(const std::string& type) {
    const std::filesystem::path game = std::filesystem::path(KESTREL_RESOURCE_DIR).parent_path() / "src" / "game";
    for (const auto& entry : std::filesystem::directory_iterator(game))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / (type + ".h")))
            return entry.path().filename().string();
    return {};
}

}  // namespace

TEST(GameSetupTest, EveryPackagedComponentTypeIsRegisteredOnceByTheEngineOrFromItsOwnClassFile) {
    const std::set<std::string> types = packagedTypes();
    ASSERT_GT(types.size(), 30u) << "the packaged scenes and stored objects were not read";
    engine::ComponentRegistry engineList;
    engine::registerEngineComponents(engineList);
    for (const std::string& type : types) {
        std::vector<std::string> by;
        if (engineList.has(type)) by.emplace_back("the engine's list");
        for (const engine::ComponentRegistration& r : engine::componentRegistrations())
            if (r.name == type) by.emplace_back(r.file);
        EXPECT_EQ(by.size(), 1u) << type << " is registered " << by.size() << " times"
                                 << (by.empty() ? "" : ", first by " + by.front() + ", last by " + by.back());
        if (by.size() != 1 || engineList.has(type)) continue;
        const std::string folder = folderOfClass(type);
        ASSERT_FALSE(folder.empty()) << type << " has no header in a folder of src/game";
        const std::filesystem::path own = std::filesystem::path("src") / "game" / folder / (type + ".cpp");
        const std::string file = std::filesystem::path(by.front()).lexically_normal().generic_string();
        EXPECT_TRUE(file.ends_with(own.generic_string()))
            << type << " is registered from " << file << ", not from its own " << own.generic_string();
    }
}

TEST(GameSetupTest, TheSetUpBindsEveryPackagedTypeAndCanRunTwice) {
    engine::Engine e;
    ASSERT_NO_THROW(registerGameComponents(e.components()));
    ASSERT_NO_THROW(registerGameComponents(e.components())) << "a second set-up binds each name to the same type";
    for (const std::string& type : packagedTypes()) {
        EXPECT_TRUE(e.components().has(type)) << type;
    }
}

TEST(GameSetupTest, TheSetUpOfOneFolderBindsThatFoldersComponentsAndNoOthers) {
    engine::ComponentRegistry registry;
    registerGameComponents(registry, "flight");
    EXPECT_TRUE(registry.has("PathMover"));
    EXPECT_TRUE(registry.has("Airplane"));
    EXPECT_FALSE(registry.has("Board")) << "a level component came with the flight folder";
    EXPECT_FALSE(registry.has("StartLevelPanel")) << "a window came with the flight folder";
}
