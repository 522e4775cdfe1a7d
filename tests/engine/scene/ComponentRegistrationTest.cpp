/*
 * Checks that a component registered by macro during static initialisation is listed with its name
 * and source file, and that its type can then be bound to a registry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/ComponentRegistry.h"

namespace {
class Rudder : public engine::Component {};
}  // namespace

// Registered here, in the file that defines it, and nowhere else.
KESTREL_REGISTER_COMPONENT(Rudder)

TEST(ComponentRegistrationTest, AComponentRegisteredFromItsOwnFileReachesTheRegistryItIsAppliedTo) {
    const auto& all = engine::componentRegistrations();
    const auto it = std::find_if(all.begin(), all.end(), [](const engine::ComponentRegistration& r) {
        return std::string_view(r.name) == "Rudder";
    });
    ASSERT_NE(it, all.end()) << "the registration made at static initialisation was not kept";
    EXPECT_EQ(std::string_view(it->file), std::string_view(__FILE__));

    engine::ComponentRegistry registry;
    EXPECT_FALSE(registry.has("Rudder"));
    // Being listed binds nothing yet: the fresh registry does not know the name until this call
    // adds it, after which it can both create a Rudder and name one.
    it->add(registry);
    auto made = registry.create("Rudder");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Rudder*>(made.get()), nullptr);
    EXPECT_EQ(registry.nameOf(*made), "Rudder");
}
