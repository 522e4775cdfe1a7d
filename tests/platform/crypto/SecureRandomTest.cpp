/*
 * Checks the text form of random UUIDs and the length and variety of random byte draws. Randomness
 * itself can't be compared with a fixed answer, so the tests look at shape, size and the absence
 * of repeats.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "platform/crypto/SecureRandom.h"

namespace {

using platform::crypto::randomUuid;
using platform::crypto::secureRandomBytes;

// 8-4-4-4-12 lowercase hex digits, version digit 4, variant digit 8, 9, a or b.
bool isVersionFourUuid(std::string_view text) {
    // An h stands for a lowercase hex digit and v for the variant digit; the dashes and the 4 must
    // match as they stand. The length check comes first so that kShape[i] stays in range.
    constexpr std::string_view kShape = "hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        switch (kShape[i]) {
            case 'h':
                if (!hex) return false;
                break;
            case 'v':
                if (c != '8' && c != '9' && c != 'a' && c != 'b') return false;
                break;
            default:
                if (c != kShape[i]) return false;
        }
    }
    return true;
}

TEST(SecureRandomTest, UuidIsLowercaseVersionFourText) {
    // A set drops duplicates, so 200 entries at the end mean that no UUID came twice.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = randomUuid();
        EXPECT_TRUE(isVersionFourUuid(uuid)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(SecureRandomTest, SuccessiveDrawsDiffer) {
    const auto a = secureRandomBytes(32);
    const auto b = secureRandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(secureRandomBytes(0).empty());
}

}  // namespace
