#pragma once
// Reading component fields from scene and stored-object files.
//
// An object in a file:
//   {"name": "Plane", "tag": "Untagged", "active": true, "layer": 0,
//    "position": [0, 0, 0], "rotation": [0, 90, 0] (Euler degrees), "scale": [1, 1, 1],
//    "components": [{"type": "PathMover", "enabled": true, "fastLineRenderer": "#Plane/Line"}],
//    "children": [ ... ]}
// A field that refers to another object of the same file names it by path from the file's top-level
// objects: "#Canvas/TopPanel". A reference to a component names its object; the first component of
// the field's type on that object is taken. A stored resource is named by its resource path
// ("prefabs/Airplanes/Plane1"). Wrong types and unknown fields are logged with the file, the object
// path and the field, and the field keeps its default.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"

namespace engine {

// Objects made from one file, for resolving "#path" references.
class FileObjects {
public:
    void addTop(GameObject* object) { tops_.push_back(object); }
    // The object at "#A/B/C", or nullptr.
    [[nodiscard]] GameObject* resolve(std::string_view path) const;

private:
    std::vector<GameObject*> tops_;
};

class FieldReader {
public:
    FieldReader(const nlohmann::json& component, const FileObjects& objects, std::string file, std::string where);

    [[nodiscard]] bool has(std::string_view name) const;
    // The raw value, for fields with a shape of their own; nullptr when absent.
    [[nodiscard]] const nlohmann::json* raw(std::string_view name);

    void read(std::string_view name, bool& out);
    void read(std::string_view name, int& out);
    void read(std::string_view name, float& out);
    void read(std::string_view name, double& out);
    void read(std::string_view name, std::string& out);
    void read(std::string_view name, Vec2& out);
    void read(std::string_view name, Vec3& out);
    void read(std::string_view name, Color& out);
    void read(std::string_view name, std::vector<std::string>& out);
    void read(std::string_view name, std::vector<float>& out);
    void read(std::string_view name, std::vector<Vec3>& out);

    template <class T>
    void read(std::string_view name, Ref<T>& out) {
        if (const nlohmann::json* v = raw(name)) out = resolveRef<T>(name, *v);
    }
    template <class T>
    void read(std::string_view name, std::vector<Ref<T>>& out) {
        const nlohmann::json* v = raw(name);
        if (!v) return;
        if (!v->is_array()) {
            fail(name, "expected a list of object paths");
            return;
        }
        out.clear();
        for (const auto& item : *v) out.push_back(resolveRef<T>(name, item));
    }

    // Names of fields present in the file that no read() asked for.
    [[nodiscard]] std::vector<std::string> unreadFields() const;
    [[nodiscard]] int errorCount() const { return errors_; }
    void fail(std::string_view name, std::string_view message);

private:
    GameObject* resolveObject(std::string_view name, const nlohmann::json& v);

    template <class T>
    Ref<T> resolveRef(std::string_view name, const nlohmann::json& v) {
        GameObject* g = resolveObject(name, v);
        if (!g) return {};
        if constexpr (std::is_same_v<T, GameObject>) {
            return g;
        } else {
            T* c = g->getComponent<T>();
            if (!c) fail(name, "the object '" + v.get<std::string>() + "' has no component of the field's type");
            return c;
        }
    }

    const nlohmann::json& component_;
    const FileObjects& objects_;
    std::string file_;
    std::string where_;
    std::vector<std::string> read_;
    int errors_ = 0;
};

}  // namespace engine
