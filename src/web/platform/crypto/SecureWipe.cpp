// The browser build has no OpenSSL; musl's explicit_bzero is never optimised away.
#include "platform/crypto/SecureWipe.h"

#include <string.h>

namespace platform::crypto {

void secureWipe(void* data, std::size_t size) {
    explicit_bzero(data, size);
}

}  // namespace platform::crypto
