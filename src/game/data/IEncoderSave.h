#pragma once
// Enciphers stored text with a password, so that either the cipher or the serializer can be replaced.

#include <optional>
#include <string>
#include <string_view>

// Why a stored text did not decode.
enum class DecodeFailure {
    None,
    NotBase64,        // the text is not the encoder's output at all
    DoesNotDecipher,  // too short, not whole cipher blocks, or bad padding (wrong password, damaged data)
};

struct DecodeResult {
    std::optional<std::string> text;
    DecodeFailure failure = DecodeFailure::None;
};

class IEncoderSave {
public:
    virtual ~IEncoderSave() = default;

    // Text to enciphered text. May throw when the system cannot provide what enciphering needs (random
    // bytes, key derivation); it never returns a text that would not decode.
    virtual std::string Encode(std::string_view input, std::string_view password) = 0;

    // Enciphered text back to the text that was encoded. Damaged or foreign input gives a failure, never
    // an exception and never a crash.
    virtual DecodeResult Decode(std::string_view input, std::string_view password) = 0;
};
