/*
 * Enciphers and deciphers 32-byte blocks, alone or chained in CBC, with tables built at compile
 * time or with the processor's AES instructions. The constructor expands the key into 15 round
 * keys, derives the decryption keys from them and keeps both as words for the tables and as bytes
 * for the instructions. The block and CBC methods then choose their path by hardware_. encryptCbc
 * and decryptCbc sit on top: they copy the caller's data, add or check the padding and hold a
 * cipher object just for the call.
 */
#include "platform/crypto/Rijndael256.h"

#include <cstddef>
#include <cstring>

#include "platform/crypto/SecureWipe.h"

#if defined(__x86_64__) || defined(__i386__)
#define KESTREL_RIJNDAEL_AESNI 1
#include <immintrin.h>
#endif

namespace platform::crypto {
namespace {

// Columns are big-endian words: row 0 is the top byte. Rows 1, 2 and 3 of a 256-bit block shift by 1, 3
// and 4 columns (the AES rows shift by 1, 2, 3 only because its block has 4 columns).
constexpr int kShift1 = 1;
constexpr int kShift2 = 3;
constexpr int kShift3 = 4;

// Multiplies by 2 in the field of AES bytes. A bit shifted out of the top is folded back in by
// 0x1b: xtime(0x40) is 0x80, while xtime(0x80) shifts to 0x100, loses that bit and gives 0x1b.
constexpr std::uint8_t xtime(std::uint8_t x) {
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1b : 0x00));
}

constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if ((b & 1) != 0) product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int n) {
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::uint32_t rotr32(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// An encrypt entry joins the S-box with the MixColumns multiples of one byte, a decrypt entry the
// inverse S-box with those of InvMixColumns, so a round costs four lookups and four xors for a
// column. Table k serves row k.
struct Tables {
    std::array<std::uint8_t, 256> sbox{};
    std::array<std::uint8_t, 256> inverseSbox{};
    std::array<std::array<std::uint32_t, 256>, 4> encrypt{};
    std::array<std::array<std::uint32_t, 256>, 4> decrypt{};
};

constexpr Tables makeTables() {
    Tables t;
    // Multiplicative inverses through the powers of the generator 3.
    std::array<std::uint8_t, 256> power{};
    std::array<std::uint8_t, 256> logarithm{};
    std::uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[static_cast<std::size_t>(i)] = p;
        logarithm[p] = static_cast<std::uint8_t>(i);
        p = gmul(p, 3);
    }
    for (int x = 0; x < 256; ++x) {
        // If x is 3 to the power n, its inverse is 3 to the power 255 - n. The remainder matters
        // for x = 1: its logarithm is 0, and 255 % 255 leads to power[0] = 1 instead of
        // power[255], which the loop above leaves at zero. Zero has no inverse and stands for
        // itself, which makes its S-box value 0x63.
        const std::uint8_t inverse = x == 0 ? 0 : power[static_cast<std::size_t>((255 - logarithm[x]) % 255)];
        const std::uint8_t s = static_cast<std::uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^
                                                         rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
        t.sbox[static_cast<std::size_t>(x)] = s;
        t.inverseSbox[s] = static_cast<std::uint8_t>(x);
    }
    for (int x = 0; x < 256; ++x) {
        const auto i = static_cast<std::size_t>(x);
        const std::uint8_t s = t.sbox[i];
        const std::uint32_t e = (std::uint32_t{gmul(s, 2)} << 24) | (std::uint32_t{s} << 16) | (std::uint32_t{s} << 8) |
                                std::uint32_t{gmul(s, 3)};
        const std::uint8_t v = t.inverseSbox[i];
        const std::uint32_t d = (std::uint32_t{gmul(v, 14)} << 24) | (std::uint32_t{gmul(v, 9)} << 16) |
                                (std::uint32_t{gmul(v, 13)} << 8) | std::uint32_t{gmul(v, 11)};
        for (int k = 0; k < 4; ++k) {
            // Rotating by 8 bits moves the column down one row. k = 0 must not reach rotr32: its
            // left shift would be by 32, which is undefined and not allowed in a constant
            // expression.
            t.encrypt[static_cast<std::size_t>(k)][i] = k == 0 ? e : rotr32(e, 8 * k);
            t.decrypt[static_cast<std::size_t>(k)][i] = k == 0 ? d : rotr32(d, 8 * k);
        }
    }
    return t;
}

constexpr Tables kTables = makeTables();
constexpr const auto& Sbox = kTables.sbox;
constexpr const auto& InverseSbox = kTables.inverseSbox;
constexpr const auto& Te0 = kTables.encrypt[0];
constexpr const auto& Te1 = kTables.encrypt[1];
constexpr const auto& Te2 = kTables.encrypt[2];
constexpr const auto& Te3 = kTables.encrypt[3];
constexpr const auto& Td0 = kTables.decrypt[0];
constexpr const auto& Td1 = kTables.decrypt[1];
constexpr const auto& Td2 = kTables.decrypt[2];
constexpr const auto& Td3 = kTables.decrypt[3];

static_assert(Sbox[0x00] == 0x63 && Sbox[0x53] == 0xed && InverseSbox[0x63] == 0x00, "S-box generation is wrong");

inline std::uint32_t load32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline std::size_t b0(std::uint32_t w) {
    return w >> 24;
}
inline std::size_t b1(std::uint32_t w) {
    return (w >> 16) & 0xff;
}
inline std::size_t b2(std::uint32_t w) {
    return (w >> 8) & 0xff;
}
inline std::size_t b3(std::uint32_t w) {
    return w & 0xff;
}

std::uint32_t subWord(std::uint32_t w) {
    return (std::uint32_t{Sbox[b0(w)]} << 24) | (std::uint32_t{Sbox[b1(w)]} << 16) | (std::uint32_t{Sbox[b2(w)]} << 8) |
           std::uint32_t{Sbox[b3(w)]};
}

// InvMixColumns of one word: the decryption tables undo the S-box, so feed them S-box values.
std::uint32_t inverseMixColumn(std::uint32_t w) {
    return Td0[Sbox[b0(w)]] ^ Td1[Sbox[b1(w)]] ^ Td2[Sbox[b2(w)]] ^ Td3[Sbox[b3(w)]];
}

// Column j of one encryption round: row r comes from column j + shift(r).
#define KESTREL_ENC_COLUMN(j)                                                              \
    (Te0[b0(s[(j)])] ^ Te1[b1(s[((j) + kShift1) & 7])] ^ Te2[b2(s[((j) + kShift2) & 7])] ^ \
     Te3[b3(s[((j) + kShift3) & 7])] ^ rk[(j)])
// Decryption takes row r from column j - shift(r). The 8 added first keeps the index from going
// negative before & 7 wraps it: for j = 0 and row 2, (0 + 8 - 3) & 7 is 5.
#define KESTREL_DEC_COLUMN(j)                                                                      \
    (Td0[b0(s[(j)])] ^ Td1[b1(s[((j) + 8 - kShift1) & 7])] ^ Td2[b2(s[((j) + 8 - kShift2) & 7])] ^ \
     Td3[b3(s[((j) + 8 - kShift3) & 7])] ^ rk[(j)])

#if KESTREL_RIJNDAEL_AESNI
// The AES round instructions shift the rows of a 4-column half by 0, 1, 2, 3. Before each round both
// halves are rebuilt from the whole 8-column state so that the instruction's own shift lands every byte
// where our shift by 0, 1, 3, 4 would put it. Each half takes bytes from both halves: two shuffles
// (0x80 gives a zero byte) and an or.
struct ShuffleMasks {
    // [half][source half]
    std::array<std::array<std::array<std::uint8_t, 16>, 2>, 2> bytes{};
};

// Works backwards from where the instruction drops a byte. When encrypting, byte 3 of the low half
// is column 0, row 3; the instruction moves it to column 1, where our shift wants row 3 of column
// 1 + 4 = 5. That is column 1 of the high half, so bytes[0][1][3] is 4 * 1 + 3 = 7 and
// bytes[0][0][3] is 0x80.
constexpr ShuffleMasks makeShuffleMasks(bool inverse) {
    constexpr int kShift[4] = {0, kShift1, kShift2, kShift3};
    ShuffleMasks m;
    for (int half = 0; half < 2; ++half) {
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                // The instruction then moves this byte to column (column - row) or (column + row) of its half.
                const int landsIn = inverse ? (column + row) % 4 : (column - row + 4) % 4;
                const int from =
                    inverse ? (4 * half + landsIn - kShift[row] + 8) % 8 : (4 * half + landsIn + kShift[row]) % 8;
                const int target = 4 * column + row;
                const int sourceHalf = from / 4;
                auto& own = m.bytes[static_cast<std::size_t>(half)];
                own[static_cast<std::size_t>(sourceHalf)][static_cast<std::size_t>(target)] =
                    static_cast<std::uint8_t>(4 * (from % 4) + row);
                own[static_cast<std::size_t>(1 - sourceHalf)][static_cast<std::size_t>(target)] = 0x80;
            }
        }
    }
    return m;
}

