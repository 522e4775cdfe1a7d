#include "platform/crypto/Sha1.h"

#include <algorithm>
#include <cstring>

namespace platform::crypto {

namespace {

constexpr std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

}  // namespace

void Sha1::reset() {
    state_ = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    buffered_ = 0;
    totalBytes_ = 0;
}

void Sha1::compress(const std::uint8_t* block) {
    Words words;
    for (std::size_t i = 0; i < 16; ++i) {
        words[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 | static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
                   static_cast<std::uint32_t>(block[4 * i + 2]) << 8 | static_cast<std::uint32_t>(block[4 * i + 3]);
    }
    compress(state_, words);
}

void Sha1::compress(State& state, const Words& block) {
    std::array<std::uint32_t, 80> w;
    std::copy(block.begin(), block.end(), w.begin());
    for (std::size_t i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    auto round = [&](std::uint32_t f, std::uint32_t k, std::uint32_t word) {
        const std::uint32_t t = rotl(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    };
    // The four stages of twenty rounds, each with its own function and constant.
    for (std::size_t i = 0; i < 20; ++i) round((b & c) | (~b & d), 0x5A827999u, w[i]);
    for (std::size_t i = 20; i < 40; ++i) round(b ^ c ^ d, 0x6ED9EBA1u, w[i]);
    for (std::size_t i = 40; i < 60; ++i) round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, w[i]);
    for (std::size_t i = 60; i < 80; ++i) round(b ^ c ^ d, 0xCA62C1D6u, w[i]);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void Sha1::update(std::span<const std::uint8_t> data) {
    totalBytes_ += data.size();
    if (buffered_ > 0) {
        const std::size_t take = std::min(kBlockSize - buffered_, data.size());
        std::memcpy(buffer_.data() + buffered_, data.data(), take);
        buffered_ += take;
        data = data.subspan(take);
        if (buffered_ < kBlockSize) return;
        compress(buffer_.data());
        buffered_ = 0;
    }
    while (data.size() >= kBlockSize) {
        compress(data.data());
        data = data.subspan(kBlockSize);
    }
    if (!data.empty()) {
        std::memcpy(buffer_.data(), data.data(), data.size());
        buffered_ = data.size();
    }
}

Sha1::Digest Sha1::finish() {
    const std::uint64_t bits = totalBytes_ * 8;
    // Padding: one 1 bit, zeros to 56 bytes of the last block, then the length in bits, big-endian.
    std::array<std::uint8_t, kBlockSize + 8> pad{};
    pad[0] = 0x80;
    const std::size_t padLength = (buffered_ < 56 ? 56 - buffered_ : 120 - buffered_);
    for (int i = 0; i < 8; ++i)
        pad[padLength + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    update(std::span<const std::uint8_t>(pad.data(), padLength + 8));

    Digest digest{};
    for (std::size_t i = 0; i < state_.size(); ++i) {
        digest[4 * i] = static_cast<std::uint8_t>(state_[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(state_[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(state_[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(state_[i]);
    }
    reset();
    return digest;
}

Sha1::Digest Sha1::of(std::span<const std::uint8_t> data) {
    Sha1 h;
    h.update(data);
    return h.finish();
}

}  // namespace platform::crypto
