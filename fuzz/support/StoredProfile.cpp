/*
 * Turns fuzzer bytes into the text of a stored profile and compares two loaded records.
 * storedProfileText() looks at the first byte and either passes the rest through or sends it to
 * enciphered(), which encrypts it under a key derived once per process and wraps the result as the
 * save format has it.
 */
#include "StoredProfile.h"

#include <array>
#include <memory>
#include <vector>

#include "game/data/UserProfileCordova.h"
#include "kestrel/Settings.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Rijndael256.h"

namespace fuzz {

namespace {

namespace crypto = platform::crypto;

constexpr std::array<std::uint8_t, 32> kSalt = {0x4b, 0x65, 0x73, 0x74, 0x72, 0x65, 0x6c, 0x20, 0x66, 0x75, 0x7a,
                                                0x7a, 0x20, 0x73, 0x61, 0x6c, 0x74, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
constexpr std::array<std::uint8_t, 32> kIv = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45,
                                              0x67, 0x89, 0xab, 0xcd, 0xef, 0xf0, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5,
                                              0x96, 0x87, 0x78, 0x69, 0x5a, 0x4b, 0x3c, 0x2d, 0x1e, 0x0f};

// Derived once: the real load derives it again from the salt in the file, as it always does.
const std::vector<std::uint8_t>& key() {
    // The derivation must match the reader's for the same password and salt, or enciphered input
    // would not decrypt to its plaintext.
    static const std::vector<std::uint8_t> derived = crypto::pbkdf2HmacSha1(KESTREL_SAVE_PASSWORD, kSalt, 1000, 32);
    return derived;
}

template <class T>
bool sameShared(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    // With either pointer empty, the result is true only if both are, so neither is dereferenced
    // below.
    if (!a || !b) return !a && !b;
    return *a == *b;
}

}  // namespace

std::string enciphered(std::string_view plaintext) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(plaintext.data()),
                                              plaintext.size());
    const std::vector<std::uint8_t> ciphertext =
        crypto::encryptCbc(crypto::RijndaelKey(key().data(), crypto::kRijndaelKeyBytes), kIv, bytes);
    // Salt fills bytes 0 to 31, the initialisation vector 32 to 63, and ciphertext follows from
    // 64; the reader needs the first two in clear to decrypt the third.
    std::vector<std::uint8_t> blob(kSalt.begin(), kSalt.end());
    blob.insert(blob.end(), kIv.begin(), kIv.end());
    blob.insert(blob.end(), ciphertext.begin(), ciphertext.end());
    return "\xEF\xBB\xBF" + crypto::base64Encode(blob);
}

std::string storedProfileText(const std::uint8_t* data, std::size_t size) {
    // Must come first: data[0] does not exist for an empty input, and size - 1 would wrap round.
    if (size == 0) return {};
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Bytes 02 41 give the stored text "A"; bytes 03 41 give enciphered("A"). A lone odd byte
    // enciphers an empty plaintext.
    if ((data[0] & 1) == 0) return std::string(rest);
    return enciphered(rest);
}

bool sameProfile(const UserProfileCordova& a, const UserProfileCordova& b) {
    return a.level == b.level && a.stage == b.stage && sameShared(a.levelsSave, b.levelsSave) &&
           sameShared(a.options, b.options) && sameShared(a.reffererInfo, b.reffererInfo);
}

}  // namespace fuzz
