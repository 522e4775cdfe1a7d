#pragma once
// Strict reading of the saved profile's members. The profile is only ever written by this game, so a
// value it could not have written (a number past 32 bits, a fraction, an array where a record belongs)
// is damage: reading stops with an error and the profile store treats the whole file as unreadable,
// rather than letting a truncated number or an empty record into play.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace saved_json {

// The member's value as a 32-bit signed integer; throws std::invalid_argument naming `member` when it
// is not a whole number in that range.
template <class BasicJsonType>
std::int32_t int32(const BasicJsonType& value, const char* member) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    bool inRange = false;
    if (value.is_number_unsigned()) {
        inRange = value.template get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax);
    } else if (value.is_number_integer()) {
        const auto n = value.template get<std::int64_t>();
        inRange = n >= kMin && n <= kMax;
    }
    if (!inRange) {
        const std::string what = value.is_number() ? value.dump() : std::string("a ") + value.type_name();
        throw std::invalid_argument(std::string("\"") + member + "\" is not a 32-bit whole number: " + what);
    }
    return static_cast<std::int32_t>(value.template get<std::int64_t>());
}

// Throws std::invalid_argument naming `record` unless `j` is a JSON object.
template <class BasicJsonType>
void requireObject(const BasicJsonType& j, const char* record) {
    if (!j.is_object()) {
        throw std::invalid_argument(std::string("\"") + record + "\" is not a record but a " + j.type_name());
    }
}

}  // namespace saved_json
