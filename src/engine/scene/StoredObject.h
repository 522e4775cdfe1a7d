#pragma once
// Building scene objects from the JSON of a scene or stored-object file (format in FieldReader.h).

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace engine {

// Objects nested deeper than this (a top-level object is at depth 1) make the whole file an error: the
// file is refused with its name and the path of the first object past the limit.
inline constexpr int kMaxObjectNesting = 256;

struct BuiltObjects {
    // Detached trees: components exist and their fields are read, but no hook has run yet.
    std::vector<std::unique_ptr<GameObject>> tops;
    int errors = 0;
    // The file as a whole was refused (objects nested too deep); `tops` is empty.
    bool refused = false;
};

// `objects` is the file's list of top-level objects. Problems are logged naming `file`, the object
// path and the field; a broken part is skipped, never a crash. Nesting past kMaxObjectNesting refuses
// the file.
[[nodiscard]] BuiltObjects buildObjects(const nlohmann::json& objects, const std::string& file,
                                        const ComponentRegistry& registry);
// The same for top-level objects given one by one (a stored object's one "object", not copied into a list).
[[nodiscard]] BuiltObjects buildObjects(const std::vector<const nlohmann::json*>& objects, const std::string& file,
                                        const ComponentRegistry& registry);

// The list of top-level objects of a file: a scene's "objects", a stored object's "object", or a bare
// object or list. nullptr (with a log line) when the file has none, nests its objects deeper than
// kMaxObjectNesting, or (for a single object, which is copied) nests any value absurdly deep.
[[nodiscard]] const nlohmann::json* topObjectsOf(const nlohmann::json& file, nlohmann::json& scratch,
                                                 const std::string& fileName);

// Where topObjectsOf finds the top-level objects, without copying anything: the file's list (`list`), or
// its one object (`single`). Both null, after the same checks and log lines, when topObjectsOf gives null.
struct TopObjects {
    const nlohmann::json* list = nullptr;
    const nlohmann::json* single = nullptr;
    [[nodiscard]] bool found() const { return list || single; }
};
[[nodiscard]] TopObjects findTopObjects(const nlohmann::json& file, const std::string& fileName);

}  // namespace engine
