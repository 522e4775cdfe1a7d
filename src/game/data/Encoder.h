#pragma once
// The save cipher: a PBKDF2-HMAC-SHA1 key from the password and a fresh salt, Rijndael with a 256-bit
// block in CBC mode with PKCS #7 padding, and Base64 of salt | initialisation vector | ciphertext.

#include <array>
#include <cstdint>

#include "game/data/IEncoderSave.h"

class Encoder final : public IEncoderSave {
public:
    static constexpr int Keysize = 256;  // bits
    static constexpr int DerivationIterations = 1000;
    static constexpr std::size_t kSaltBytes = 32;
    static constexpr std::size_t kIvBytes = 32;

    std::string Encode(std::string_view input, std::string_view password) override;
    DecodeResult Decode(std::string_view input, std::string_view password) override;

    [[nodiscard]] static std::array<std::uint8_t, 32> Generate256BitsOfRandomEntropy();
};
