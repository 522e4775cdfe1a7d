#pragma once
// Key derivation of the enciphered save (RFC 2898, HMAC-SHA1 as the pseudo-random function).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform::crypto {

// Throws std::runtime_error when the derivation cannot run (a zero iteration count, or the library
// refuses); a save must not go on with a key that was never derived.
[[nodiscard]] std::vector<std::uint8_t> pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt,
                                                       int iterations, std::size_t length);

}  // namespace platform::crypto
