#pragma once
// Colours written as text in the scenes ("#rrggbb" or "#rrggbbaa"), such as a plain sky.

#include <optional>
#include <string_view>

#include "engine/math/Math.h"

namespace frontend {

[[nodiscard]] inline std::optional<engine::Color> parseHexColor(std::string_view s) {
    if ((s.size() != 7 && s.size() != 9) || s.front() != '#') return std::nullopt;
    auto digit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    int v[4] = {0, 0, 0, 255};
    for (std::size_t k = 0; 1 + k * 2 < s.size(); ++k) {
        int hi = digit(s.at(1 + k * 2)), lo = digit(s.at(2 + k * 2));
        if (hi < 0 || lo < 0) return std::nullopt;
        v[k] = hi * 16 + lo;
    }
    return engine::Color{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

}  // namespace frontend
