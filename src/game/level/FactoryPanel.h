#pragma once
// The window factory of a scene: makes a window object from its stored template by window name. The
// templates are stored objects listed in `prefabs` by resource path ("prefabs/Panels/StartLevel"); a
// template's object name is its window name, and the first template of that name in the list wins.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/ui/WindowParams.h"

class FactoryPanel : public engine::Component {
public:
    static constexpr const char* START_LEVEL_PANEL = "StartLevel";
    static constexpr const char* WIN_LEVEL_PANEL = "WinLevel";
    static constexpr const char* LOOSE_LEVEL = "LooseLevel";
    static constexpr const char* AREA_COMPLETE = "AreaComplete";
    static constexpr const char* NO_MORE_LEVELS = "NoMoreLevels";
    static constexpr const char* OFFER_MORE_LEVELS = "OfferMoreLevels";
    static constexpr const char* OFFER_NO_MORE_LEVELS = "OfferNoMoreLevels";
    static constexpr const char* LOADER = "Loader";
    static constexpr const char* ADS_REQUEST = "AdsRequest";
    static constexpr const char* PopUpText = "PopUpText";
    static constexpr const char* EXIT = "ExitWindow";
    static constexpr const char* LEVEL_NOT_LOADED = "LevelNotLoaded";

    std::vector<std::string> prefabs;

    // A copy of the template named `name`, the last child of `parent` (a scene root when null), keeping
    // the template's local placement; nullptr when no template has that name. `prms` is for the window.
    engine::GameObject* create(std::string_view name, engine::GameObject* parent, const WindowParams& prms = {});
    template <class T>
    T* create(std::string_view name, engine::GameObject* parent, const WindowParams& prms = {}) {
        engine::GameObject* made = create(name, parent, prms);
        return made ? made->getComponent<T>() : nullptr;
    }

    // The resource path of the template named `name`, or empty.
    [[nodiscard]] std::string templateOf(std::string_view name) const;

    // Field: "prefabs", a list of stored-object resource paths.
    void readFields(engine::FieldReader& reader) override;
};
