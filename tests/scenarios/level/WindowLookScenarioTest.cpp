// Every window of the game, as the Main scene shows it: a solid framed panel over a dimming backdrop,
// lying wholly below the top bar (whose canvas draws above the windows) on any portrait screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "game/level/FactoryPanel.h"
#include "game/startup/StartupComponents.h"
#include "game/ui/BaseWindow.h"
#include "scenarios/level/MainSceneHarness.h"

using mainscene::MainScene;

namespace {

// Every packaged window template, by window name (the template's file name).
std::vector<std::string> windowNames() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KESTREL_RESOURCE_DIR) / "prefabs" / "Panels"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds every window template under the scene's canvas, as the window manager would place it. The
// consent window belongs to the preloader scene; its component is registered here for it.
std::vector<engine::GameObject*> buildWindows(MainScene& s) {
    registerStartupComponents(s.engine.components());
    auto& factory = s.engine.createObject("TestFactory").addComponent<FactoryPanel>();
    for (const std::string& name : windowNames()) factory.prefabs.push_back("prefabs/Panels/" + name);
    std::vector<engine::GameObject*> made;
    for (const std::string& name : windowNames()) {
        engine::GameObject* window = factory.create(name, s.engine.find("Canvas"));
        EXPECT_NE(window, nullptr) << name;
        if (window) made.push_back(window);
    }
    return made;
}

engine::GameObject* panelOf(engine::GameObject& window) {
    for (const auto& child : window.children())
        if (child->name() == "Panel") return child.get();
    return nullptr;
}

// Every visible element under `g`, with its path.
void collectGraphics(engine::GameObject& g, const std::string& path,
                     std::vector<std::pair<std::string, engine::GameObject*>>& out) {
    if (g.getComponent<engine::UiGraphic>()) out.emplace_back(path, &g);
    for (const auto& child : g.children()) collectGraphics(*child, path + "/" + child->name(), out);
}

}  // namespace

TEST(WindowLook, EveryWindowIsAnOpaqueFramedPanelOverADimmingBackdrop) {
    MainScene s;
    const std::vector<engine::GameObject*> windows = buildWindows(s);
    EXPECT_GE(windows.size(), 12u);
    for (engine::GameObject* window : windows) {
        SCOPED_TRACE(window->name());
        const BaseWindow* base = window->getComponent<BaseWindow>();
        ASSERT_NE(base, nullptr);
        EXPECT_TRUE(base->fade.alive()) << "no dimming backdrop";
        engine::GameObject* panel = panelOf(*window);
        ASSERT_NE(panel, nullptr) << "no Panel";
        const auto* face = panel->getComponent<engine::UiImage>();
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->color.a, 1.0f) << "the scene below reads through the panel";
        EXPECT_EQ(face->fadeMultiplier, 1.0f);
        EXPECT_GT(face->cornerRadius, 0.0f);
        EXPECT_GT(face->borderWidth, 0.0f);
        EXPECT_EQ(face->borderColor.a, 1.0f);
        EXPECT_GT(face->shadowSize, 0.0f);
        // Whatever the window shows lies on its panel: nothing hangs over the edge onto the dimmed field.
        const std::optional<engine::UiBox> frame = engine::uiScreenRect(*panel);
        ASSERT_TRUE(frame.has_value());
        std::vector<std::pair<std::string, engine::GameObject*>> graphics;
        for (const auto& child : panel->children()) collectGraphics(*child, child->name(), graphics);
        for (const auto& [path, g] : graphics) {
            const std::optional<engine::UiBox> box = engine::uiScreenRect(*g);
            ASSERT_TRUE(box.has_value()) << path;
            EXPECT_GE(box->min.x, frame->min.x - 0.5f) << path;
            EXPECT_LE(box->max.x, frame->max.x + 0.5f) << path;
            EXPECT_GE(box->min.y, frame->min.y - 0.5f) << path;
            EXPECT_LE(box->max.y, frame->max.y + 0.5f) << path;
        }
    }
}

struct Screen {
    float width;
    float height;
};

class WindowsBelowTheBar : public ::testing::TestWithParam<Screen> {};

TEST_P(WindowsBelowTheBar, NoWindowPanelLiesUnderTheTopBar) {
    MainScene s;
    s.engine.setScreenSize(GetParam().width, GetParam().height);
    const std::optional<engine::UiBox> bar = engine::uiScreenRect(*s.engine.find("TopCanvas/TopPanel"));
    ASSERT_TRUE(bar.has_value());
    for (engine::GameObject* window : buildWindows(s)) {
        engine::GameObject* panel = panelOf(*window);
        ASSERT_NE(panel, nullptr) << window->name();
        const std::optional<engine::UiBox> box = engine::uiScreenRect(*panel);
        ASSERT_TRUE(box.has_value()) << window->name();
        EXPECT_LE(box->max.y, bar->min.y) << window->name() << ": the bar covers the top of its panel";
        EXPECT_GE(box->min.y, 0.0f) << window->name() << ": the panel runs off the bottom";
    }
}

INSTANTIATE_TEST_SUITE_P(Portrait, WindowsBelowTheBar,
                         ::testing::Values(Screen{540, 960}, Screen{1080, 1920}, Screen{480, 1040}, Screen{600, 800}),
                         [](const ::testing::TestParamInfo<Screen>& tested) {
                             return std::to_string(static_cast<int>(tested.param.width)) + "x" +
                                    std::to_string(static_cast<int>(tested.param.height));
                         });
