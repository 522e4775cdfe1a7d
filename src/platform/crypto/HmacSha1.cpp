#include "platform/crypto/HmacSha1.h"

#include <array>
#include <stdexcept>

namespace platform::crypto {

HmacSha1::HmacSha1(std::span<const std::uint8_t> key) {
    std::array<std::uint8_t, Sha1::kBlockSize> block{};
    if (key.size() > Sha1::kBlockSize) {
        const Sha1::Digest hashed = Sha1::of(key);
        std::copy(hashed.begin(), hashed.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<std::uint8_t, Sha1::kBlockSize> pad{};
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = static_cast<std::uint8_t>(block[i] ^ 0x36);
    inner_.update(pad);
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = static_cast<std::uint8_t>(block[i] ^ 0x5c);
    outer_.update(pad);
}

Sha1::Digest HmacSha1::mac(std::span<const std::uint8_t> message) const {
    Sha1 inner = inner_;
    inner.update(message);
    const Sha1::Digest innerDigest = inner.finish();
    Sha1 outer = outer_;
    outer.update(innerDigest);
    return outer.finish();
}

std::vector<std::uint8_t> pbkdf2HmacSha1Portable(std::string_view password, std::span<const std::uint8_t> salt,
                                                 int iterations, std::size_t length) {
    if (iterations < 1) throw std::runtime_error("PBKDF2 needs at least one iteration");
    const HmacSha1 prf(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
    std::vector<std::uint8_t> key;
    key.reserve(length);
    std::vector<std::uint8_t> first(salt.begin(), salt.end());
    first.resize(salt.size() + 4);
    for (std::uint32_t blockIndex = 1; key.size() < length; ++blockIndex) {
        first[salt.size()] = static_cast<std::uint8_t>(blockIndex >> 24);
        first[salt.size() + 1] = static_cast<std::uint8_t>(blockIndex >> 16);
        first[salt.size() + 2] = static_cast<std::uint8_t>(blockIndex >> 8);
        first[salt.size() + 3] = static_cast<std::uint8_t>(blockIndex);
        Sha1::Digest u = prf.mac(first);
        Sha1::Digest t = u;
        for (int i = 1; i < iterations; ++i) {
            u = prf.mac(u);
            for (std::size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
        }
        const std::size_t take = std::min(t.size(), length - key.size());
        key.insert(key.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return key;
}

}  // namespace platform::crypto
