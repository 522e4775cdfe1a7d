#pragma once

#include <cstddef>
#include <cstdint>

namespace frontend {

// FNV-1a over the bytes of each value folded in: what a frame would draw, reduced to a number that
// changes when it does.
class HashFold {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ull;
        }
    }
    void number(float v) { bytes(&v, sizeof v); }
    void number(std::uint64_t v) { bytes(&v, sizeof v); }
    [[nodiscard]] std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace frontend
