#include "engine/scene/StoredObject.h"

#include "engine/io/Log.h"
#include "engine/scene/FieldReader.h"

namespace engine {

namespace {

struct PendingComponent {
    Component* component;
    const nlohmann::json* data;
    std::string where;
};

class Builder {
public:
    Builder(const std::string& file, const ComponentRegistry& registry) : file_(file), registry_(registry) {}

    std::unique_ptr<GameObject> build(const nlohmann::json& o, const std::string& parentPath) {
        if (!o.is_object()) {
            error(parentPath.empty() ? "top level" : parentPath, "an object entry is not a JSON object; skipped");
            return nullptr;
        }
        std::string name = o.value("name", std::string("GameObject"));
        if (!o.contains("name") || !o["name"].is_string()) {
            if (o.contains("name")) error(parentPath, "object name is not a text");
        }
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        auto g = std::make_unique<GameObject>(name);
        readTransform(*g, o, path);
        if (auto it = o.find("tag"); it != o.end()) {
            if (it->is_string()) g->setTag(it->get<std::string>());
            else error(path, "field 'tag': expected a text");
        }
        if (auto it = o.find("layer"); it != o.end()) {
            if (it->is_number_integer()) g->setLayer(it->get<int>());
            else error(path, "field 'layer': expected a whole number");
        }
        if (auto it = o.find("active"); it != o.end()) {
            if (it->is_boolean()) g->initActiveFlag(it->get<bool>());
            else error(path, "field 'active': expected true or false");
        }
        if (auto it = o.find("components"); it != o.end()) {
            if (!it->is_array()) {
                error(path, "field 'components': expected a list");
            } else {
                for (const auto& c : *it) addComponent(*g, c, path);
            }
        }
        if (auto it = o.find("children"); it != o.end()) {
            if (!it->is_array()) {
                error(path, "field 'children': expected a list");
            } else {
                for (const auto& ch : *it)
                    if (auto child = build(ch, path)) g->adopt(std::move(child));
            }
        }
        return g;
    }

    void readFields(const FileObjects& objects) {
        for (const PendingComponent& p : pending_) {
            FieldReader reader(*p.data, objects, file_, p.where);
            p.component->readFields(reader);
            errors_ += reader.errorCount();
            for (const std::string& f : reader.unreadFields()) {
                ++errors_;
                log::warning(file_ + ": " + p.where + ": unknown field '" + f + "'");
            }
        }
    }

    [[nodiscard]] int errors() const { return errors_; }

private:
    void error(const std::string& where, const std::string& message) {
        ++errors_;
        log::error(file_ + ": " + where + ": " + message);
    }

    void readTransform(GameObject& g, const nlohmann::json& o, const std::string& path) {
        auto vec = [&](const char* key, Vec3& out) {
            auto it = o.find(key);
            if (it == o.end()) return false;
            if (it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() &&
                (*it)[2].is_number()) {
                out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
                return true;
            }
            error(path, std::string("field '") + key + "': expected [x, y, z]");
            return false;
        };
        Vec3 v;
        if (vec("position", v)) g.transform().setLocalPosition(v);
        if (vec("rotation", v)) g.transform().setLocalEulerAngles(v);
        if (vec("scale", v)) g.transform().setLocalScale(v);
    }

    void addComponent(GameObject& g, const nlohmann::json& c, const std::string& path) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            error(path, "a component entry has no \"type\" text; skipped");
            return;
        }
        const std::string& type = c["type"].get_ref<const std::string&>();
        std::unique_ptr<Component> comp = registry_.create(type);
        if (!comp) {
            error(path, "unknown component type '" + type + "'; skipped");
            return;
        }
        if (auto it = c.find("enabled"); it != c.end()) {
            if (it->is_boolean()) comp->setEnabled(it->get<bool>());
            else error(path + " " + type, "field 'enabled': expected true or false");
        }
        Component& placed = g.attachComponent(std::move(comp), false);
        pending_.push_back({&placed, &c, "object '" + path + "', component " + type});
    }

    const std::string& file_;
    const ComponentRegistry& registry_;
    std::vector<PendingComponent> pending_;
    int errors_ = 0;
};

}  // namespace

BuiltObjects buildObjects(const nlohmann::json& objects, const std::string& file, const ComponentRegistry& registry) {
    BuiltObjects out;
    Builder builder(file, registry);
    FileObjects index;
    if (!objects.is_array()) {
        log::error(file + ": expected a list of objects");
        out.errors = 1;
        return out;
    }
    for (const auto& o : objects)
        if (auto g = builder.build(o, "")) {
            index.addTop(g.get());
            out.tops.push_back(std::move(g));
        }
    builder.readFields(index);
    out.errors = builder.errors();
    return out;
}

const nlohmann::json* topObjectsOf(const nlohmann::json& file, nlohmann::json& scratch, const std::string& fileName) {
    if (file.is_array()) return &file;
    if (file.is_object()) {
        if (auto it = file.find("objects"); it != file.end()) return &*it;
        if (auto it = file.find("object"); it != file.end()) {
            scratch = nlohmann::json::array({*it});
            return &scratch;
        }
        if (file.contains("name")) {
            scratch = nlohmann::json::array({file});
            return &scratch;
        }
    }
    log::error(fileName + ": holds no \"objects\" list and no \"object\"");
    return nullptr;
}

}  // namespace engine
