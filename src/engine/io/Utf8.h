#pragma once
// UTF-8 checks for text that comes from outside (referrers, files edited by hand or damaged on disk).

#include <string>
#include <string_view>

namespace engine::utf8 {

// U+FFFD REPLACEMENT CHARACTER, encoded.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
[[nodiscard]] bool isValid(std::string_view text);

// `text` with each ill-formed sequence replaced by one U+FFFD; well-formed text comes back unchanged.
// A sequence is the longest start of a valid character that the bytes give before they go wrong, or a
// single byte when none does (so "\xE2\x82" at the end is one U+FFFD, "\xC0\xAF" is two).
[[nodiscard]] std::string repaired(std::string_view text);

}  // namespace engine::utf8
