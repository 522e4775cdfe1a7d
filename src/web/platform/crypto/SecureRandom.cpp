// The browser build's secure random bytes: getentropy, which emscripten answers from the browser's
// crypto.getRandomValues (node's crypto under the test runner).
#include "platform/crypto/SecureRandom.h"

#include <unistd.h>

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

}  // namespace platform::crypto
