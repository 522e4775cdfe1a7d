#pragma once
// Base64 with the standard alphabet and "=" padding, no line breaks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

[[nodiscard]] std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict: none unless `text` is exactly what base64Encode writes for some bytes (length a multiple of
// 4, only alphabet characters, "=" only as the last one or two, unused bits zero). A damaged save must
// be told apart from a good one, so nothing is skipped or guessed.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace platform::crypto
