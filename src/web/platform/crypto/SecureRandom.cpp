// The browser build's secure random bytes: getentropy, which emscripten answers from the browser's
// crypto.getRandomValues (node's crypto under the test runner).
#include "platform/crypto/SecureRandom.h"

#include <unistd.h>

#include <array>
#include <stdexcept>

namespace platform::crypto {

void fillSecureRandom(std::span<std::uint8_t> out) {
    // getentropy gives at most 256 bytes a call.
    while (!out.empty()) {
        const std::size_t chunk = out.size() < 256 ? out.size() : 256;
        if (getentropy(out.data(), chunk) != 0) throw std::runtime_error("the secure random generator failed");
        out = out.subspan(chunk);
    }
}

std::vector<std::uint8_t> secureRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    fillSecureRandom(bytes);
    return bytes;
}

std::string randomUuid() {
    std::array<std::uint8_t, 16> bytes{};
    fillSecureRandom(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace platform::crypto
