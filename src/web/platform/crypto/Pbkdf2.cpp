// The browser build's key derivation: our own HMAC-SHA1 (there is no OpenSSL for WebAssembly here).
#include "platform/crypto/Pbkdf2.h"

#include "platform/crypto/HmacSha1.h"

namespace platform::crypto {

std::vector<std::uint8_t> pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                                         std::size_t length) {
    return pbkdf2HmacSha1Portable(password, salt, iterations, length);
}

}  // namespace platform::crypto
