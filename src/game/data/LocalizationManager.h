#pragma once
// The texts of one language, looked up by identifier. A start-up module: init() loads the English table
// and signals. The table of a language is the text resource "config/Localization/Local_" + language, one
// JSON object of identifier -> text; a text may hold the placeholder "{1}".
//
// The hub makes it with the engine's resources: LocalizationManager(engine().resources()).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/Imodule.h"
#include "game/core/Notification.h"

namespace engine {
class Resources;
}

class LocalizationManager : public Imodule {
public:
    static constexpr const char* LOCAL_ENGLISH = "English";
    static constexpr const char* LOCAL_RUSSIAN = "Russian";
    static constexpr const char* LOCAL_GERMAN = "German";
    static constexpr const char* LOCAL_FRANCE = "France";
    static constexpr const char* LOCAL_NEDERLAND = "Nederland";
    static constexpr const char* LOCAL_DEFAULT = "English";
    static constexpr const char* kResourcePrefix = "config/Localization/Local_";

    // Gives the text of a resource path, or none when there is no such resource.
    using TextLoader = std::function<std::optional<std::string>(std::string_view path)>;

    // The resources must outlive the manager.
    explicit LocalizationManager(engine::Resources& resources);
    explicit LocalizationManager(TextLoader loader);

    std::map<std::string, std::string, std::less<>> texts;
    std::string currentLanguage;

    Notification<>& OnInit() override { return onInit_; }
    // Loads the default language and signals. When the English table is missing or cannot be read, one
    // error line says so and every lookup gives its identifier back until a table loads: the game starts
    // all the same, its windows showing the identifiers.
    void init() override;

    // Throws std::runtime_error when the language has no resource or an empty one, and the JSON codec's
    // error when the text is not an object of strings. On any error the loaded table stays as it was.
    void setLocalization(const std::string& language);

    // None, with an error log line, when the current table lacks `identifier` (compared exactly); the
    // identifier itself when no table could be loaded at start-up.
    [[nodiscard]] std::optional<std::string> getText(std::string_view identifier) const;
    // The same with every "{1}" replaced by `replaceText`.
    [[nodiscard]] std::optional<std::string> getText(std::string_view identifier, std::string_view replaceText) const;

private:
    TextLoader loader_;
    Notification<> onInit_;
    bool identifiersOnly_ = false;
};
