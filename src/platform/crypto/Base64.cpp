/*
 * Converts between bytes and text by packing three bytes or four six-bit digits into one 24-bit
 * number and cutting it up the other way. Encoding reads digits from the alphabet; decoding looks
 * them up in a reverse table built from the same alphabet at compile time, so the two cannot
 * disagree.
 */
#include "platform/crypto/Base64.h"

#include <array>

namespace platform::crypto {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Outside the digits 0 to 63, so it cannot be taken for one; "=" maps to it too.
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> makeReverse() {
    std::array<std::uint8_t, 256> reverse{};
    for (auto& v : reverse) v = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i) reverse[static_cast<unsigned char>(kAlphabet[i])] = i;
    return reverse;
}

constexpr std::array<std::uint8_t, 256> kReverse = makeReverse();

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text.push_back(kAlphabet[(v >> 18) & 63]);
        text.push_back(kAlphabet[(v >> 12) & 63]);
        text.push_back(kAlphabet[(v >> 6) & 63]);
        text.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The byte 0x4d gives 0x4d0000, whose top digits 19 and 16 are "T" and "Q", so the text is
        // "TQ==".
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        text.push_back(kAlphabet[(v >> 18) & 63]);
        text.push_back(kAlphabet[(v >> 12) & 63]);
        text.append("==");
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        text.push_back(kAlphabet[(v >> 18) & 63]);
        text.push_back(kAlphabet[(v >> 12) & 63]);
        text.push_back(kAlphabet[(v >> 6) & 63]);
        text.push_back('=');
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastQuad = i + 4 == text.size();
        // Padding is excused from the lookup only in the last four characters; a "=" anywhere else
        // fails there as no digit.
        const std::size_t significant = lastQuad ? 4 - padding : 4;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint8_t digit = 0;
            if (k < significant) {
                digit = kReverse[static_cast<unsigned char>(text[i + k])];
                if (digit == kInvalid) return std::nullopt;
            }
            v = (v << 6) | digit;
        }
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (significant >= 3) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        if (significant == 4) bytes.push_back(static_cast<std::uint8_t>(v));
        // Bits that no byte uses must be zero, or two texts would decode to the same bytes.
        if (significant == 3 && (v & 0xff) != 0) return std::nullopt;
        // "TR==" gives 0x4d1000 and is refused here, as its byte 0x4d is already written "TQ==".
        if (significant == 2 && (v & 0xffff) != 0) return std::nullopt;
    }
    return bytes;
}

}  // namespace platform::crypto