constexpr ShuffleMasks kEncryptShuffle = makeShuffleMasks(false);
constexpr ShuffleMasks kDecryptShuffle = makeShuffleMasks(true);

// Lets these functions use the instructions without compiling the whole file for them. They may
// run only after hardwareAvailable() said yes; elsewhere they would end in an illegal instruction.
#define KESTREL_NI_TARGET __attribute__((target("aes,ssse3")))

struct NiShuffle {
    __m128i lowFromLow, lowFromHigh, highFromLow, highFromHigh;
};

KESTREL_NI_TARGET inline NiShuffle loadShuffle(const ShuffleMasks& m) {
    auto load = [](const std::array<std::uint8_t, 16>& b) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data()));
    };
    return {load(m.bytes[0][0]), load(m.bytes[0][1]), load(m.bytes[1][0]), load(m.bytes[1][1])};
}

KESTREL_NI_TARGET inline void reshuffle(const NiShuffle& s, __m128i& low, __m128i& high) {
    const __m128i newLow = _mm_or_si128(_mm_shuffle_epi8(low, s.lowFromLow), _mm_shuffle_epi8(high, s.lowFromHigh));
    const __m128i newHigh = _mm_or_si128(_mm_shuffle_epi8(low, s.highFromLow), _mm_shuffle_epi8(high, s.highFromHigh));
    low = newLow;
    high = newHigh;
}

// Round r uses rk[2 * r] for the low half and rk[2 * r + 1] for the high one, up to rk[29].
// Indexing rk is an aligned load, so the key bytes must keep their alignas(16).
KESTREL_NI_TARGET inline void encryptNi(const __m128i* rk, const NiShuffle& s, __m128i& low, __m128i& high) {
    low = _mm_xor_si128(low, rk[0]);
    high = _mm_xor_si128(high, rk[1]);
    for (int round = 1; round < Rijndael256::kRounds; ++round) {
        reshuffle(s, low, high);
        low = _mm_aesenc_si128(low, rk[std::ptrdiff_t{2} * round]);
        high = _mm_aesenc_si128(high, rk[2 * round + 1]);
    }
    // The last round has no MixColumns, hence the separate instruction, but its rows shift as
    // before and still need the reshuffle.
    reshuffle(s, low, high);
    low = _mm_aesenclast_si128(low, rk[std::ptrdiff_t{2} * Rijndael256::kRounds]);
    high = _mm_aesenclast_si128(high, rk[2 * Rijndael256::kRounds + 1]);
}

