/*
 * Fills a span with OpenSSL's random bytes, or throws.
 */
#include "platform/crypto/SecureRandom.h"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace platform::crypto {

void fillSecureRandom(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        // RAND_bytes takes its length as an int, so a larger span goes in pieces.
        const std::size_t chunk = out.size() < INT_MAX ? out.size() : INT_MAX;
        if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
            throw std::runtime_error("the secure random generator failed");
        }
        out = out.subspan(chunk);
    }
}

}  // namespace platform::crypto
