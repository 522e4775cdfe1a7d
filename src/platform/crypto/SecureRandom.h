#pragma once
// The system's cryptographically secure random generator, and identifiers made from it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::crypto {

// Throws std::runtime_error when the generator cannot deliver: salts and initialisation vectors that
// are not random would make every save of one profile look alike.
void fillSecureRandom(std::span<std::uint8_t> out);
[[nodiscard]] std::vector<std::uint8_t> secureRandomBytes(std::size_t count);

// A random (version 4) UUID as lowercase text, 8-4-4-4-12 hexadecimal digits.
[[nodiscard]] std::string randomUuid();

}  // namespace platform::crypto