// aesdec applies InvMixColumns before it xors the round key in, so rk must be the decryption
// schedule, whose inner keys went through inverseMixColumn. The encryption keys in reverse order
// would not do.
KESTREL_NI_TARGET inline void decryptNi(const __m128i* rk, const NiShuffle& s, __m128i& low, __m128i& high) {
    low = _mm_xor_si128(low, rk[0]);
    high = _mm_xor_si128(high, rk[1]);
    for (int round = 1; round < Rijndael256::kRounds; ++round) {
        reshuffle(s, low, high);
        low = _mm_aesdec_si128(low, rk[std::ptrdiff_t{2} * round]);
        high = _mm_aesdec_si128(high, rk[2 * round + 1]);
    }
    reshuffle(s, low, high);
    low = _mm_aesdeclast_si128(low, rk[std::ptrdiff_t{2} * Rijndael256::kRounds]);
    high = _mm_aesdeclast_si128(high, rk[2 * Rijndael256::kRounds + 1]);
}

KESTREL_NI_TARGET inline __m128i loadBlockHalf(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
KESTREL_NI_TARGET inline void storeBlockHalf(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Runs CBC when chain is given and separate blocks when it is null: the chain halves then stay
// zero and the xor changes nothing. in and out may be the same buffer, since a block is read whole
// before it is written.
KESTREL_NI_TARGET void encryptBlocksNi(const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                                       std::size_t blocks, std::uint8_t* chain) {
    const auto* rk = reinterpret_cast<const __m128i*>(keys);
    const NiShuffle s = loadShuffle(kEncryptShuffle);
    __m128i chainLow = chain != nullptr ? loadBlockHalf(chain) : _mm_setzero_si128();
    __m128i chainHigh = chain != nullptr ? loadBlockHalf(chain + 16) : _mm_setzero_si128();
    for (std::size_t b = 0; b < blocks; ++b, in += 32, out += 32) {
        __m128i low = _mm_xor_si128(loadBlockHalf(in), chainLow);
        __m128i high = _mm_xor_si128(loadBlockHalf(in + 16), chainHigh);
        encryptNi(rk, s, low, high);
        storeBlockHalf(out, low);
        storeBlockHalf(out + 16, high);
        if (chain != nullptr) {
            chainLow = low;
            chainHigh = high;
        }
    }
    if (chain != nullptr) {
        storeBlockHalf(chain, chainLow);
        storeBlockHalf(chain + 16, chainHigh);
    }
}

KESTREL_NI_TARGET void decryptBlocksNi(const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                                       std::size_t blocks, std::uint8_t* chain) {
    const auto* rk = reinterpret_cast<const __m128i*>(keys);
    const NiShuffle s = loadShuffle(kDecryptShuffle);
    __m128i chainLow = chain != nullptr ? loadBlockHalf(chain) : _mm_setzero_si128();
    __m128i chainHigh = chain != nullptr ? loadBlockHalf(chain + 16) : _mm_setzero_si128();
    for (std::size_t b = 0; b < blocks; ++b, in += 32, out += 32) {
        // Kept aside because storing the plaintext overwrites them when in and out are the same
        // buffer, and the next block still needs this ciphertext for its xor.
        const __m128i cipherLow = loadBlockHalf(in);
        const __m128i cipherHigh = loadBlockHalf(in + 16);
        __m128i low = cipherLow;
        __m128i high = cipherHigh;
        decryptNi(rk, s, low, high);
        storeBlockHalf(out, _mm_xor_si128(low, chainLow));
        storeBlockHalf(out + 16, _mm_xor_si128(high, chainHigh));
        if (chain != nullptr) {
            chainLow = cipherLow;
            chainHigh = cipherHigh;
        }
    }
    if (chain != nullptr) {
        storeBlockHalf(chain, chainLow);
        storeBlockHalf(chain + 16, chainHigh);
    }
}
#endif

}  // namespace

bool Rijndael256::hardwareAvailable() noexcept {
#if KESTREL_RIJNDAEL_AESNI
    // The static is initialised once and later calls just read it. SSSE3 is asked for as well
    // because the byte shuffle before a round belongs to it and not to the AES instructions.
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
    return available;
#else
    return false;
#endif
}

Rijndael256::Rijndael256(RijndaelKey key, Engine engine) noexcept
    : hardware_(engine == Engine::Fastest && hardwareAvailable()) {
    constexpr int kKeyWords = 8;
    auto& w = encryptKeys_;
    for (int i = 0; i < kKeyWords; ++i) w[static_cast<std::size_t>(i)] = load32(key.data() + std::ptrdiff_t{4} * i);
    std::uint8_t roundConstant = 1;
    // Word i depends on words i - 1 and i - 8. At i = 8, 16 and so on to 112 the previous word is
    // rotated by a byte, substituted and given a round constant; at i = 12, 20 and so on it is
    // just substituted. The constant doubles in the field: after 0x80 at i = 64 comes 0x1b at i =
    // 72.
    for (std::size_t i = kKeyWords; i < kWords; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % kKeyWords == 0) {
            temp = subWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t{roundConstant} << 24);
            roundConstant = xtime(roundConstant);
        } else if (i % kKeyWords == 4) {
            temp = subWord(temp);
        }
        w[i] = w[i - kKeyWords] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse order, the inner ones through InvMixColumns.
    for (int round = 0; round <= kRounds; ++round) {
        for (int j = 0; j < 8; ++j) {
            // Round 0 of decryption takes words 112 to 119 and round 14 takes words 0 to 7. These
            // outer keys are used as they are, since the first xor and the last round have no
            // InvMixColumns to move them across.
            const std::uint32_t k = w[static_cast<std::size_t>(kRounds - round) * 8 + static_cast<std::size_t>(j)];
            decryptKeys_[static_cast<std::size_t>(round) * 8 + static_cast<std::size_t>(j)] =
                (round == 0 || round == kRounds) ? k : inverseMixColumn(k);
        }
    }
    for (std::size_t i = 0; i < kWords; ++i) {
        store32(encryptKeyBytes_.data() + 4 * i, encryptKeys_[i]);
        store32(decryptKeyBytes_.data() + 4 * i, decryptKeys_[i]);
    }
}

