// Fuzz target: the preference store reading its file (engine::Preferences on a "prefs.json" that holds the
// input).
//
// Properties: every member that the file holds as a text or a 32-bit whole number reads back as exactly
// that value, and no other member is taken; a file that is not taken as it stands (not JSON, not an
// object, not UTF-8) is kept aside byte for byte; and what the store holds, saved, is what the next start
// reads.

#include "engine/io/Preferences.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/io/Utf8.h"
#include "support/FuzzScratch.h"
#include "support/FuzzSupport.h"

namespace {

using Value = std::variant<std::int32_t, std::string>;

// What the store should take from `text`: none when the text is no JSON object at all.
std::optional<std::map<std::string, std::optional<Value>>> expectedValues(const std::string& text) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!root.is_object()) return std::nullopt;
    std::map<std::string, std::optional<Value>> expected;
    for (const auto& [key, value] : root.items()) {
        std::optional<Value>& slot = expected[key];
        if (value.is_string()) {
            slot = value.get<std::string>();
        } else if (value.is_number_unsigned()) {
            if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                slot = static_cast<std::int32_t>(value.get<std::uint64_t>());
        } else if (value.is_number_integer()) {
            const std::int64_t n = value.get<std::int64_t>();
            if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
                slot = static_cast<std::int32_t>(n);
        }
    }
    return expected;
}

void requireHolds(const engine::Preferences& prefs, const std::map<std::string, std::optional<Value>>& expected,
                  const char* when) {
    for (const auto& [key, value] : expected) {
        if (!value) {
            fuzz::require(!prefs.hasKey(key), std::string("a member of another kind is not taken (") + when + ")");
        } else if (const auto* number = std::get_if<std::int32_t>(&*value)) {
            // Two defaults that differ, so that a missing key or one of the other kind cannot pass.
            fuzz::require(prefs.getInt(key, 1) == *number && prefs.getInt(key, 2) == *number,
                          std::string("a whole number reads back as written (") + when + ")");
        } else {
            const std::string& text = std::get<std::string>(*value);
            fuzz::require(prefs.hasKey(key) && prefs.getString(key, "\x01") == text,
                          std::string("a text reads back as written (") + when + ")");
        }
    }
}

std::vector<std::filesystem::path> asideFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("prefs.json.unreadable-")) found.push_back(entry.path());
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path dir = fuzz::FuzzScratch::fresh("preferences");
    const std::filesystem::path file = dir / engine::Preferences::kDefaultFileName;
    fuzz::FuzzScratch::write(file, data, size);

    const bool validText = engine::utf8::isValid(input);
    const auto expected = expectedValues(validText ? input : engine::utf8::repaired(input));
    {
        engine::Preferences prefs(file);
        const std::vector<std::filesystem::path> aside = asideFiles(dir);
        if (expected && validText) {
            fuzz::require(aside.empty(), "a store that is taken as it stands is not kept aside");
            fuzz::require(fuzz::FuzzScratch::read(file) == input,
                          "a store that is taken as it stands is left as it was");
        } else {
            fuzz::require(aside.size() == 1, "a store that is not taken as it stands is kept aside");
            fuzz::require(fuzz::FuzzScratch::read(aside.front()) == input,
                          "the store kept aside is the file as it was");
        }
        if (expected) requireHolds(prefs, *expected, "first start");
        fuzz::require(prefs.save(), "the store can be saved");
    }
    engine::Preferences next(file);
    fuzz::require(asideFiles(dir).size() == (expected && validText ? 0U : 1U), "a saved store is taken as it stands");
    if (expected) requireHolds(next, *expected, "next start");
    return 0;
}
