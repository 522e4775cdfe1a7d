// The desktop build's key derivation: our own HMAC-SHA1 (HmacSha1.h), which runs on the processor's SHA
// instructions where there are any and keeps the password's padded-key states for all 2000 MACs of a key;
// OpenSSL's derivation sets up its MAC afresh for each of them.
#include "platform/crypto/Pbkdf2.h"

#include <climits>
#include <stdexcept>

#include "platform/crypto/HmacSha1.h"

namespace platform::crypto {

std::vector<std::uint8_t> pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                                         std::size_t length) {
    if (iterations < 1) throw std::runtime_error("PBKDF2 needs at least one iteration");
    if (password.size() > INT_MAX || salt.size() > INT_MAX || length > INT_MAX) {
        throw std::runtime_error("PBKDF2 input is too long");
    }
    return pbkdf2HmacSha1Portable(password, salt, iterations, length);
}

}  // namespace platform::crypto