// All four arrays hold the key schedule, and the first eight words of encryptKeys_ are the key
// itself, so a new array of round keys has to be wiped here too.
Rijndael256::~Rijndael256() {
    secureWipe(encryptKeys_.data(), sizeof(encryptKeys_));
    secureWipe(decryptKeys_.data(), sizeof(decryptKeys_));
    secureWipe(encryptKeyBytes_.data(), sizeof(encryptKeyBytes_));
    secureWipe(decryptKeyBytes_.data(), sizeof(decryptKeyBytes_));
}

void Rijndael256::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept {
#if KESTREL_RIJNDAEL_AESNI
    if (hardware_) {
        encryptBlocksNi(encryptKeyBytes_.data(), in, out, 1, nullptr);
        return;
    }
#endif
    const std::uint32_t* rk = encryptKeys_.data();
    std::uint32_t s[8];
    std::uint32_t t[8];
    for (int j = 0; j < 8; ++j) s[j] = load32(in + std::ptrdiff_t{4} * j) ^ rk[j];
    for (int round = 1; round < kRounds; ++round) {
        rk += 8;
        t[0] = KESTREL_ENC_COLUMN(0);
        t[1] = KESTREL_ENC_COLUMN(1);
        t[2] = KESTREL_ENC_COLUMN(2);
        t[3] = KESTREL_ENC_COLUMN(3);
        t[4] = KESTREL_ENC_COLUMN(4);
        t[5] = KESTREL_ENC_COLUMN(5);
        t[6] = KESTREL_ENC_COLUMN(6);
        t[7] = KESTREL_ENC_COLUMN(7);
        // t is needed because a column reads four columns of the old state; writing straight into
        // s would feed new columns into later ones.
        std::memcpy(s, t, sizeof(s));
    }
    rk += 8;
    for (int j = 0; j < 8; ++j) {
        const std::uint32_t v =
            (std::uint32_t{Sbox[b0(s[j])]} << 24) | (std::uint32_t{Sbox[b1(s[(j + kShift1) & 7])]} << 16) |
            (std::uint32_t{Sbox[b2(s[(j + kShift2) & 7])]} << 8) | std::uint32_t{Sbox[b3(s[(j + kShift3) & 7])]};
        store32(out + std::ptrdiff_t{4} * j, v ^ rk[j]);
    }
}

