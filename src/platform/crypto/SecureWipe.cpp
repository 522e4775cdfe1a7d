/*
 * Zeros memory through OPENSSL_cleanse, whose writes the optimiser must keep.
 */
#include "platform/crypto/SecureWipe.h"

#include <openssl/crypto.h>

namespace platform::crypto {

void secureWipe(void* data, std::size_t size) {
    OPENSSL_cleanse(data, size);
}

}  // namespace platform::crypto
