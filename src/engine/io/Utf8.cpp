#include "engine/io/Utf8.h"

#include <cstddef>

namespace engine::utf8 {

namespace {

// The length of the valid character at `at`, or the length of the ill-formed sequence there as a
// negative number.
int sequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    int following = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
    } else if (lead == 0xE0) {
        following = 2;
        low = 0xA0;  // below is an overlong form
    } else if (lead == 0xED) {
        following = 2;
        high = 0x9F;  // above are the surrogates
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        following = 2;
    } else if (lead == 0xF0) {
        following = 3;
        low = 0x90;  // below is an overlong form
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        following = 3;
    } else if (lead == 0xF4) {
        following = 3;
        high = 0x8F;  // above is past U+10FFFF
    } else {
        return -1;  // a continuation byte, or a lead that no valid character has
    }
    std::size_t next = at + 1;
    for (int k = 0; k < following; ++k, ++next) {
        if (next >= text.size()) return -static_cast<int>(next - at);
        const auto c = static_cast<unsigned char>(text[next]);
        if (c < low || c > high) return -static_cast<int>(next - at);
        low = 0x80;
        high = 0xBF;
    }
    return following + 1;
}

}  // namespace

bool isValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const int length = sequenceAt(text, i);
        if (length < 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::string repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const int length = sequenceAt(text, i);
        if (length > 0) {
            out.append(text.substr(i, static_cast<std::size_t>(length)));
            i += static_cast<std::size_t>(length);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

}  // namespace engine::utf8
