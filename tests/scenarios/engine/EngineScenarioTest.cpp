// One scene played on the virtual clock: a stored object joins it, a tween, a delayed call that ignores
// a time scale of 0, a routine and a trigger contact between two moving objects all run, and the order
// in which their hooks and callbacks happen is the documented one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/time/Clock.h"
#include "support/Probe.h"

using namespace engine;
using testsupport::hookLog;
using testsupport::Probe;

namespace {

class Director : public Component {
public:
    float value = 0.0f;

protected:
    void start() override {
        hookLog().push_back("director.start");
        engine().instantiate("prefabs/Right");
        // Game time stops; the real-time delayed call must still fire after 0.5 s.
        engine().setTimeScale(0.0f);
        engine().tweens().delayedCall(0.5f, [this] {
            hookLog().push_back("delayed");
            engine().setTimeScale(1.0f);
        });
        engine()
            .tweens()
            .to([this] { return value; }, [this](float v) { value = v; }, 1.0f, 0.25f)
            .setTarget(objectId())
            .onComplete([] { hookLog().push_back("tween done"); });
        startRoutine(steps());
    }

private:
    Routine steps() {
        hookLog().push_back("routine begins");
        co_await nextFrame();
        hookLog().push_back("routine next frame");
        co_await waitSeconds(0.1f);  // scaled: waits for the delayed call to restore time
        hookLog().push_back("routine waited");
        co_await endOfFrame();
        hookLog().push_back("routine end of frame");
    }
};

std::vector<std::string> without(const std::vector<std::string>& lines, std::initializer_list<const char*> suffixes) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        bool drop = std::any_of(suffixes.begin(), suffixes.end(), [&](const char* s) { return l.ends_with(s); });
        if (!drop) out.push_back(l);
    }
    return out;
}

}  // namespace

TEST(EngineScenario, SceneStoredObjectTweenDelayRoutineAndTrigger) {
    hookLog().clear();
    Engine engine(EngineOptions{KESTREL_TESTDATA_DIR "/engine/resources", ::testing::TempDir()});
    engine.components().add<Probe>("Probe");
    engine.components().add<Director>("Director");
    VirtualClock clock;
    ASSERT_TRUE(engine.loadSceneNow("Arena"));
    Director* director = engine.find("Director")->getComponent<Director>();
    for (int frame = 0; frame < 150; ++frame) {
        clock.advance(1.0 / 60.0);
        engine.tick(1.0 / 60.0);
    }
    EXPECT_FLOAT_EQ(director->value, 1.0f);
    // Per-frame hooks are left out: what matters is where the one-off events fall.
    std::vector<std::string> log = without(hookLog(), {".update", ".late"});
    const std::vector<std::string> expected = {
        "left.awake",
        "left.enable",  // scene objects come up as the scene loads
        "director.start",
        "right.awake",
        "right.enable",
        "routine begins",  // first frame's start pass
        "left.start",
        "right.start",         // the stored object starts in the same pass
        "routine next frame",  // second frame
        "delayed",             // 0.5 s of real time, with game time stopped
        "routine waited",      // game time runs again
        "routine end of frame",
        "tween done",  // the tween's 0.25 s of game time end here too
    };
    // The trigger contact comes once both have moved about 3.5 units each (game time).
    auto enterLeft = std::find(log.begin(), log.end(), "left.enter");
    auto enterRight = std::find(log.begin(), log.end(), "right.enter");
    ASSERT_NE(enterLeft, log.end());
    ASSERT_NE(enterRight, log.end());
    EXPECT_GT(enterLeft, std::find(log.begin(), log.end(), "delayed")) << "nothing moves while game time stops";
    std::vector<std::string> ordered = without(log, {".enter", ".exit"});
    EXPECT_EQ(ordered, expected);
}
