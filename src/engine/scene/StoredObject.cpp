/*
 * Turns parsed JSON into GameObject trees and finds the top-level objects in the document shapes
 * it accepts. Building takes two passes: Builder first makes all objects and queues each component
 * with its JSON, then reads the component fields once every object exists, so a reference may name
 * an object that comes later in the file. Nesting is checked before building because build()
 * recurses. A bad entry or field is logged and counted while the rest is still built, but too deep
 * nesting refuses the whole file. The queue points into the JSON, which must stay unchanged until
 * the fields are read.
 */
#include "engine/scene/StoredObject.h"

#include "engine/io/Log.h"
#include "engine/scene/FieldReader.h"

namespace engine {

namespace {

// The path of the first object nested deeper than kMaxObjectNesting below the given top-level objects,
// or empty. The walk keeps its own stack: a file may nest far deeper than the call stack could follow.
std::string tooDeepAt(const std::vector<const nlohmann::json*>& tops) {
    // Parents are linked by index, not by pointer, because `seen` moves its nodes as it grows.
    struct Node {
        const nlohmann::json* object;
        int depth;
        std::size_t parent;  // index in `seen`; `none` for a top-level object
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<Node> seen;
    std::vector<std::size_t> pending;
    auto visit = [&](const nlohmann::json& o, int depth, std::size_t parent) {
        if (!o.is_object()) return;  // the builder reports entries that are not objects
        seen.push_back({&o, depth, parent});
        pending.push_back(seen.size() - 1);
    };
    for (const nlohmann::json* top : tops) visit(*top, 1, none);
    // The entry added last is taken first, so if several objects lie too deep, the one reported
    // may be a later one in the file.
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        // A copy, since visit() below adds to `seen` and could leave a reference dangling.
        const Node node = seen[at];
        // Top-level objects have depth 1. With a limit of 3, A/B/C would pass and a child D of C
        // would be reported as A/B/C/D.
        if (node.depth > kMaxObjectNesting) {
            std::vector<std::string> names;
            // Climbs from the deep object to its top, so the names come out in reverse and are
            // joined from the back.
            for (std::size_t i = at; i != none; i = seen[i].parent) {
                const nlohmann::json& o = *seen[i].object;
                auto name = o.find("name");
                names.push_back(name != o.end() && name->is_string() ? name->get<std::string>() : "GameObject");
            }
            std::string path;
            for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
            return path;
        }
        auto children = node.object->find("children");
        if (children == node.object->end() || !children->is_array()) continue;
        for (const nlohmann::json& child : *children) visit(child, node.depth + 1, at);
    }
    return {};
}

// Logs and returns true when the objects nest too deep.
bool refuseTooDeep(const std::vector<const nlohmann::json*>& tops, const std::string& file) {
    const std::string path = tooDeepAt(tops);
    if (path.empty()) return false;
    log::error(file + ": " + path + ": objects nested deeper than " + std::to_string(kMaxObjectNesting) +
               " levels; the file is refused");
    return true;
}

// JSON values (lists, objects) nested deeper than this anywhere in a stored object refuse the file too:
// every object level of a file takes two (the object and its "children" list), and fields a few more.
constexpr int kMaxValueNesting = 4 * kMaxObjectNesting;

// Whether `value` nests lists and objects deeper than `limit`, walking without recursion.
bool nestsDeeperThan(const nlohmann::json& value, int limit) {
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [v, depth] = pending.back();
        pending.pop_back();
        // Plain values add no level: [[1]] has depth 2, so it passes a limit of 2 and exceeds a
        // limit of 1.
        if (!v->is_structured()) continue;
        if (depth > limit) return true;
        for (const nlohmann::json& inner : *v) pending.emplace_back(&inner, depth + 1);
    }
    return false;
}

// The pointers lead into `list`, which must outlive them. Anything but an array gives an empty
// result, so the depth check lets it through and buildObjects reports it.
std::vector<const nlohmann::json*> entriesOf(const nlohmann::json& list) {
    std::vector<const nlohmann::json*> out;
    if (list.is_array())
        for (const nlohmann::json& o : list) out.push_back(&o);
    return out;
}

// Owns nothing: the component belongs to its object and the data to the document, and both must
// last until readFields().
struct PendingComponent {
    Component* component;
    const nlohmann::json* data;
    std::string where;
};

// Call build() for each top-level object first, then readFields() once; errors() sums up both
// passes. The file name and registry are held by reference and must outlive the builder.
class Builder {
public:
    Builder(const std::string& file, const ComponentRegistry& registry) : file_(file), registry_(registry) {}

