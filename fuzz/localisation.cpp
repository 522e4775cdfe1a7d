// Fuzz target: the localisation table of a language read by LocalizationManager from the text of its
// resource, at start-up (init) and when the language is set later, and the lookups of what it holds.
//
// Properties: start-up always signals, with the table or with identifiers in place of texts; a table
// that loads holds texts for exactly the identifiers of the text; every text is found by its identifier,
// and "{1}" in it is replaced whatever the replacement holds; a table that does not load leaves the one
// loaded before.

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "game/data/LocalizationManager.h"
#include "support/FuzzSupport.h"

namespace {

const std::string kBefore = "{\"kept\":\"the table loaded before\"}";

// Every occurrence of "{1}" in `text` replaced by `with`, left to right.
std::string replaced(const std::string& text, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find("{1}"); at != std::string::npos; at = text.find("{1}", from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + 3;
    }
    out.append(text, from);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string tablePath =
        std::string(LocalizationManager::kResourcePrefix) + LocalizationManager::LOCAL_ENGLISH;
    const std::string otherPath = std::string(LocalizationManager::kResourcePrefix) + LocalizationManager::LOCAL_GERMAN;

    LocalizationManager manager([&](std::string_view path) -> std::optional<std::string> {
        if (path == tablePath) return text;
        if (path == otherPath) return kBefore;
        return std::nullopt;
    });
    int signals = 0;
    manager.OnInit().add(Delegate<>::fromCallable(&signals, [&signals] { ++signals; }));
    manager.init();
    fuzz::require(signals == 1, "start-up signals once");

    if (manager.currentLanguage == LocalizationManager::LOCAL_ENGLISH) {
        const nlohmann::json table = nlohmann::json::parse(text);
        fuzz::require(table.is_object() && table.size() == manager.texts.size(),
                      "a table holds one text per identifier of the text");
        for (const auto& [identifier, value] : table.items()) {
            const auto held = manager.texts.find(identifier);
            fuzz::require(value.is_string() && held != manager.texts.end() && held->second == value.get<std::string>(),
                          "a table holds the texts of the text");
        }
        for (const auto& [identifier, value] : manager.texts) {
            fuzz::require(manager.getText(identifier) == value, "a text is found by its identifier");
            fuzz::require(manager.getText(identifier, "{1}{1}") == replaced(value, "{1}{1}"),
                          "\"{1}\" is replaced once, left to right");
        }
    } else {
        fuzz::require(manager.currentLanguage.empty() && manager.texts.empty(),
                      "a table that does not load is not taken");
        fuzz::require(manager.getText("any identifier") == std::string("any identifier"),
                      "without a table the identifiers stand in for the texts");
    }

    // Later: another language, then this table again over it.
    manager.setLocalization(LocalizationManager::LOCAL_GERMAN);
    const std::map<std::string, std::string, std::less<>> before = manager.texts;
    bool loaded = true;
    try {
        manager.setLocalization(LocalizationManager::LOCAL_ENGLISH);
    } catch (const std::exception&) {
        loaded = false;
    }
    if (loaded) {
        fuzz::require(manager.currentLanguage == LocalizationManager::LOCAL_ENGLISH, "the language is set");
    } else {
        fuzz::require(manager.currentLanguage == LocalizationManager::LOCAL_GERMAN && manager.texts == before,
                      "a table that does not load leaves the one loaded before");
    }
    return 0;
}
