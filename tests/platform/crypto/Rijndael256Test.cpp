/*
 * Checks Rijndael with 32-byte blocks and 32-byte keys, which is not AES, whose blocks have 16
 * bytes. Single blocks are compared with known answers on both engines. CBC is then tested at two
 * levels: encryptCbc and decryptCbc add and check padding, while encryptCbcBlocks and
 * decryptCbcBlocks work in place on whole blocks and carry the IV forward. The last tests feed in
 * bad padding, cut ciphertext and wrong keys.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "platform/crypto/CryptoTestHex.h"
#include "platform/crypto/Rijndael256.h"

namespace {

using crypto_test::bytesOf;
using crypto_test::fromHex;
using crypto_test::toHex;
using platform::crypto::decryptCbc;
using platform::crypto::encryptCbc;
using platform::crypto::Rijndael256;
using platform::crypto::RijndaelBlock;
using platform::crypto::RijndaelKey;

// Reads 32 bytes whatever the vector's size, so the caller must pass at least that many; the same
// goes for blockOf.
RijndaelKey keyOf(const std::vector<std::uint8_t>& bytes) {
    return RijndaelKey(bytes.data(), 32);
}
RijndaelBlock blockOf(const std::vector<std::uint8_t>& bytes) {
    return RijndaelBlock(bytes.data(), 32);
}

// A known answer as hex text, 64 digits for each of key, plaintext and ciphertext.
struct BlockVector {
    const char* name;
    const char* key;
    const char* plaintext;
    const char* ciphertext;
};

// GoogleTest finds this by its name and argument type, and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const BlockVector& v, std::ostream* os) {
    *os << v.name;
}

const BlockVector kBlockVectors[] = {
    {"GladmanSet", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
    {"VariableKeyFirst", "8000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "e62abce069837b65309be4eda2c0e149fe56c07b7082d3287f592c4a4927a277"},
};

// Both engines must give the published answers; the hardware one only where the processor has it.
class Rijndael256BlockTest : public testing::TestWithParam<std::tuple<BlockVector, Rijndael256::Engine>> {};

TEST_P(Rijndael256BlockTest, EncryptsAndDecryptsTheKnownBlock) {
    const auto& [vector, engine] = GetParam();
    const auto key = fromHex(vector.key);
    const auto plain = fromHex(vector.plaintext);
    const Rijndael256 cipher(keyOf(key), engine);
    // Fastest is not checked the other way round, because whether it uses hardware depends on the
    // processor.
    if (engine == Rijndael256::Engine::Portable) {
        EXPECT_FALSE(cipher.usesHardware());
    }
    std::vector<std::uint8_t> out(32);
    cipher.encryptBlock(plain.data(), out.data());
    EXPECT_EQ(toHex(out), vector.ciphertext);
    // Input and output are the same buffer, so this also requires decryption to work in place.
    cipher.decryptBlock(out.data(), out.data());
    EXPECT_EQ(toHex(out), vector.plaintext);
}

// Two vectors times two engines make four tests.
INSTANTIATE_TEST_SUITE_P(KnownAnswers, Rijndael256BlockTest,
                         testing::Combine(testing::ValuesIn(kBlockVectors),
                                          testing::Values(Rijndael256::Engine::Fastest, Rijndael256::Engine::Portable)),
                         [](const auto& param) {
                             // GoogleTest needs unique names of letters, digits and underscores,
                             // hence the engine at the end, as in GladmanSetPortable.
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) == Rijndael256::Engine::Portable ? "Portable"
                                                                                               : "Fastest");
                         });

const auto kCbcKey = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// The block-level calls change the IV they are given, so tests that use them pass a copy of this
// one.
const auto kCbcIv = fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf");

// 40 bytes fill one block and 8 bytes of a second; 24 padding bytes, each of value 24, bring the
// ciphertext to 64 bytes.
TEST(Rijndael256CbcTest, FortyByteTextMatchesTheKnownCiphertext) {
    const auto plain = bytesOf("Kestrel keeps its flight plans in order!");
    ASSERT_EQ(plain.size(), 40u);
    const auto cipher = encryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), plain);
    EXPECT_EQ(toHex(cipher),
              "78ac249faa5b704e90844c70779c552d9f67d916f8fb2d359c6c377fcc18d3f7"
              "48e8e5e63a7e646bfa5594faf1663f1d70f820d4ab5762a13ad7ab0357974e14");
    EXPECT_EQ(decryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), cipher), plain);
}

TEST(Rijndael256CbcTest, EmptyTextIsOneFullPaddingBlock) {
    const auto cipher = encryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), {});
    EXPECT_EQ(toHex(cipher), "32652f4c50226ddc0a097ce2466779fa0a369de91938d6fe92dc1392304ac3e0");
    const auto plain = decryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), cipher);
    // Tells a decrypted empty text from a refusal, which has no value.
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->empty());
}

TEST(Rijndael256CbcTest, RoundTripsEveryLengthUpTo100WithOneToThirtyTwoPaddingBytes) {
    std::vector<std::uint8_t> plain;
    for (std::size_t length = 0; length <= 100; ++length) {
        const auto cipher = encryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), plain);
        // Padding is never absent: 31 bytes give one block, but 32 bytes give two.
        EXPECT_EQ(cipher.size(), (length / 32 + 1) * 32) << "length " << length;
        // The padding is visible in the raw CBC decipherment: whole padding block for 32*m bytes.
        auto raw = cipher;
        // A fresh copy for each length, since the call below overwrites it.
        std::vector<std::uint8_t> iv = kCbcIv;
        const Rijndael256 aes(keyOf(kCbcKey));
        ASSERT_TRUE(aes.decryptCbcBlocks(raw, std::span<std::uint8_t, 32>(iv.data(), 32)));
        // Both the number of padding bytes and the value of each: length 40 gives 24, and length
        // 64 gives 32.
        const std::size_t padding = 32 - length % 32;
        for (std::size_t i = length; i < raw.size(); ++i) ASSERT_EQ(raw[i], padding) << "length " << length;
        EXPECT_EQ(decryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), cipher), plain) << "length " << length;
        // Appended after the checks, so plain holds exactly length bytes at the top of the loop.
        plain.push_back(static_cast<std::uint8_t>(length * 37 + 11));
    }
}

TEST(Rijndael256CbcTest, HardwareAndTableEnginesAgreeOnLongTexts) {
    // 37 blocks: the number is prime, so an engine that takes several blocks at a time also has
    // some left over to handle singly.
    std::vector<std::uint8_t> text(32 * 37);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(i * 131 + 7);
    const Rijndael256 fastest(keyOf(kCbcKey), Rijndael256::Engine::Fastest);
    const Rijndael256 portable(keyOf(kCbcKey), Rijndael256::Engine::Portable);
    auto a = text;
    auto b = text;
    auto ivA = kCbcIv;
    auto ivB = kCbcIv;
    ASSERT_TRUE(fastest.encryptCbcBlocks(a, std::span<std::uint8_t, 32>(ivA.data(), 32)));
    ASSERT_TRUE(portable.encryptCbcBlocks(b, std::span<std::uint8_t, 32>(ivB.data(), 32)));
    EXPECT_EQ(a, b);
    // The IV left behind must agree too, or a text begun on one engine could not be continued on
    // the other.
    EXPECT_EQ(ivA, ivB);
    // Encryption has moved the IV on, so decryption has to start from the original again. The
    // engines are also swapped here: each one decrypts what the other encrypted.
    ivA = kCbcIv;
    ASSERT_TRUE(portable.decryptCbcBlocks(a, std::span<std::uint8_t, 32>(ivA.data(), 32)));
    EXPECT_EQ(a, text);
    ivB = kCbcIv;
    ASSERT_TRUE(fastest.decryptCbcBlocks(b, std::span<std::uint8_t, 32>(ivB.data(), 32)));
    EXPECT_EQ(b, text);
}

TEST(Rijndael256CbcTest, PiecewiseBlocksGiveTheSameCiphertextAsOneCall) {
    std::vector<std::uint8_t> whole(96);
    std::iota(whole.begin(), whole.end(), std::uint8_t{0});
    auto pieces = whole;
    const Rijndael256 cipher(keyOf(kCbcKey));
    auto iv1 = kCbcIv;
    auto iv2 = kCbcIv;
    ASSERT_TRUE(cipher.encryptCbcBlocks(whole, std::span<std::uint8_t, 32>(iv1.data(), 32)));
    // iv2 is not reset between the two calls. The first leaves its last ciphertext block there,
    // and the second needs it to chain on as if there had been no break.
    ASSERT_TRUE(cipher.encryptCbcBlocks(std::span(pieces).first(32), std::span<std::uint8_t, 32>(iv2.data(), 32)));
    ASSERT_TRUE(cipher.encryptCbcBlocks(std::span(pieces).subspan(32), std::span<std::uint8_t, 32>(iv2.data(), 32)));
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(iv1, iv2);
}

// A damaged last block, built by enciphering a text whose last block is the damage and dropping the
// padding block that the encryption adds: a CBC ciphertext's prefix is the ciphertext of the prefix.
std::vector<std::uint8_t> withLastBlock(const std::vector<std::uint8_t>& lastBlock) {
    // Exactly 32 bytes long, so lastBlock starts on a block boundary and is enciphered as a block
    // of its own.
    auto plain = bytesOf("one whole block of honest text..");
    plain.insert(plain.end(), lastBlock.begin(), lastBlock.end());
    auto cipher = encryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), plain);
    // 64 bytes of plaintext became 96 of ciphertext; cutting back to 64 makes lastBlock the place
    // where decryptCbc looks for padding.
    cipher.resize(plain.size());
    return cipher;
}

// A block of one repeated byte with single positions changed: block(0x41, {{31, 1}}) is 31 letters
// A and then a padding byte of 1.
std::vector<std::uint8_t> block(std::uint8_t fill, std::initializer_list<std::pair<int, std::uint8_t>> changes) {
    std::vector<std::uint8_t> b(32, fill);
    for (auto [index, value] : changes) b[static_cast<std::size_t>(index)] = value;
    return b;
}

// What the last block decrypts to, and whether decryptCbc should accept it as padding.
struct PaddingCase {
    const char* name;
    std::vector<std::uint8_t> lastBlock;
    bool valid;
};

void PrintTo(const PaddingCase& c, std::ostream* os) {
    *os << c.name;
}

class Rijndael256PaddingTest : public testing::TestWithParam<PaddingCase> {};

TEST_P(Rijndael256PaddingTest, AcceptsOnlyWellFormedPadding) {
    const auto cipher = withLastBlock(GetParam().lastBlock);
    EXPECT_EQ(decryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), cipher).has_value(), GetParam().valid);
}

// The last byte gives the count, which must be 1 to 32, and that many final bytes must equal it.
// 0x21 is 33, one too many. In CountSaysThreeTwoPresent byte 29 is still 0x41, and in
// FirstByteOfFullBlockWrong the fault is 31 bytes before the end, so the check has to cover the
// whole count. The two valid rows are the smallest and the largest padding.
INSTANTIATE_TEST_SUITE_P(
    DamagedLastBlocks, Rijndael256PaddingTest,
    testing::Values(PaddingCase{"ZeroLength", block(0x41, {{31, 0x00}}), false},
                    PaddingCase{"LongerThanABlock", block(0x21, {{31, 0x21}}), false},
                    PaddingCase{"AllFF", block(0xff, {}), false},
                    PaddingCase{"OneWrongByteAmongFour", block(0x41, {{28, 4}, {29, 4}, {30, 9}, {31, 4}}), false},
                    PaddingCase{"FirstByteOfFullBlockWrong", block(0x20, {{0, 0x1f}}), false},
                    PaddingCase{"CountSaysThreeTwoPresent", block(0x41, {{30, 3}, {31, 3}}), false},
                    PaddingCase{"OneByte", block(0x41, {{31, 1}}), true},
                    PaddingCase{"FullBlock", block(0x20, {}), true}),
    [](const testing::TestParamInfo<PaddingCase>& param) { return std::string(param.param.name); });

TEST(Rijndael256CbcTest, RejectsCiphertextThatIsNotWholeBlocks) {
    const auto cipher =
        encryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), bytesOf("Kestrel keeps its flight plans in order!"));
    // Length 0 is refused as well, although it is a multiple of 32, because even an empty text
    // encrypts to one padding block.
    for (std::size_t length : {0u, 1u, 31u, 33u, 63u}) {
        const std::vector<std::uint8_t> cut(cipher.begin(), cipher.begin() + static_cast<long>(length));
        EXPECT_FALSE(decryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), cut).has_value()) << "length " << length;
    }
    // The block-level calls must refuse a partial block too, and leave the buffer untouched, as
    // the last check shows.
    std::vector<std::uint8_t> odd(33, 0);
    auto iv = kCbcIv;
    const Rijndael256 raw(keyOf(kCbcKey));
    EXPECT_FALSE(raw.encryptCbcBlocks(odd, std::span<std::uint8_t, 32>(iv.data(), 32)));
    EXPECT_FALSE(raw.decryptCbcBlocks(odd, std::span<std::uint8_t, 32>(iv.data(), 32)));
    EXPECT_EQ(odd, std::vector<std::uint8_t>(33, 0));
}

TEST(Rijndael256CbcTest, WrongKeyNeverGivesBackThePlaintext) {
    const auto plain = bytesOf("{\"level\":3,\"stage\":0,\"options\":{\"isPlaySound\":true}}");
    const auto cipher = encryptCbc(keyOf(kCbcKey), blockOf(kCbcIv), plain);
    // About 64 / 256 of a wrong key would pass by chance, so the bound of 56 leaves ample room.
    // The inputs are fixed, so the count is the same on every run.
    int rejected = 0;
    for (int k = 0; k < 64; ++k) {
        auto wrong = kCbcKey;
        // Flips one bit: k chooses the byte by k % 32 and the bit by k / 32, so k = 33 flips bit 1
        // of byte 1. The 64 keys are all different, and each is one bit away from the right one.
        wrong[static_cast<std::size_t>(k % 32)] ^= static_cast<std::uint8_t>(1u << (k / 32));
        const auto result = decryptCbc(keyOf(wrong), blockOf(kCbcIv), cipher);
        if (!result) {
            ++rejected;
        } else {
            // Padding that comes out valid by chance is allowed, but the text under it must still
            // be wrong.
            EXPECT_NE(*result, plain);
        }
    }
    // Random padding is valid about once in 256 tries; most wrong keys must be caught by it.
    EXPECT_GE(rejected, 56);
}

}  // namespace
