/*
 * Checks SHA-1 against known digests, then checks the ways of reaching the same result against
 * each other: two compression routines on the same input, one call against piecewise updates, and
 * a reused object against a fresh one. Digests are compared as hex text, so a failure prints
 * something readable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/CryptoTestHex.h"
#include "platform/crypto/Sha1.h"

namespace {

using crypto_test::bytesOf;
using crypto_test::toHex;
using platform::crypto::Sha1;

std::string hexOf(const Sha1::Digest& d) {
    return toHex(std::vector<std::uint8_t>(d.begin(), d.end()));
}

struct Sha1Case {
    std::string message;
    const char* digest;
};

// FIPS 180 examples, and messages around the padding's edges (55, 56 and 64 bytes).
const Sha1Case kCases[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(Sha1Test, DigestsMatchTheKnownAnswers) {
    for (const Sha1Case& c : kCases) {
        EXPECT_EQ(hexOf(Sha1::of(bytesOf(c.message))), c.digest) << c.message.size() << " bytes";
    }
}

// The processor's SHA instructions (where compress() finds them) and the plain rounds give the same
// chaining words, from the starting state and from states and blocks with every bit pattern about.
TEST(Sha1Test, TheCompressionAgreesWithThePlainRounds) {
    // The fixed seed makes the shift-and-xor generator below give the same words on each run, so a
    // reported case number can be reproduced.
    std::uint32_t seed = 0x9e3779b9u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int round = 0; round < 64; ++round) {
        // Round 0 keeps these starting words; later rounds replace the five of them with generated
        // ones.
        Sha1::State state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
        if (round > 0)
            for (std::uint32_t& w : state) w = next();
        Sha1::Words block{};
        // Round 1 takes a block of zero bits and round 2 a block of one bits; the other rounds, 0
        // included, take generated words.
        for (std::uint32_t& w : block) w = round == 1 ? 0u : round == 2 ? 0xffffffffu : next();
        Sha1::State fast = state;
        Sha1::State plain = state;
        Sha1::compress(fast, block);
        Sha1::compressPortable(plain, block);
        EXPECT_EQ(fast, plain) << "case " << round;
        // Both routines change the state in place. If neither did anything, the comparison above
        // would still pass, so this one demands a change.
        EXPECT_NE(plain, state) << "case " << round;
    }
}

TEST(Sha1Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    // Twice 56 characters, so 112 bytes: more than one 64-byte block, with the end of the message
    // inside the second.
    const std::vector<std::uint8_t> message = bytesOf(
        "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
        "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    const std::string whole = hexOf(Sha1::of(message));
    // These sizes fall on both sides of the block length. Pieces of 63 arrive as 63 and 49 bytes,
    // so the second must first fill up a partly filled block; pieces of 65 leave one byte over
    // after a whole block.
    for (std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u}) {
        Sha1 h;
        for (std::size_t at = 0; at < message.size(); at += piece) {
            // The last piece may be shorter: with pieces of 55 the lengths are 55, 55 and 2.
            const std::size_t n = std::min(piece, message.size() - at);
            h.update(std::span<const std::uint8_t>(message.data() + at, n));
        }
        EXPECT_EQ(hexOf(h.finish()), whole) << "pieces of " << piece;
    }
}

TEST(Sha1Test, FinishStartsAfresh) {
    Sha1 h;
    // Bytes or a length left over from this first message would change the digest of "abc" below.
    h.update(bytesOf("something else"));
    (void)h.finish();
    h.update(bytesOf("abc"));
    EXPECT_EQ(hexOf(h.finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
