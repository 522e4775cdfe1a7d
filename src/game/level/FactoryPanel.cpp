/*
 * Finds a window template by the object name stored inside its file, then instantiates it under
 * the requested parent. Each lookup walks the path list in order and stops at the first match, so
 * the order of the list matters.
 */
#include "game/level/FactoryPanel.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/StoredObject.h"

KESTREL_REGISTER_COMPONENT(FactoryPanel)

void FactoryPanel::readFields(engine::FieldReader& reader) {
    reader.read("prefabs", prefabs);
}

std::string FactoryPanel::templateOf(std::string_view name) const {
    for (const std::string& path : prefabs) {
        std::shared_ptr<const nlohmann::json> file = engine().resources().loadJson(path);
        // A template that fails to load is logged and skipped, so one bad path does not hide the
        // windows listed after it.
        if (!file) {
            engine::log::error("FactoryPanel: no window template '" + path + "'");
            continue;
        }
        const engine::TopObjects tops = engine::findTopObjects(*file, path);
        // Skipping a list that is empty or not an array keeps the front() call below valid; of a
        // longer list, only the first object's name is compared.
        if (tops.list && (!tops.list->is_array() || tops.list->empty())) continue;
        if (!tops.found()) continue;
        const nlohmann::json& top = tops.single ? *tops.single : tops.list->front();
        if (top.is_object() && top.value("name", std::string()) == name) return path;
    }
    return {};
}

engine::GameObject* FactoryPanel::create(std::string_view name, engine::GameObject* parent,
                                         const WindowParams& /*prms*/) {
    const std::string path = templateOf(name);
    if (path.empty()) return nullptr;
    engine::GameObject* made = engine().instantiate(path, parent);
    if (made) made->setAsLastSibling();
    return made;
}
