/*
 * Computes SHA-1 over data fed in pieces or given at once. update() gathers bytes into blocks and
 * passes full ones to compress(), which turns them into big-endian words and runs either the
 * processor's SHA instructions or the portable rounds on the five state words. finish() pads
 * through update() itself, reads the digest from the state and resets the object, so it can start
 * on a new message.
 */
#include "platform/crypto/Sha1.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#define KESTREL_SHA1_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace platform::crypto {

namespace {

constexpr std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

std::uint32_t bigEndianWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

#if KESTREL_SHA1_EXTENSIONS

// The processor's own SHA-1 rounds (with SSSE3 and SSE4.1 beside them), asked once.
bool hasShaExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c & (1u << 9)) != 0;
    const bool sse41 = (c & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & (1u << 29)) != 0;
}

// Set during static initialisation. A hash computed earlier, from another file's static
// constructor, reads it as false and takes the portable rounds, which give the same digest more
// slowly.
const bool kShaExtensions = hasShaExtensions();

#define KESTREL_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds of stage F, with the schedule worked three groups ahead: `m` holds this group's words,
// `next` becomes the next group's, `after` and `last` move on towards the two after that.
template <int F>
KESTREL_SHA_TARGET inline void fourRounds(__m128i& abcd, __m128i& e, __m128i& other, __m128i m, __m128i& next,
                                          __m128i& after, __m128i& last) {
    e = _mm_sha1nexte_epu32(e, m);
    // The A of this register, rotated by 30, is the E of the group after this one; sha1nexte does
    // that rotation when the next call receives it as e.
    other = abcd;
    next = _mm_sha1msg2_epu32(next, m);
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
    last = _mm_sha1msg1_epu32(last, m);
    after = _mm_xor_si128(after, m);
}

KESTREL_SHA_TARGET void compressWithExtensions(Sha1::State& state, const Sha1::Words& block) {
    // The instructions keep A..D in one register, A in the top lane, and E in the top lane of another.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    const __m128i abcdBefore = abcd;
    const __m128i eBefore = e0;
    auto words = [&block](std::size_t first) {
        return _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + first)), 0x1B);
    };
    __m128i m0 = words(0), m1 = words(4), m2 = words(8), m3 = words(12);
    __m128i e1;
    // The first three groups are written out because the schedule is still starting up. The very
    // first adds E to the words directly: state[4] is already a finished E, while later groups
    // derive theirs from an earlier A through sha1nexte.
    e0 = _mm_add_epi32(e0, m0);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
    e1 = _mm_sha1nexte_epu32(e1, m1);
    e0 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
    m0 = _mm_sha1msg1_epu32(m0, m1);
    e0 = _mm_sha1nexte_epu32(e0, m2);
    e1 = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
    m1 = _mm_sha1msg1_epu32(m1, m2);
    m0 = _mm_xor_si128(m0, m2);
    // Rounds 12 to 15. From here the four message registers move round by one place a call and e0
    // and e1 swap roles, so a call out of order would mix up the schedule. With the three groups
    // above, every stage gets five groups, or twenty rounds.
    fourRounds<0>(abcd, e1, e0, m3, m0, m1, m2);
    fourRounds<0>(abcd, e0, e1, m0, m1, m2, m3);
    fourRounds<1>(abcd, e1, e0, m1, m2, m3, m0);
    fourRounds<1>(abcd, e0, e1, m2, m3, m0, m1);
    fourRounds<1>(abcd, e1, e0, m3, m0, m1, m2);
    fourRounds<1>(abcd, e0, e1, m0, m1, m2, m3);
    fourRounds<1>(abcd, e1, e0, m1, m2, m3, m0);
    fourRounds<2>(abcd, e0, e1, m2, m3, m0, m1);
    fourRounds<2>(abcd, e1, e0, m3, m0, m1, m2);
    fourRounds<2>(abcd, e0, e1, m0, m1, m2, m3);
    fourRounds<2>(abcd, e1, e0, m1, m2, m3, m0);
    fourRounds<2>(abcd, e0, e1, m2, m3, m0, m1);
    fourRounds<3>(abcd, e1, e0, m3, m0, m1, m2);
    fourRounds<3>(abcd, e0, e1, m0, m1, m2, m3);
    fourRounds<3>(abcd, e1, e0, m1, m2, m3, m0);
    fourRounds<3>(abcd, e0, e1, m2, m3, m0, m1);
    fourRounds<3>(abcd, e1, e0, m3, m0, m1, m2);
    // Rotates the A from four rounds back into the final E and adds the old E in the same step.
    e0 = _mm_sha1nexte_epu32(e0, eBefore);
    abcd = _mm_add_epi32(abcd, abcdBefore);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef KESTREL_SHA_TARGET

#endif

}  // namespace

void Sha1::reset() {
    state_ = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    buffered_ = 0;
    totalBytes_ = 0;
}

void Sha1::compress(const std::uint8_t* block) {
    Words words;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = bigEndianWord(block + 4 * i);
    compress(state_, words);
}

void Sha1::compress(State& state, const Words& block) {
#if KESTREL_SHA1_EXTENSIONS
    if (kShaExtensions) {
        compressWithExtensions(state, block);
        return;
    }
#endif
    compressPortable(state, block);
}

void Sha1::compressPortable(State& state, const Words& block) {
    std::array<std::uint32_t, 80> w;
    std::copy(block.begin(), block.end(), w.begin());
    // Stretches the 16 block words to 80, each new one made from four earlier ones.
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
    // The old state is added back in, so the result chains on from the blocks before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// Between calls buffered_ stays below one block. With 60 bytes waiting and 100 new ones, 4
// complete the buffer, 64 are compressed straight from the caller's memory and 32 are kept for
// later.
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
    // Taken before the padding, because update() below counts the padding bytes into totalBytes_
    // too.
    const std::uint64_t bits = totalBytes_ * 8;
    // Padding: one 1 bit, zeros to 56 bytes of the last block, then the length in bits, big-endian.
    std::array<std::uint8_t, kBlockSize + 8> pad{};
    pad[0] = 0x80;
    // Brings the last block to 56 bytes, leaving 8 for the length. With 3 bytes waiting this is
    // 53; with 60 there is no room left, so 120 - 60 = 60 runs on into one more block. The largest
    // case is 56 waiting, which needs 64 and fills pad exactly.
    const std::size_t padLength = (buffered_ < 56 ? 56 - buffered_ : 120 - buffered_);
    for (int i = 0; i < 8; ++i)
        pad[padLength + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    update(std::span<const std::uint8_t>(pad.data(), padLength + 8));

    const Digest digest = digestOf(state_);
    reset();
    return digest;
}

// The reverse of digestOf: reads the 20 bytes back as five big-endian words.
Sha1::State Sha1::stateOf(const Digest& digest) {
    State state{};
    for (std::size_t i = 0; i < state.size(); ++i) state[i] = bigEndianWord(digest.data() + 4 * i);
    return state;
}

Sha1::Digest Sha1::digestOf(const State& state) {
    Digest digest{};
    for (std::size_t i = 0; i < state.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * b));
    return digest;
}

Sha1::Digest Sha1::of(std::span<const std::uint8_t> data) {
    Sha1 h;
    h.update(data);
    return h.finish();
}

}  // namespace platform::crypto
