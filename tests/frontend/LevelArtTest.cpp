// The ten sceneries draw their runway, no-landing zones and obstacles with pictures that exist: a
// misspelt picture path would silently fall back to a plain rectangle of the sprite's colour. And every
// packaged object that plays a part on the field says how it is drawn: the front end draws only sprites.
// The field looks like an airport: textured ground, taxiways and an apron beside each runway, obstacle
// pictures larger than the obstacles and of several kinds, and airplanes big enough to see and grab.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "FrontendTestSupport.h"
#include "engine/io/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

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

nlohmann::json levelRoot(int n) {
    std::ifstream in(std::filesystem::path(KESTREL_RESOURCE_DIR) / "prefabs" / "Levels" /
                     ("Level" + std::to_string(n) + "_new.json"));
    EXPECT_TRUE(in) << n;
    return in ? nlohmann::json::parse(in)["object"] : nlohmann::json::object();
}

// Pointers into `object` itself (not into a copy of one of its members).
const nlohmann::json* componentOf(const nlohmann::json& object, const std::string& type) {
    auto components = object.find("components");
    if (components == object.end()) return nullptr;
    for (const auto& c : *components)
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

const nlohmann::json* childNamed(const nlohmann::json& object, const std::string& name) {
    auto children = object.find("children");
    if (children == object.end()) return nullptr;
    for (const auto& child : *children)
        if (child.value("name", "") == name) return &child;
    return nullptr;
}

TEST(LevelArt, TheGroundIsTexturedAndEachRunwayHasTaxiwaysAndAnApron) {
    engine::Resources resources(KESTREL_RESOURCE_DIR);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const nlohmann::json root = levelRoot(n);
        const nlohmann::json* ground = childNamed(root, "Ground");
        ASSERT_NE(ground, nullptr);
        const nlohmann::json* groundSprite = spriteOf(*ground);
        ASSERT_NE(groundSprite, nullptr);
        EXPECT_TRUE(resources.resolveFile(groundSprite->value("sprite", ""), engine::Resources::kPictureExtensions))
            << "the ground is a plain colour";

        // The decoration comes last, placed by the runway's strip wherever the level puts it.
        const nlohmann::json& apron = root["children"].back();
        EXPECT_EQ(apron.value("name", ""), "Apron");
        const nlohmann::json* align = componentOf(apron, "AlignToObject");
        ASSERT_NE(align, nullptr);
        EXPECT_EQ(align->value("target", ""), "#" + root.value("name", "") + "/Runway/Strip");
        std::set<std::string> pictures;
        for (const auto& part : apron["children"]) {
            const nlohmann::json* sprite = spriteOf(part);
            ASSERT_NE(sprite, nullptr) << part.value("name", "");
            const std::string picture = sprite->value("sprite", "");
            EXPECT_TRUE(resources.resolveFile(picture, engine::Resources::kPictureExtensions)) << picture;
            EXPECT_LT(sprite->value("sortingOrder", 0), 0) << "drawn under the runway and its zones";
            EXPECT_FALSE(componentOf(part, "BoxCollider") || componentOf(part, "SphereCollider"))
                << "decoration takes no part in play";
            pictures.insert(picture);
        }
        EXPECT_TRUE(pictures.count("art/field/taxiway") && pictures.count("art/field/apron"));
    }
}

TEST(LevelArt, ObstaclePicturesAreLargerThanTheObstaclesAndOfSeveralKinds) {
    std::set<std::string> kinds;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const nlohmann::json root = levelRoot(n);
        const nlohmann::json* obstacles = childNamed(root, "Obstacles");
        ASSERT_NE(obstacles, nullptr);
        std::set<std::string> here;
        for (const auto& obstacle : (*obstacles)["children"]) {
            const nlohmann::json* sprite = spriteOf(obstacle);
            const nlohmann::json* box = componentOf(obstacle, "BoxCollider");
            ASSERT_TRUE(sprite && box) << obstacle.value("name", "");
            const auto size = sprite->value("size", std::vector<float>{1, 1});
            const auto solid = box->value("size", std::vector<float>{1, 1, 1});
            EXPECT_GE(size.at(0), solid.at(0) * 1.3f) << obstacle.value("name", "");
            EXPECT_GE(size.at(1), solid.at(2) * 1.3f) << obstacle.value("name", "");
            // A picture of the obstacle's shape: wide for wide ones, tall for tall ones.
            EXPECT_EQ(size.at(0) > size.at(1), solid.at(0) > solid.at(2)) << obstacle.value("name", "");
            here.insert(sprite->value("sprite", ""));
        }
        if ((*obstacles)["children"].size() >= 3) {
            EXPECT_GE(here.size(), 3u) << "one kind of obstacle all over";
        }
        kinds.insert(here.begin(), here.end());
    }
    EXPECT_GE(kinds.size(), 8u);
}

// At 540 x 960 the Main scene's camera shows 54 world units over 960 pixels: an airplane must be drawn
// at least 48 pixels (a finger's width) long, nose to tail.
class AirplaneSize : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        makeEngine(540, 960);
        engine::GameObject& cam = engine->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 40, 0});
        cam.transform().setEulerAngles({90, 0, 0});
        auto& camera = cam.addComponent<engine::Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 27;
        camera.background = {0, 0, 0, 1};
    }
};

TEST_F(AirplaneSize, EveryAirplaneIsDrawnAtLeast48PixelsLong) {
    int airplanes = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KESTREL_RESOURCE_DIR) / "prefabs" / "Airplanes")) {
        std::ifstream in(entry.path());
        const nlohmann::json root = nlohmann::json::parse(in)["object"];
        if (!playsAPart(root)) continue;  // not an airplane (the entry marker lives beside them)
        const nlohmann::json* sprite = spriteOf(root);
        ASSERT_NE(sprite, nullptr) << entry.path();
        engine::GameObject& plane = engine->createObject("Plane");
        auto& shown = plane.addComponent<engine::SpriteRenderer>();
        shown.sprite = sprite->value("sprite", "");
        const auto size = sprite->value("size", std::vector<float>{1, 1});
        shown.size = {size.at(0), size.at(1)};
        draw();
        // Rows through the middle of the screen that hold the airplane's own drawing (its faint shadow
        // over black does not count).
        int top = -1, bottom = -1;
        for (int y = 380; y < 580; ++y)
            for (int x = 200; x < 340; ++x) {
                const fetest::Rgba p = pixel(x, y);
                if (p.r + p.g + p.b > 120) {
                    if (bottom < 0) bottom = y;
                    top = y;
                }
            }
        EXPECT_GE(top - bottom + 1, 48) << entry.path().filename() << " is drawn " << top - bottom + 1
                                        << " pixels long";
        engine->destroyImmediate(&plane);
        ++airplanes;
    }
    EXPECT_EQ(airplanes, 3);
}

}  // namespace
