#pragma once
// A block of pixel memory for a whole frame (the offscreen surface, the still layer's kept pixels), laid
// out so the processor reaches it through few page-table entries: aligned to 2 MB and, on Linux, asked
// for in huge pages. A frame's drawing steps down rows a surface's pitch apart, and with ordinary pages
// nearly every other row costs a page-table walk; the bytes themselves are those of any other buffer.

#include <cstddef>
#include <cstdint>

namespace frontend {

class PixelBuffer {
public:
    static constexpr std::size_t kAlignment = std::size_t{2} << 20;

    PixelBuffer() = default;
    // `bytes` zeroed bytes; empty (logged) when the memory cannot be had.
    explicit PixelBuffer(std::size_t bytes);
    ~PixelBuffer();
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    [[nodiscard]] std::uint8_t* data() const { return data_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return data_ == nullptr; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t reserved_ = 0;  // size_ rounded up to whole alignments
};

}  // namespace frontend
