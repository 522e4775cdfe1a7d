#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/render/ParticleEffect.h"

using namespace engine;

namespace {

// A burst's count comes from a file; one that no burst could hold must not take the memory with it.
TEST(ParticleEffectTest, ACountOutsideZeroToTheLimitIsRefusedAndKeepsTheDefault) {
    Engine engine;
    for (const char* count : {"2000000000", "-5", "1001"}) {
        SCOPED_TRACE(count);
        ScopedLogCapture capture;
        GameObject* made = engine.instantiateJson(
            nlohmann::json::parse(std::string(R"({"object": {"name": "Burst", "components": [{"type": "ParticleEffect",
                "playOnAwake": true, "count": )") +
                                  count + "}]}}"),
            "prefabs/Burst");
        ASSERT_NE(made, nullptr);
        const ParticleEffect* effect = made->getComponent<ParticleEffect>();
        EXPECT_EQ(effect->count, 24);
        EXPECT_EQ(effect->particles().size(), 24u);
        EXPECT_TRUE(capture->contains(std::string("field 'count': expected 0 to 1000 particles, not ")));
        engine.destroyImmediate(made);
    }
}

TEST(ParticleEffectTest, ACountWithinTheLimitIsTaken) {
    Engine engine;
    GameObject* made = engine.instantiateJson(nlohmann::json::parse(R"({"object": {"name": "Burst", "components": [
        {"type": "ParticleEffect", "playOnAwake": true, "count": 1000}]}})"),
                                              "prefabs/Burst");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getComponent<ParticleEffect>()->particles().size(), 1000u);
}

}  // namespace
