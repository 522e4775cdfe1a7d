// The ten sceneries draw their runway, no-landing zones and obstacles with pictures that exist: a
// misspelt picture path would silently fall back to a plain rectangle of the sprite's colour.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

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

}  // namespace