void Rijndael256::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept {
#if KESTREL_RIJNDAEL_AESNI
    if (hardware_) {
        decryptBlocksNi(decryptKeyBytes_.data(), in, out, 1, nullptr);
        return;
    }
#endif
    const std::uint32_t* rk = decryptKeys_.data();
    std::uint32_t s[8];
    std::uint32_t t[8];
    for (int j = 0; j < 8; ++j) s[j] = load32(in + std::ptrdiff_t{4} * j) ^ rk[j];
    for (int round = 1; round < kRounds; ++round) {
        rk += 8;
        t[0] = KESTREL_DEC_COLUMN(0);
        t[1] = KESTREL_DEC_COLUMN(1);
        t[2] = KESTREL_DEC_COLUMN(2);
        t[3] = KESTREL_DEC_COLUMN(3);
        t[4] = KESTREL_DEC_COLUMN(4);
        t[5] = KESTREL_DEC_COLUMN(5);
        t[6] = KESTREL_DEC_COLUMN(6);
        t[7] = KESTREL_DEC_COLUMN(7);
        std::memcpy(s, t, sizeof(s));
    }
    rk += 8;
    for (int j = 0; j < 8; ++j) {
        const std::uint32_t v = (std::uint32_t{InverseSbox[b0(s[j])]} << 24) |
                                (std::uint32_t{InverseSbox[b1(s[(j + 8 - kShift1) & 7])]} << 16) |
                                (std::uint32_t{InverseSbox[b2(s[(j + 8 - kShift2) & 7])]} << 8) |
                                std::uint32_t{InverseSbox[b3(s[(j + 8 - kShift3) & 7])]};
        store32(out + std::ptrdiff_t{4} * j, v ^ rk[j]);
    }
}

#undef KESTREL_ENC_COLUMN
#undef KESTREL_DEC_COLUMN

bool Rijndael256::encryptCbcBlocks(std::span<std::uint8_t> data, std::span<std::uint8_t, 32> iv) const noexcept {
    if (data.size() % kRijndaelBlockBytes != 0) return false;
#if KESTREL_RIJNDAEL_AESNI
    if (hardware_) {
        encryptBlocksNi(encryptKeyBytes_.data(), data.data(), data.data(), data.size() / kRijndaelBlockBytes,
                        iv.data());
        return true;
    }
#endif
    std::uint8_t* chain = iv.data();
    for (std::size_t offset = 0; offset < data.size(); offset += kRijndaelBlockBytes) {
        std::uint8_t* block = data.data() + offset;
        for (std::size_t i = 0; i < kRijndaelBlockBytes; ++i) block[i] ^= chain[i];
        encryptBlock(block, block);
        // The ciphertext just written serves as the next chain value where it lies; it does not
        // change again, so no copy is needed.
        chain = block;
    }
    // With no data, chain still points at iv, and memcpy must not be given overlapping ranges.
    if (!data.empty()) std::memcpy(iv.data(), chain, kRijndaelBlockBytes);
    return true;
}