    // Returns a detached object, or nullptr for an entry that is not a JSON object. The recursion
    // follows the file's nesting, so the depth must have been checked beforehand.
    std::unique_ptr<GameObject> build(const nlohmann::json& o, const std::string& parentPath) {
        if (!o.is_object()) {
            error(parentPath.empty() ? "top level" : parentPath, "an object entry is not a JSON object; skipped");
            return nullptr;
        }
        std::string name = "GameObject";
        if (auto it = o.find("name"); it != o.end()) {
            if (it->is_string())
                name = it->get<std::string>();
            else
                error(parentPath, "object name is not a text");
        }
        // Used in messages: "TopPanel" below "Canvas" becomes "Canvas/TopPanel". Until the name is
        // known, errors can only point to the parent's path.
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        auto g = std::make_unique<GameObject>(name);
        readTransform(*g, o, path);
        if (auto it = o.find("tag"); it != o.end()) {
            if (it->is_string())
                g->setTag(it->get<std::string>());
            else
                error(path, "field 'tag': expected a text");
        }
        if (auto it = o.find("layer"); it != o.end()) {
            if (it->is_number_integer())
                g->setLayer(it->get<int>());
            else
                error(path, "field 'layer': expected a whole number");
        }
        if (auto it = o.find("active"); it != o.end()) {
            if (it->is_boolean())
                g->initActiveFlag(it->get<bool>());
            else
                error(path, "field 'active': expected true or false");
        }
        if (auto it = o.find("components"); it != o.end()) {
            if (!it->is_array()) {
                error(path, "field 'components': expected a list");
            } else {
                // Queued before the children are built, so a parent's components get their fields
                // read before those of its children.
                for (const auto& c : *it) addComponent(*g, c, path);
            }
        }
        if (auto it = o.find("children"); it != o.end()) {
            if (!it->is_array()) {
                error(path, "field 'children': expected a list");
            } else {
                // Each child is complete with its own subtree before it is adopted; skipped
                // entries leave no place behind.
                for (const auto& ch : *it)
                    if (auto child = build(ch, path)) g->adopt(std::move(child));
            }
        }
        return g;
    }

    // Needs every top-level object in `objects` already, or references to the absent ones would
    // not resolve.
    void readFields(const FileObjects& objects) {
        for (const PendingComponent& p : pending_) {
            FieldReader reader(*p.data, objects, file_, p.where);
            p.component->readFields(reader);
            errors_ += reader.errorCount();
            // An unknown field is logged as a warning yet counts as an error. A component that
            // asks for a field only under some condition gets it reported here when the condition
            // does not hold.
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
        // Returns true only when `out` was filled, so an absent or malformed field leaves the
        // transform's default alone; only the malformed one is logged.
        auto vec = [&](const char* key, Vec3& out) {
            auto it = o.find(key);
            if (it == o.end()) return false;
            // The size is tested before indexing, because reading past the end of a const JSON
            // array is undefined.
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
        // contains() guards the lookups after it: operator[] on a const JSON object requires the
        // key to exist.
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
            if (it->is_boolean())
                comp->setEnabled(it->get<bool>());
            else
                error(path + " " + type, "field 'enabled': expected true or false");
        }
        // Hooks are held back because the fields are not read yet and a hook would see only
        // defaults. The caller brings the components up later.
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
    if (!objects.is_array()) {
        log::error(file + ": expected a list of objects");
        BuiltObjects out;
        out.errors = 1;
        return out;
    }
    return buildObjects(entriesOf(objects), file, registry);
}

BuiltObjects buildObjects(const std::vector<const nlohmann::json*>& objects, const std::string& file,
                          const ComponentRegistry& registry) {
    BuiltObjects out;
    Builder builder(file, registry);
    FileObjects index;
    // Comes before the first build(), so a refused file yields no objects at all.
    if (refuseTooDeep(objects, file)) {
        out.errors = 1;
        out.refused = true;
        return out;
    }
    for (const nlohmann::json* o : objects)
        if (auto g = builder.build(*o, "")) {
            // The index keeps a plain pointer, which stays good when ownership moves to out.tops.
            // Skipped entries appear in neither, so tops can be shorter than the input.
            index.addTop(g.get());
            out.tops.push_back(std::move(g));
        }
    builder.readFields(index);
    out.errors = builder.errors();
    return out;
}

// At most one of the two result pointers is set, and it leads into `file`; both are null after a
// refusal or an unknown shape. An "objects" entry wins over "object", and a document with a "name"
// counts as a single object itself.
TopObjects findTopObjects(const nlohmann::json& file, const std::string& fileName) {
    // Checked before anything is copied: copying a document follows its nesting on the call stack.
    auto list = [&](const nlohmann::json& objects) -> TopObjects {
        if (refuseTooDeep(entriesOf(objects), fileName)) return {};
        return {&objects, nullptr};
    };
    auto single = [&](const nlohmann::json& object) -> TopObjects {
        if (refuseTooDeep({&object}, fileName)) return {};
        // Only a single object is copied later, by topObjectsOf(), so only it needs its field
        // values checked as well. An object at level 3 already sits at value depth 5, counting the
        // two "children" lists above it.
        if (nestsDeeperThan(object, kMaxValueNesting)) {
            log::error(fileName + ": values nested deeper than " + std::to_string(kMaxValueNesting) +
                       " levels; the file is refused");
            return {};
        }
        return {nullptr, &object};
    };
    if (file.is_array()) return list(file);
    if (file.is_object()) {
        if (auto it = file.find("objects"); it != file.end()) return list(*it);
        if (auto it = file.find("object"); it != file.end()) return single(*it);
        if (file.contains("name")) return single(file);
    }
    log::error(fileName + ": holds no \"objects\" list and no \"object\"");
    return {};
}

// The result points into `file` or `scratch`, so both must outlive its use. On nullptr the reason
// has already been logged.
const nlohmann::json* topObjectsOf(const nlohmann::json& file, nlohmann::json& scratch, const std::string& fileName) {
    const TopObjects tops = findTopObjects(file, fileName);
    if (tops.list) return tops.list;
    if (!tops.single) return nullptr;
    // Wrapping the single object in a one-element list lets callers handle both shapes alike;
    // `scratch` is left untouched when the file has a list.
    scratch = nlohmann::json::array({*tops.single});
    return &scratch;
}

}  // namespace engine
