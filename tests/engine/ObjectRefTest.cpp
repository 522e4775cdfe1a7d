/*
 * Checks that a Ref stops resolving once its object is destroyed, even after a new object takes
 * over the same slot.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Object.h"

using namespace engine;

namespace {
struct Thing : Object {
    int value = 7;
};
}  // namespace

TEST(ObjectRef, ReadsEmptyAfterDelete) {
    auto t = std::make_unique<Thing>();
    Ref<Thing> r = t.get();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, 7);
    t.reset();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.get(), nullptr);
}

TEST(ObjectRef, ReusedSlotDoesNotRevive) {
    auto a = std::make_unique<Thing>();
    Ref<Thing> ra = a.get();
    ObjectId oldId = a->objectId();
    a.reset();
    auto b = std::make_unique<Thing>();  // very likely takes the freed slot
    // The index is equal and ra still reads empty, so a matching index alone is not enough to
    // resolve a Ref.
    EXPECT_EQ(b->objectId().index, oldId.index);
    EXPECT_FALSE(ra);
    EXPECT_TRUE(Ref<Thing>(b.get()));
}

TEST(ObjectRef, DefaultAndNullAreEmpty) {
    Ref<Thing> r;
    EXPECT_FALSE(r);
    EXPECT_TRUE(r == nullptr);
    EXPECT_EQ(Object::lookup(ObjectId{}), nullptr);
}
