// The ten sceneries draw their runway, no-landing zones and obstacles with pictures that exist: a
// misspelt picture path would silently fall back to a plain rectangle of the sprite's colour. And every
// packaged object that plays a part on the field says how it is drawn: the front end draws only sprites.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/io/Resources.h"

namespace {

const nlohmann::json* spriteOf(const nlohmann::json& object) {
    auto components = object.find("components");
    if (components == object.end()) return nullptr;
    for (const auto& c : *components)
        if (c.value("type", "") == "SpriteRenderer") return &c;
    return nullptr;
}

TEST(LevelArt, RunwayZonesAndObstaclesUseExistingPicturesDrawnUntinted) {
    engine::Resources resources(KESTREL_RESOURCE_DIR);
    for (int n = 1; n <= 10; ++n) {
        std::string level = "Level" + std::to_string(n) + "_new";
        std::ifstream in(std::filesystem::path(KESTREL_RESOURCE_DIR) / "prefabs" / "Levels" / (level + ".json"));
        ASSERT_TRUE(in) << level;
        nlohmann::json root = nlohmann::json::parse(in)["object"];
        int pictured = 0;
        for (const auto& group : root["children"]) {
            std::string groupName = group.value("name", "");
            if (groupName != "Runway" && groupName != "Obstacles") continue;
            for (const auto& object : group["children"]) {
                std::string name = object.value("name", "");
                bool wanted = name == "Strip" || name.starts_with("NoLanding") || name.starts_with("Obstacle");
                if (!wanted) continue;
                const nlohmann::json* sprite = spriteOf(object);
                ASSERT_NE(sprite, nullptr) << level << "/" << name;
                std::string picture = sprite->value("sprite", "");
                EXPECT_TRUE(resources.resolveFile(picture, engine::Resources::kPictureExtensions))
                    << level << "/" << name << ": '" << picture << "'";
                // The colour multiplies the picture: anything but white (alpha aside) would tint the art.
                auto color = sprite->value("color", std::vector<float>{1, 1, 1, 1});
                EXPECT_EQ(std::vector<float>(color.begin(), color.begin() + 3), (std::vector<float>{1, 1, 1}))
                    << level << "/" << name;
                ++pictured;
            }
        }
        EXPECT_GE(pictured, 5) << level << ": the strip, three zones and at least one obstacle";
    }
}

// Objects the player must see: airplanes, the landing and no-landing zones, obstacles, and the field's
// borders (whose sprite, the edge line, may sit on a child).
bool playsAPart(const nlohmann::json& object) {
    if (object.value("tag", "") == "Obstacle") return true;
    for (const auto& c : object.value("components", nlohmann::json::array())) {
        std::string type = c.value("type", "");
        if (type == "PathMover" || type == "Parking" || type == "CheckTriggerFalse" || type == "DeathCollider")
            return true;
    }
    return false;
}

bool drawn(const nlohmann::json& object) {
    if (spriteOf(object)) return true;
    for (const auto& child : object.value("children", nlohmann::json::array()))
        if (spriteOf(child)) return true;
    return false;
}

void collectUndrawn(const nlohmann::json& object, const std::string& path, std::vector<std::string>& out) {
    std::string here = path + "/" + object.value("name", "");
    if (playsAPart(object) && !drawn(object)) out.push_back(here);
    for (const auto& child : object.value("children", nlohmann::json::array())) collectUndrawn(child, here, out);
}

TEST(LevelArt, EveryPackagedObjectOnTheFieldCarriesItsSprite) {
    namespace fs = std::filesystem;
    std::vector<std::string> undrawn;
    int files = 0;
    for (const char* folder : {"prefabs", "scenes"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KESTREL_RESOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            nlohmann::json file = nlohmann::json::parse(in);
            ++files;
            std::string name = fs::relative(entry.path(), KESTREL_RESOURCE_DIR).string();
            if (file.contains("object")) collectUndrawn(file["object"], name, undrawn);
            for (const auto& top : file.value("objects", nlohmann::json::array())) collectUndrawn(top, name, undrawn);
        }
    }
    EXPECT_GT(files, 10);
    EXPECT_TRUE(undrawn.empty()) << "drawn without a SpriteRenderer: " << ::testing::PrintToString(undrawn);
}

}  // namespace
