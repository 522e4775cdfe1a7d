// The consent window: the first answer is stored and closes the window; whatever comes after it changes
// nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "engine/ui/Canvas.h"
#include "game/GameSetup.h"
#include "game/ads/AdRequestBuilder.h"
#include "game/ads/AdsRequest.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/PopUpManager.h"

namespace {

// The process id keeps test processes that run side by side apart, and the counter keeps calls
// within one process apart. An earlier process may have had the same id, so the directory is
// emptied before use.
std::filesystem::path freshDataDir() {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("kestrel_consent_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Two answers given in turn to the same window. The first one alone decides the stored value: 1
// when it is ClickOk, -1 when it is ClickNo.
struct Answer {
    const char* name;
    void (AdsRequest::*first)();
    void (AdsRequest::*second)();
    std::int32_t stored;

    friend void PrintTo(const Answer& a, std::ostream* out) { *out << a.name; }
};

class ConsentWindow : public ::testing::TestWithParam<Answer> {};

TEST_P(ConsentWindow, TheFirstAnswerIsStoredAndClosesTheWindowOnce) {
    const Answer a = GetParam();
    // Kept outside the engine's block, because the same directory is read again after the engine
    // has gone.
    const std::filesystem::path data = freshDataDir();
    {
        engine::Engine e(engine::EngineOptions{KESTREL_RESOURCE_DIR, data});
        engine::log::setConsoleEnabled(false);
        registerGameComponents(e.components());
        e.createObject("Canvas").addComponent<engine::Canvas>();
        engine::GameObject& managerObject = e.createObject(PopUpManager::kObjectName);
        auto& factory = managerObject.addComponent<FactoryPanel>();
        factory.prefabs = {"prefabs/Panels/AdsRequest"};
        auto& windows = managerObject.addComponent<PopUpManager>();
        windows.factory = &factory;
        e.tick(1.0 / 60.0);

        auto* consent = dynamic_cast<AdsRequest*>(windows.show(FactoryPanel::ADS_REQUEST));
        ASSERT_NE(consent, nullptr);
        int hides = 0;
        consent->addOnHide(Delegate<>::fromCallable(&hides, [&hides] { ++hides; }));
        // Forty frames are about 0.67 s, enough for the window to fade in. Merely showing the
        // window must leave the answer at kNotAsked.
        for (int i = 0; i < 40; ++i) e.tick(1.0 / 60.0);
        EXPECT_EQ(AdConsent::stored(e.preferences()), AdConsent::kNotAsked);

        (consent->*a.first)();
        (consent->*a.second)();
        // No frame ran between the two answers, so the second one reached a window that was
        // closing but not yet destroyed. Sixty frames, one second, then let the fade-out and the
        // removal finish.
        for (int i = 0; i < 60; ++i) e.tick(1.0 / 60.0);
        EXPECT_EQ(hides, 1);
        EXPECT_EQ(AdConsent::stored(e.preferences()), a.stored);
        EXPECT_EQ(e.find("Canvas/AdsRequest"), nullptr);
    }
    // Stored on the device at once, so a later start reads it.
    engine::Preferences again(data / engine::Preferences::kDefaultFileName);
    // A new Preferences object knows only what is in the file, so this cannot pass on a value held
    // in the first engine's memory.
    EXPECT_EQ(AdConsent::stored(again), a.stored);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConsentWindow,
                         ::testing::Values(Answer{"OkTwice", &AdsRequest::ClickOk, &AdsRequest::ClickOk, 1},
                                           Answer{"OkThenNo", &AdsRequest::ClickOk, &AdsRequest::ClickNo, 1},
                                           Answer{"NoThenOk", &AdsRequest::ClickNo, &AdsRequest::ClickOk, -1}),
                         [](const ::testing::TestParamInfo<Answer>& param) { return std::string(param.param.name); });

}  // namespace
