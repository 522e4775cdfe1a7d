/*
 * Computes HMAC-SHA1 by hashing twice, and derives keys by repeating it. The constructor absorbs
 * the padded key into two hash states; mac() goes on from copies of them for a message of any
 * length, while macOfDigest() runs the compression directly on a 20-byte one. The derivation makes
 * one mac() call per output block and uses macOfDigest() for the remaining iterations.
 */
#include "platform/crypto/HmacSha1.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace platform::crypto {

HmacSha1::HmacSha1(std::span<const std::uint8_t> key) {
    std::array<std::uint8_t, Sha1::kBlockSize> block{};
    // A key longer than a block is replaced by its digest; the zeros already in the block pad
    // whatever is shorter.
    if (key.size() > Sha1::kBlockSize) {
        const Sha1::Digest hashed = Sha1::of(key);
        std::copy(hashed.begin(), hashed.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<std::uint8_t, Sha1::kBlockSize> pad{};
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = static_cast<std::uint8_t>(block[i] ^ 0x36);
    // Exactly one whole block goes in, so macOfDigest() can go on from the chaining words alone.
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

Sha1::State HmacSha1::macOfDigest(const Sha1::State& message) const {
    // Both hashes see one more block after the padded key: the 20 bytes, the 1 bit, zeros, and the length of
    // key block and digest in bits.
    constexpr std::uint32_t kBits = (Sha1::kBlockSize + Sha1::kDigestSize) * 8;
    Sha1::Words block{};
    block[5] = 0x80000000u;
    // (64 + 20) * 8 = 672 bits.
    block[15] = kBits;
    // Overwrites words 0 to 4 only, so the padding set above serves both the inner and the outer
    // pass.
    std::copy(message.begin(), message.end(), block.begin());
    Sha1::State inner = inner_.state();
    Sha1::compress(inner, block);
    std::copy(inner.begin(), inner.end(), block.begin());
    Sha1::State outer = outer_.state();
    Sha1::compress(outer, block);
    return outer;
}

std::vector<std::uint8_t> pbkdf2HmacSha1Portable(std::string_view password, std::span<const std::uint8_t> salt,
                                                 int iterations, std::size_t length) {
    if (iterations < 1) throw std::runtime_error("PBKDF2 needs at least one iteration");
    const HmacSha1 prf(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
    std::vector<std::uint8_t> key;
    key.reserve(length);
    std::vector<std::uint8_t> salted(salt.begin(), salt.end());
    salted.resize(salt.size() + 4);
    // Blocks count from 1, and their number follows the salt with the high byte first. A length of
    // 32 takes 20 bytes from block 1 and 12 from block 2.
    for (std::uint32_t blockIndex = 1; key.size() < length; ++blockIndex) {
        salted[salt.size()] = static_cast<std::uint8_t>(blockIndex >> 24);
        salted[salt.size() + 1] = static_cast<std::uint8_t>(blockIndex >> 16);
        salted[salt.size() + 2] = static_cast<std::uint8_t>(blockIndex >> 8);
        salted[salt.size() + 3] = static_cast<std::uint8_t>(blockIndex);
        Sha1::State u = Sha1::stateOf(prf.mac(salted));
        Sha1::State sum = u;
        for (int i = 1; i < iterations; ++i) {
            // Each round feeds on the previous MAC and not on the running sum, so the two are kept
            // apart.
            u = prf.macOfDigest(u);
            for (std::size_t w = 0; w < sum.size(); ++w) sum[w] ^= u[w];
        }
        const Sha1::Digest t = Sha1::digestOf(sum);
        const std::size_t take = std::min(t.size(), length - key.size());
        key.insert(key.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return key;
}

}  // namespace platform::crypto
