#pragma once
// Overwrites key material with zeros in a way the optimiser may not drop (a plain memset of memory that
// is about to be freed can be removed).

#include <cstddef>

namespace platform::crypto {

void secureWipe(void* data, std::size_t size);

}  // namespace platform::crypto
