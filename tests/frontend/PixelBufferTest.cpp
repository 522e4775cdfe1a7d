/*
 * Checks PixelBuffer's contract: storage aligned to kAlignment and zeroed, an empty buffer when
 * the size cannot be met, and sole ownership passed on by moves. Each test builds its own buffers,
 * so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "frontend/PixelBuffer.h"

namespace {

using frontend::PixelBuffer;

bool allZero(const PixelBuffer& b) {
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b.data()[i] != 0) return false;
    return true;
}

TEST(PixelBuffer, HoldsZeroedBytesOnWholeLargePages) {
    // The sizes straddle a page boundary, one byte below, exactly on and one above, where a slip
    // in rounding would show; the last is a 540x960 picture at 4 bytes a pixel.
    const std::size_t sizes[] = {1,
                                 4096,
                                 PixelBuffer::kAlignment - 1,
                                 PixelBuffer::kAlignment,
                                 PixelBuffer::kAlignment + 1,
                                 std::size_t{540} * 960 * 4};
    for (std::size_t bytes : sizes) {
        PixelBuffer b(bytes);
        ASSERT_FALSE(b.empty()) << bytes;
        EXPECT_EQ(b.size(), bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()) % PixelBuffer::kAlignment, 0u) << bytes;
        EXPECT_TRUE(allZero(b)) << bytes;
        b.data()[0] = 1;
        b.data()[bytes - 1] = 2;  // every byte asked for is there to write
        EXPECT_EQ(b.data()[bytes - 1], 2);
    }
}

TEST(PixelBuffer, NoBytesAndTooManyMakeAnEmptyOne) {
    // Rounding the last size up to a multiple of kAlignment would pass the largest size_t, just as
    // SIZE_MAX would.
    for (std::size_t bytes : {std::size_t{0}, SIZE_MAX, SIZE_MAX - PixelBuffer::kAlignment / 2}) {
        PixelBuffer b(bytes);
        EXPECT_TRUE(b.empty()) << bytes;
        EXPECT_EQ(b.size(), 0u) << bytes;
        EXPECT_EQ(b.data(), nullptr) << bytes;
    }
}

TEST(PixelBuffer, MovesItsBytesAndFreesWhatItHeldBefore) {
    PixelBuffer a(100);
    ASSERT_FALSE(a.empty());
    // The mark in the last byte and the saved address follow the storage through both moves, so
    // copying into a new block would fail.
    a.data()[99] = 7;
    std::uint8_t* const bytes = a.data();
    PixelBuffer b(std::move(a));
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is what is checked
    EXPECT_EQ(b.data(), bytes);
    EXPECT_EQ(b.size(), 100u);
    PixelBuffer c(5000);
    c = std::move(b);  // c's own 5000 bytes are freed (the sanitized build finds them otherwise)
    EXPECT_EQ(c.data(), bytes);
    EXPECT_EQ(c.size(), 100u);
    EXPECT_EQ(c.data()[99], 7);
    EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
