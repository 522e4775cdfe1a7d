/*
 * Checks the key derivation that the build uses against two fixed 32-byte keys at 1000 iterations,
 * and that it refuses an iteration count of zero.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "platform/crypto/CryptoTestHex.h"
#include "platform/crypto/Pbkdf2.h"

namespace {

using crypto_test::bytesOf;
using crypto_test::toHex;
using platform::crypto::pbkdf2HmacSha1;

TEST(Pbkdf2Test, ThousandIterationsMatchTheKnownKeys) {
    EXPECT_EQ(toHex(pbkdf2HmacSha1("password", bytesOf("salt"), 1000, 32)),
              "6e88be8bad7eae9d9e10aa061224034fed48d03fcbad968b56006784539d5214");
    // Bytes 00 to 1f; starting at zero shows that the salt is not read as a zero-terminated
    // string.
    std::vector<std::uint8_t> salt(32);
    std::iota(salt.begin(), salt.end(), std::uint8_t{0});
    EXPECT_EQ(toHex(pbkdf2HmacSha1("Kestrel-01", salt, 1000, 32)),
              "68232990b2f0cd963a20c7230f14416223d3d7dfe40c872f3d0059e1d11f9e13");
}

TEST(Pbkdf2Test, RefusesZeroIterations) {
    EXPECT_THROW((void)pbkdf2HmacSha1("password", bytesOf("salt"), 0, 32), std::runtime_error);
}

}  // namespace