bool Rijndael256::decryptCbcBlocks(std::span<std::uint8_t> data, std::span<std::uint8_t, 32> iv) const noexcept {
    if (data.size() % kRijndaelBlockBytes != 0) return false;
#if KESTREL_RIJNDAEL_AESNI
    if (hardware_) {
        decryptBlocksNi(decryptKeyBytes_.data(), data.data(), data.data(), data.size() / kRijndaelBlockBytes,
                        iv.data());
        return true;
    }
#endif
    std::uint8_t previous[kRijndaelBlockBytes];
    std::uint8_t plain[kRijndaelBlockBytes];
    std::memcpy(previous, iv.data(), kRijndaelBlockBytes);
    for (std::size_t offset = 0; offset < data.size(); offset += kRijndaelBlockBytes) {
        std::uint8_t* block = data.data() + offset;
        decryptBlock(block, plain);
        for (std::size_t i = 0; i < kRijndaelBlockBytes; ++i) plain[i] ^= previous[i];
        // The ciphertext must be saved before the plaintext replaces it in the block, or the next
        // block would be xored with plaintext.
        std::memcpy(previous, block, kRijndaelBlockBytes);
        std::memcpy(block, plain, kRijndaelBlockBytes);
    }
    std::memcpy(iv.data(), previous, kRijndaelBlockBytes);
    secureWipe(plain, sizeof(plain));
    return true;
}

std::vector<std::uint8_t> encryptCbc(RijndaelKey key, RijndaelBlock iv, std::span<const std::uint8_t> plaintext) {
    // From 1 to 32, never 0: 40 bytes of text give 32 - 8 = 24 and 64 bytes in all, while 64 bytes
    // give 32 and 96 in all.
    const std::size_t padding = kRijndaelBlockBytes - plaintext.size() % kRijndaelBlockBytes;
    std::vector<std::uint8_t> data(plaintext.size() + padding, static_cast<std::uint8_t>(padding));
    if (!plaintext.empty()) std::memcpy(data.data(), plaintext.data(), plaintext.size());
    // The CBC call advances the chain it is given, and the caller's iv is read-only, so it works
    // on a copy.
    std::array<std::uint8_t, kRijndaelBlockBytes> chain;
    std::memcpy(chain.data(), iv.data(), chain.size());
    const Rijndael256 cipher(key);
    (void)cipher.encryptCbcBlocks(data, chain);
    return data;
}

std::optional<std::vector<std::uint8_t>> decryptCbc(RijndaelKey key, RijndaelBlock iv,
                                                    std::span<const std::uint8_t> ciphertext) {
    // An empty text must be turned away here, as data.back() and the last block below need at
    // least 32 bytes.
    if (ciphertext.empty() || ciphertext.size() % kRijndaelBlockBytes != 0) return std::nullopt;
    std::vector<std::uint8_t> data(ciphertext.begin(), ciphertext.end());
    std::array<std::uint8_t, kRijndaelBlockBytes> chain;
    std::memcpy(chain.data(), iv.data(), chain.size());
    const Rijndael256 cipher(key);
    (void)cipher.decryptCbcBlocks(data, chain);

    // Check the whole last block without early exit, so the time taken says nothing about where the
    // padding went wrong.
    const std::size_t padding = data.back();
    const std::uint8_t* last = data.data() + data.size() - kRijndaelBlockBytes;
    unsigned bad = static_cast<unsigned>(padding == 0) | static_cast<unsigned>(padding > kRijndaelBlockBytes);
    for (std::size_t i = 0; i < kRijndaelBlockBytes; ++i) {
        // For a padding of 5, bytes 27 to 31 of the block must equal 5. A value over 32 makes the
        // subtraction wrap to a huge number and no byte is compared, but bad was already set above
        // for it, as it was for 0.
        const bool inPadding = i >= kRijndaelBlockBytes - padding;
        bad |= static_cast<unsigned>(inPadding && last[i] != padding);
    }
    if (bad != 0) {
        secureWipe(data.data(), data.size());
        return std::nullopt;
    }
    // A single block that is all padding leaves an empty vector, which is a valid text and differs
    // from nullopt.
    data.resize(data.size() - padding);
    return data;
}

}  // namespace platform::crypto
