/*
 * Turns a type-erased window parameter into text by trying one held type after another, and gives
 * an empty string when none fits.
 */
#include "game/ui/WindowParams.h"

#include <cstdint>
#include <sstream>
#include <string_view>

namespace {
// any_cast matches the exact type without conversions, so a short is not found as an int. On a
// mismatch out stays untouched.
template <class T>
bool appendIf(const std::any& value, std::string& out) {
    const T* v = std::any_cast<T>(&value);
    if (!v) return false;
    std::ostringstream s;
    // Default stream formatting keeps six significant digits: 3.14159265 becomes "3.14159".
    s << *v;
    out = s.str();
    return true;
}
}  // namespace

std::string windowParamText(const std::any& value) {
    if (!value.has_value()) return {};
    if (const auto* s = std::any_cast<std::string>(&value)) return *s;
    // A null pointer may be held too, and building a string from it would be undefined.
    if (const auto* c = std::any_cast<const char*>(&value)) return *c ? std::string(*c) : std::string();
    if (const auto* v = std::any_cast<std::string_view>(&value)) return std::string(*v);
    if (const auto* b = std::any_cast<bool>(&value)) return *b ? "True" : "False";
    std::string out;
    if (appendIf<int>(value, out) || appendIf<long>(value, out) || appendIf<long long>(value, out) ||
        appendIf<unsigned>(value, out) || appendIf<std::int64_t>(value, out) || appendIf<float>(value, out) ||
        appendIf<double>(value, out))
        return out;
    return {};
}
