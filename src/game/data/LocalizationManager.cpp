/*
 * Loads a language table through the loader function and answers lookups from it. When the default
 * table fails at start-up, init() switches to a mode in which getText hands identifiers back, and
 * the next successful setLocalization ends that mode.
 */
#include "game/data/LocalizationManager.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"

LocalizationManager::LocalizationManager(engine::Resources& resources)
    : LocalizationManager([&resources](std::string_view path) { return resources.loadText(path); }) {}

LocalizationManager::LocalizationManager(TextLoader loader) : loader_(std::move(loader)) {}

void LocalizationManager::init() {
    try {
        setLocalization(LOCAL_DEFAULT);
    } catch (const std::exception& e) {
        // No table is no reason to stop the game: every window shows its text identifiers instead.
        const std::string reason = e.what();
        // The prefix marks setLocalization's own error, which already names the language; other
        // errors, such as the codec's, get the table's name added here.
        engine::log::error(reason.starts_with("Localization Error!")
                               ? reason + " The texts show their identifiers."
                               : std::string("Localization Error!: the ") + LOCAL_DEFAULT + " table cannot be read (" +
                                     reason + "). The texts show their identifiers.");
        identifiersOnly_ = true;
    }
    // Raised after a failed load as well, so listeners are notified either way.
    onInit_.raise();
}

void LocalizationManager::setLocalization(const std::string& language) {
    const std::optional<std::string> text = loader_(std::string(kResourcePrefix) + language);
    if (!text || text->empty()) {
        throw std::runtime_error("Localization Error!: " + language + " does not have a .txt resource!");
    }
    // Parsed into a fresh table first, so that a broken resource leaves the current one in place.
    auto table = nlohmann::json::parse(*text).get<std::map<std::string, std::string, std::less<>>>();
    // Members change only from here on, after loading and parsing have succeeded.
    texts = std::move(table);
    currentLanguage = language;
    identifiersOnly_ = false;
}

std::optional<std::string> LocalizationManager::getText(std::string_view identifier) const {
    // Tested before the search, so this mode logs no error per lookup.
    if (identifiersOnly_) return std::string(identifier);
    auto it = texts.find(identifier);
    if (it == texts.end()) {
        engine::log::error("Localization Error!: " + std::string(identifier) + " does not have an associated string!");
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> LocalizationManager::getText(std::string_view identifier,
                                                        std::string_view replaceText) const {
    std::optional<std::string> text = getText(identifier);
    // The plain lookup has already logged the miss.
    if (!text) return text;
    static constexpr std::string_view kPlaceholder = "{1}";
    std::string out;
    out.reserve(text->size());
    // One pass from left to right, so a replacement that itself holds "{1}" is not replaced again.
    std::size_t from = 0;
    // With "a{1}b{1}" and "X", the first match at 1 appends "a" and "X" and moves `from` to 4; the
    // second at 5 appends "b" and "X" and moves it to 8, leaving an empty tail and "aXbX".
    for (std::size_t at = text->find(kPlaceholder); at != std::string::npos; at = text->find(kPlaceholder, from)) {
        out.append(*text, from, at - from);
        out.append(replaceText);
        from = at + kPlaceholder.size();
    }
    out.append(*text, from);
    return out;
}
