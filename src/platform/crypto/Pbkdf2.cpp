#include "platform/crypto/Pbkdf2.h"

#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace platform::crypto {

std::vector<std::uint8_t> pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                                         std::size_t length) {
    if (iterations < 1) throw std::runtime_error("PBKDF2 needs at least one iteration");
    if (password.size() > INT_MAX || salt.size() > INT_MAX || length > INT_MAX) {
        throw std::runtime_error("PBKDF2 input is too long");
    }
    std::vector<std::uint8_t> key(length);
    // OpenSSL dislikes a null salt pointer even for an empty salt.
    static const unsigned char kNoSalt = 0;
    const unsigned char* saltData = salt.empty() ? &kNoSalt : salt.data();
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), saltData,
                               static_cast<int>(salt.size()), iterations, static_cast<int>(length), key.data()) != 1) {
        throw std::runtime_error("PBKDF2-HMAC-SHA1 failed");
    }
    return key;
}

}  // namespace platform::crypto
