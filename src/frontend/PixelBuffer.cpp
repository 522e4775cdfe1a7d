/*
 * Gets, zeroes and frees one aligned block, and passes it on by move. The three fields are set
 * together once the memory is ready, so a zero-byte, oversized or failed request leaves an empty
 * buffer.
 */
#include "frontend/PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/io/Log.h"

namespace frontend {

PixelBuffer::PixelBuffer(std::size_t bytes) {
    if (bytes == 0) return;
    // Rounding up below adds kAlignment - 1, which would wrap around for sizes this close to
    // SIZE_MAX.
    if (bytes > SIZE_MAX - kAlignment) {
        engine::log::error("pixel buffer of " + std::to_string(bytes) + " bytes not made: too large");
        return;
    }
    // Whole alignments: 3,000,000 bytes reserve 4,194,304, two blocks of 2 MB.
    const std::size_t reserved = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    auto* memory = static_cast<std::uint8_t*>(::operator new (reserved, std::align_val_t{kAlignment}, std::nothrow));
    if (!memory) {
        engine::log::error("pixel buffer of " + std::to_string(bytes) + " bytes not made: out of memory");
        return;
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where the system keeps no huge pages the buffer works the same with small ones.
    madvise(memory, reserved, MADV_HUGEPAGE);
#endif
    // The first touch of the memory, so it comes after the advice: pages are given out when they
    // are written.
    std::memset(memory, 0, reserved);
    data_ = memory;
    size_ = bytes;
    reserved_ = reserved;
}

PixelBuffer::~PixelBuffer() {
    if (data_) ::operator delete (data_, std::align_val_t{kAlignment});
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      reserved_(std::exchange(other.reserved_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        // Memory from the aligned operator new has to go back through the aligned delete. The
        // self-check keeps a buffer moved onto itself from freeing its own block.
        if (data_) ::operator delete (data_, std::align_val_t{kAlignment});
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        reserved_ = std::exchange(other.reserved_, 0);
    }
    return *this;
}

}  // namespace frontend
