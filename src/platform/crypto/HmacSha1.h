#pragma once
// HMAC-SHA1 (RFC 2104) over our own SHA-1, and PBKDF2 (RFC 2898) with it as the pseudo-random function:
// the key derivation of every build (Pbkdf2.h). The tests check its keys against OpenSSL's where the
// build has OpenSSL.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/crypto/Sha1.h"

namespace platform::crypto {

class HmacSha1 {
public:
    explicit HmacSha1(std::span<const std::uint8_t> key);
    // The MAC of `message` under the key; the object can be used again.
    [[nodiscard]] Sha1::Digest mac(std::span<const std::uint8_t> message) const;
    // The MAC of a message of one digest's length, as chaining words in and out: the step PBKDF2 repeats.
    [[nodiscard]] Sha1::State macOfDigest(const Sha1::State& message) const;

private:
    // The hash states after the inner and the outer padded key, so each MAC costs two blocks fewer.
    Sha1 inner_;
    Sha1 outer_;
};

// Throws std::runtime_error for a zero iteration count, like pbkdf2HmacSha1.
[[nodiscard]] std::vector<std::uint8_t> pbkdf2HmacSha1Portable(std::string_view password,
                                                               std::span<const std::uint8_t> salt, int iterations,
                                                               std::size_t length);

}  // namespace platform::crypto
