// Scenery written in a runway's own coordinates follows the runway: the holder takes the target's place
// on the field and its heading when it is created.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/flight/AlignToObject.h"

namespace {

TEST(AlignToObject, TheHolderTakesTheTargetsPlaceAndHeadingAndKeepsItsHeight) {
    engine::Engine e;
    engine::GameObject& runway = e.createObject("Runway");
    runway.transform().setPosition({4, -0.9f, 6});
    runway.transform().setEulerAngles({0, -90, 0});
    engine::GameObject& holder = e.createObject("Apron");
    holder.setActive(false);  // the field is set before its creation hook, as a stored object does
    holder.transform().setPosition({0, -0.95f, 0});
    engine::GameObject& taxiway = e.createObject("Taxiway", &holder);
    taxiway.transform().setLocalPosition({5, 0, 0});
    holder.addComponent<AlignToObject>().target = &runway;
    holder.setActive(true);

    const engine::Vec3 at = holder.transform().position();
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    EXPECT_FLOAT_EQ(at.z, 6.0f);
    EXPECT_FLOAT_EQ(at.y, -0.95f) << "its own height stays";
    // The runway's right (local +x) points up the field (+z) when it is turned by -90 degrees.
    const engine::Vec3 beside = taxiway.transform().position();
    EXPECT_NEAR(beside.x, 4.0f, 1e-4f);
    EXPECT_NEAR(beside.z, 11.0f, 1e-4f);
}

TEST(AlignToObject, WithoutATargetItSaysSoAndStaysWhereItIs) {
    engine::Engine e;
    engine::ScopedLogCapture log;
    engine::GameObject& holder = e.createObject("Apron");
    holder.transform().setPosition({1, 2, 3});
    holder.addComponent<AlignToObject>();
    EXPECT_EQ(holder.transform().position(), (engine::Vec3{1, 2, 3}));
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_NE(log->entries().front().line.find("has no target"), std::string::npos);
}

}  // namespace
