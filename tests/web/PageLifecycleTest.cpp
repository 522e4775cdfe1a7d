/*
 * The lifecycle is built with three hooks, for a visibility change, for saving and for writing
 * back, and the tests check which of them run and in what order. Each hook appends a word to one
 * list, so a whole sequence is compared at once. Saving has to come first, so that what is written
 * back includes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/PageLifecycle.h"

namespace {

class PageLifecycleTest : public ::testing::Test {
protected:
    // Declared before the lifecycle, whose hooks append to it through the captured this, so it is
    // destroyed after them.
    std::vector<std::string> told;
    web::PageLifecycle lifecycle{{[this](bool visible) { told.push_back(visible ? "foreground" : "background"); },
                                  [this] { told.push_back("save"); }, [this] { told.push_back("write back"); }}};
};

}  // namespace

TEST_F(PageLifecycleTest, HiddenGoesToTheBackgroundAndKeepsTheProfileBeforeWritingItBack) {
    lifecycle.visibilityChanged(false);
    EXPECT_EQ(told, (std::vector<std::string>{"background", "save", "write back"}));
    EXPECT_FALSE(lifecycle.visible());
    told.clear();
    lifecycle.visibilityChanged(true);
    EXPECT_EQ(told, (std::vector<std::string>{"foreground"})) << "shown again: back to the foreground, nothing saved";
}

TEST_F(PageLifecycleTest, RepeatedEventsAreToldOnce) {
    lifecycle.visibilityChanged(true);  // the page starts visible
    EXPECT_TRUE(told.empty());
    lifecycle.visibilityChanged(false);
    // The second hidden event is no change, so the list stays at three entries.
    lifecycle.visibilityChanged(false);
    EXPECT_EQ(told, (std::vector<std::string>{"background", "save", "write back"}));
}

TEST_F(PageLifecycleTest, LeavingKeepsTheProfileWhetherOrNotThePageWasHiddenFirst) {
    lifecycle.leaving();
    EXPECT_EQ(told, (std::vector<std::string>{"save", "write back"}));
    told.clear();
    // A closing tab is hidden and then left: the profile is written back both times (the second finds
    // whatever changed in between), and the game goes to the background once.
    lifecycle.visibilityChanged(false);
    lifecycle.leaving();
    EXPECT_EQ(told, (std::vector<std::string>{"background", "save", "write back", "save", "write back"}));
}

TEST(PageLifecycleHooks, MissingHooksAreLeftOut) {
    // The inner braces give a hook set with nothing filled in; visibility is still tracked through
    // hiding and showing.
    web::PageLifecycle lifecycle{{}};
    lifecycle.visibilityChanged(false);
    lifecycle.leaving();
    lifecycle.visibilityChanged(true);
    EXPECT_TRUE(lifecycle.visible());
}
