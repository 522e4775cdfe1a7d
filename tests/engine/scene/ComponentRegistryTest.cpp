/*
 * Checks what ComponentRegistry does when a name is added twice: the same type again changes
 * nothing, while a second type throws std::logic_error and leaves the first binding working.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/ComponentRegistry.h"

using namespace engine;

namespace {
class Wing : public Component {};
class Tail : public Component {};
}  // namespace

TEST(ComponentRegistryTest, ANameBoundAgainToTheSameTypeKeepsItsBinding) {
    ComponentRegistry registry;
    registry.add<Wing>("Wing");
    registry.add<Wing>("Wing");
    auto made = registry.create("Wing");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Wing*>(made.get()), nullptr);
    EXPECT_EQ(registry.nameOf(*made), "Wing");
}

TEST(ComponentRegistryTest, ANameBoundToASecondTypeIsRefusedAndTheFirstBindingStays) {
    ComponentRegistry registry;
    registry.add<Wing>("Wing");
    EXPECT_THROW(registry.add<Tail>("Wing"), std::logic_error);
    auto made = registry.create("Wing");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Wing*>(made.get()), nullptr);
    // The refusal must leave no trace in the direction from type to name either, so an instance of
    // the refused type is asked for its name.
    Tail tail;
    EXPECT_EQ(registry.nameOf(tail), "") << "the refused type got no name";
}
