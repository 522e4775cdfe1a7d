/*
 * Checks HMAC-SHA1 and the PBKDF2 key derivation built on it. Fixed answers come first, as hex
 * text; then the portable derivation and the build's own are compared with a reference over many
 * combinations of password, salt, length and iteration count. The reference comes from OpenSSL
 * where its header is found at compile time, and from the build's derivation elsewhere.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#if __has_include(<openssl/evp.h>)
#include <openssl/evp.h>
// Left undefined without the header, which #if below reads as 0.
#define KESTREL_TEST_OPENSSL 1
#endif

#include "platform/crypto/CryptoTestHex.h"
#include "platform/crypto/HmacSha1.h"
#include "platform/crypto/Pbkdf2.h"

namespace {

using crypto_test::bytesOf;
using crypto_test::toHex;
using platform::crypto::HmacSha1;
using platform::crypto::pbkdf2HmacSha1;
using platform::crypto::pbkdf2HmacSha1Portable;

// A key, a message and the expected 20-byte MAC as 40 lower-case hex digits.
struct HmacCase {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> message;
    const char* mac;
};

// RFC 2202's HMAC-SHA1 cases 1, 2, 3 and 6 (a key longer than the block is hashed first).
TEST(HmacSha1Test, MacsMatchTheKnownAnswers) {
    const HmacCase cases[] = {
        {std::vector<std::uint8_t>(20, 0x0b), bytesOf("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {bytesOf("Jefe"), bytesOf("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {std::vector<std::uint8_t>(80, 0xaa), bytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    for (const HmacCase& c : cases) {
        const HmacSha1 hmac(c.key);
        const auto mac = hmac.mac(c.message);
        EXPECT_EQ(toHex({mac.begin(), mac.end()}), c.mac);
        // mac() must leave the keyed state as it was, because a derivation needs many MACs under
        // one key.
        const auto again = hmac.mac(c.message);
        EXPECT_EQ(again, mac) << "a second MAC with the same object";
    }
}

// The length of key, in hex digits, also says how many bytes to derive.
struct Pbkdf2Case {
    std::string password;
    std::vector<std::uint8_t> salt;
    int iterations;
    const char* key;
};

// The 32 bytes 00 to 1f, so a salt that is cut short or reordered changes the key.
std::vector<std::uint8_t> countingSalt() {
    std::vector<std::uint8_t> salt(32);
    std::iota(salt.begin(), salt.end(), std::uint8_t{0});
    return salt;
}

// RFC 6070's cases and the save cipher's own known answers.
TEST(HmacSha1Test, OurPbkdf2MatchesTheKnownKeys) {
    const Pbkdf2Case cases[] = {
        {"password", bytesOf("salt"), 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", bytesOf("salt"), 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", bytesOf("salt"), 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", bytesOf("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {"password", bytesOf("salt"), 1000, "6e8f0d364f9529e730396e9cd4358ec8e7e28d5c320eed650fddaed3ab51af5c"},
        {"Kestrel-01", countingSalt(), 1000, "68232990b2f0cd963a20c7230f14416223d3d7dfe40c872f3d0059e1d11f9e13"},
    };
    for (const Pbkdf2Case& c : cases) {
        // Two digits make a byte: the 50-digit key asks for 25 bytes, one 20-byte SHA-1 block and
        // five bytes of a second.
        const std::size_t length = std::string_view(c.key).size() / 2;
        EXPECT_EQ(toHex(pbkdf2HmacSha1Portable(c.password, c.salt, c.iterations, length)), c.key)
            << c.password << ", " << c.iterations << " iterations";
    }
}

// The keys of an independent derivation where the build has one (OpenSSL on the desktop), else the build's.
std::vector<std::uint8_t> referenceKey(const std::string& password, const std::vector<std::uint8_t>& salt,
                                       int iterations, std::size_t length) {
#if KESTREL_TEST_OPENSSL
    std::vector<std::uint8_t> key(length);
    // An empty vector's data() may be null, so OpenSSL gets the address of a real byte together
    // with length 0.
    static const unsigned char kNoSalt = 0;
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                               salt.empty() ? &kNoSalt : salt.data(), static_cast<int>(salt.size()), iterations,
                               static_cast<int>(length), key.data()) != 1) {
        // Records the failure and goes on, since the fatal ASSERT macros cannot be used in a
        // function that returns a value.
        ADD_FAILURE() << "OpenSSL's derivation failed";
    }
    return key;
#else
    // Here the portable derivation is still compared with the build's.
    return pbkdf2HmacSha1(password, salt, iterations, length);
#endif
}

// Our derivation, and the build's (ours too), give the keys of an independent one: lengths across block
// edges, an empty salt, a password longer than a block, and the save's thousand iterations.
TEST(HmacSha1Test, OurPbkdf2AgreesWithTheBuildsDerivation) {
    // Longer than SHA-1's 64-byte block, so HMAC hashes the password before using it as its key.
    const std::string longPassword(100, 'k');
    for (const std::string& password : {std::string("Wq7mTz4Lxp"), longPassword, std::string()}) {
        for (const auto& salt : {countingSalt(), std::vector<std::uint8_t>{}}) {
            // One output block has 20 bytes: 1 and 19 cut the first block short, 20 fills it, 21
            // and 32 run into a second, and 41 needs one byte of a third.
            for (std::size_t length : {1u, 19u, 20u, 21u, 32u, 41u}) {
                for (int iterations : {3, 1000}) {
                    const std::vector<std::uint8_t> expected = referenceKey(password, salt, iterations, length);
                    EXPECT_EQ(pbkdf2HmacSha1Portable(password, salt, iterations, length), expected)
                        << password.size() << "-character password, " << salt.size() << "-byte salt, " << length
                        << " bytes, " << iterations << " iterations";
                    EXPECT_EQ(pbkdf2HmacSha1(password, salt, iterations, length), expected)
                        << password.size() << "-character password, " << salt.size() << "-byte salt, " << length
                        << " bytes, " << iterations << " iterations";
                }
            }
        }
    }
}

// Zero rounds would leave no key to give, so the call must throw rather than return bytes that
// look like one.
TEST(HmacSha1Test, OurPbkdf2RefusesZeroIterations) {
    EXPECT_THROW((void)pbkdf2HmacSha1Portable("password", bytesOf("salt"), 0, 32), std::runtime_error);
}

}  // namespace
