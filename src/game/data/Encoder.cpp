/*
 * Turns a text into one Base64 string that carries all that reading it needs except the password,
 * and back. Encode draws a new salt and initialisation vector per call, derives the key from
 * password and salt, and puts both in front of the ciphertext; Decode cuts them off again and
 * derives the same key from the stored salt. Nothing is kept between calls.
 */
#include "game/data/Encoder.h"

#include <span>
#include <vector>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Rijndael256.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/crypto/SecureWipe.h"

namespace {

namespace crypto = platform::crypto;

// Holds the derived key and wipes it when the call is over.
class DerivedKey {
public:
    DerivedKey(std::string_view password, std::span<const std::uint8_t> salt)
        : bytes_(crypto::pbkdf2HmacSha1(password, salt, Encoder::DerivationIterations, Encoder::Keysize / 8)) {}
    ~DerivedKey() { crypto::secureWipe(bytes_.data(), bytes_.size()); }
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;
    [[nodiscard]] crypto::RijndaelKey view() const {
        return crypto::RijndaelKey(bytes_.data(), crypto::kRijndaelKeyBytes);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// DerivedKey sizes its bytes from Keysize while view() reads the cipher's key length, so 256 / 8 =
// 32 must equal that length or the view would not match the vector.
static_assert(Encoder::Keysize / 8 == crypto::kRijndaelKeyBytes);
static_assert(Encoder::kIvBytes == crypto::kRijndaelBlockBytes);

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::array<std::uint8_t, 32> Encoder::Generate256BitsOfRandomEntropy() {
    std::array<std::uint8_t, 32> bytes{};
    crypto::fillSecureRandom(bytes);
    return bytes;
}

std::string Encoder::Encode(std::string_view input, std::string_view password) {
    const auto salt = Generate256BitsOfRandomEntropy();
    const auto iv = Generate256BitsOfRandomEntropy();
    const DerivedKey key(password, salt);
    const std::vector<std::uint8_t> ciphertext = crypto::encryptCbc(key.view(), iv, bytesOf(input));

    // Decode relies on this order: salt in bytes 0 to 31, initialisation vector in 32 to 63,
    // ciphertext from 64.
    std::vector<std::uint8_t> blob;
    blob.reserve(kSaltBytes + kIvBytes + ciphertext.size());
    blob.insert(blob.end(), salt.begin(), salt.end());
    blob.insert(blob.end(), iv.begin(), iv.end());
    blob.insert(blob.end(), ciphertext.begin(), ciphertext.end());
    return crypto::base64Encode(blob);
}

DecodeResult Encoder::Decode(std::string_view input, std::string_view password) {
    const auto blob = crypto::base64Decode(input);
    if (!blob) return {std::nullopt, DecodeFailure::NotBase64};
    constexpr std::size_t kHeader = kSaltBytes + kIvBytes;
    // Padding adds at least one byte, so even an empty text fills one block and the shortest blob
    // is 32 + 32 + 32 = 96 bytes. The length test must come first: the subtraction is unsigned and
    // would wrap below 64.
    if (blob->size() < kHeader + crypto::kRijndaelBlockBytes ||
        (blob->size() - kHeader) % crypto::kRijndaelBlockBytes != 0) {
        return {std::nullopt, DecodeFailure::DoesNotDecipher};
    }
    const std::span<const std::uint8_t> all(*blob);
    const DerivedKey key(password, all.first(kSaltBytes));
    auto plaintext =
        crypto::decryptCbc(key.view(), crypto::RijndaelBlock(all.subspan(kSaltBytes, kIvBytes)), all.subspan(kHeader));
    if (!plaintext) return {std::nullopt, DecodeFailure::DoesNotDecipher};
    return {std::string(plaintext->begin(), plaintext->end()), DecodeFailure::None};
}
