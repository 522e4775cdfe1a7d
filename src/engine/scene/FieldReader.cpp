/*
 * Reads a component's fields from JSON into typed values and turns object paths into scene
 * objects. Each read() fetches its value through raw(), which also records the name, then checks
 * the JSON type before writing. A missing field or one of the wrong shape leaves the output as it
 * was, so the caller's defaults stand; only the wrong shape is reported, through fail(). Once the
 * reads are done, unreadFields() compares the recorded names with the keys present.
 */
#include "engine/scene/FieldReader.h"

#include <algorithm>

#include "engine/io/Log.h"

namespace engine {

// Splits the path at its first slash: "#Root/Child/Leaf" looks for a top object "Root", then asks
// it for "Child/Leaf". The first top object of that name decides the result, even when it has no
// such child and a later one of the same name does.
GameObject* FileObjects::resolve(std::string_view path) const {
    if (path.empty() || path.front() != '#') return nullptr;
    path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view top = path.substr(0, slash);
    for (GameObject* g : tops_) {
        if (g->name() != top) continue;
        if (slash == std::string_view::npos) return g;
        return g->findChild(path.substr(slash + 1));
    }
    return nullptr;
}

FieldReader::FieldReader(const nlohmann::json& component, const FileObjects& objects, std::string file,
                         std::string where)
    : component_(component), objects_(objects), file_(std::move(file)), where_(std::move(where)) {}

// Does not mark the field as read, so a field that is only tested here still shows up in
// unreadFields().
bool FieldReader::has(std::string_view name) const {
    return component_.is_object() && component_.find(name) != component_.end();
}

const nlohmann::json* FieldReader::raw(std::string_view name) {
    if (!component_.is_object()) return nullptr;
    auto it = component_.find(name);
    if (it == component_.end()) return nullptr;
    // Recorded before the caller checks the type, so a field with a bad value is reported once as
    // an error and not again as unread. An absent field is not recorded.
    read_.emplace_back(name);
    return &*it;
}

// Counts and logs the problem without throwing, so the remaining fields are still read.
void FieldReader::fail(std::string_view name, std::string_view message) {
    ++errors_;
    log::error(file_ + ": " + where_ + ", field '" + std::string(name) + "': " + std::string(message));
}

void FieldReader::read(std::string_view name, bool& out) {
    if (const auto* v = raw(name)) {
        if (v->is_boolean())
            out = v->get<bool>();
        else
            fail(name, "expected true or false");
    }
}

void FieldReader::read(std::string_view name, int& out) {
    if (const auto* v = raw(name)) {
        // A number written with a fraction part, even 3.0, is stored by the JSON library as
        // floating point and is refused here.
        if (v->is_number_integer())
            out = v->get<int>();
        else
            fail(name, "expected a whole number");
    }
}

void FieldReader::read(std::string_view name, float& out) {
    if (const auto* v = raw(name)) {
        // Whole numbers pass too, so both 2 and 2.5 are accepted.
        if (v->is_number())
            out = v->get<float>();
        else
            fail(name, "expected a number");
    }
}

void FieldReader::read(std::string_view name, double& out) {
    if (const auto* v = raw(name)) {
        if (v->is_number())
            out = v->get<double>();
        else
            fail(name, "expected a number");
    }
}

void FieldReader::read(std::string_view name, std::string& out) {
    if (const auto* v = raw(name)) {
        if (v->is_string())
            out = v->get<std::string>();
        else
            fail(name, "expected a text");
    }
}

namespace {
// Both bounds are inclusive. With a minimum of 0 an empty array passes, since all_of holds for an
// empty range.
bool numbers(const nlohmann::json& v, std::size_t minCount, std::size_t maxCount) {
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
    return std::all_of(v.begin(), v.end(), [](const nlohmann::json& x) { return x.is_number(); });
}
}  // namespace

void FieldReader::read(std::string_view name, Vec2& out) {
    if (const auto* v = raw(name)) {
        if (numbers(*v, 2, 2))
            out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
        else
            fail(name, "expected [x, y]");
    }
}

void FieldReader::read(std::string_view name, Vec3& out) {
    if (const auto* v = raw(name)) {
        if (numbers(*v, 3, 3))
            out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
        else
            fail(name, "expected [x, y, z]");
    }
}

// Accepts an array, whose numbers are taken unscaled, or a hex string, whose byte pairs are
// divided by 255. Any other form, including an array of the wrong length, falls through to the
// single fail() at the end.
void FieldReader::read(std::string_view name, Color& out) {
    const auto* v = raw(name);
    if (!v) return;
    if (numbers(*v, 3, 4)) {
        out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
               v->size() == 4 ? (*v)[3].get<float>() : 1.0f};
        return;
    }
    if (v->is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = v->get<std::string>();
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 1 and keeps that value when the string has only three pairs.
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            // `i` steps over the digit pairs after the '#', and i / 2 is the channel. For
            // "#ff8000" it takes 0, 2 and 4, giving 1, 128 / 255 (about 0.5) and 0; nine
            // characters add a fourth pass that ends at s[8].
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
                if (hi < 0 || lo < 0)
                    ok = false;
                else
                    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                out = {ch[0], ch[1], ch[2], ch[3]};
                return;
            }
        }
    }
    fail(name, "expected [r, g, b(, a)] or \"#rrggbb(aa)\"");
}

void FieldReader::read(std::string_view name, std::vector<std::string>& out) {
    const auto* v = raw(name);
    if (!v) return;
    // Every element is checked before `out` is touched, so one bad entry leaves the whole previous
    // list in place. An empty array is valid and empties the list.
    if (!v->is_array() || !std::all_of(v->begin(), v->end(), [](const auto& x) { return x.is_string(); })) {
        fail(name, "expected a list of texts");
        return;
    }
    out = v->get<std::vector<std::string>>();
}

void FieldReader::read(std::string_view name, std::vector<float>& out) {
    const auto* v = raw(name);
    if (!v) return;
    if (!numbers(*v, 0, SIZE_MAX)) {
        fail(name, "expected a list of numbers");
        return;
    }
    out = v->get<std::vector<float>>();
}

void FieldReader::read(std::string_view name, std::vector<Vec3>& out) {
    const auto* v = raw(name);
    if (!v) return;
    if (!v->is_array() || !std::all_of(v->begin(), v->end(), [](const auto& x) { return numbers(x, 3, 3); })) {
        fail(name, "expected a list of [x, y, z]");
        return;
    }
    // Cleared only after the whole list has passed, because the points are appended one by one.
    out.clear();
    for (const auto& p : *v) out.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
}

// Null and the empty string both mean "no object" and give nullptr without an error. Any other
// text must resolve, so a path lacking its leading '#' is reported just like one that names a
// missing object.
GameObject* FieldReader::resolveObject(std::string_view name, const nlohmann::json& v) {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) {
        fail(name, "expected an object path like \"#Root/Child\"");
        return nullptr;
    }
    const std::string& path = v.get_ref<const std::string&>();
    if (path.empty()) return nullptr;
    GameObject* g = objects_.resolve(path);
    if (!g) fail(name, "no object at '" + path + "' in this file");
    return g;
}

// Meaningful only after the component has done its reads, since any name raw() has not yet found
// counts as unread. The keys "type" and "enabled" are never listed.
std::vector<std::string> FieldReader::unreadFields() const {
    std::vector<std::string> out;
    if (!component_.is_object()) return out;
    for (auto it = component_.begin(); it != component_.end(); ++it) {
        const std::string& k = it.key();
        if (k == "type" || k == "enabled") continue;
        if (std::find(read_.begin(), read_.end(), k) == read_.end()) out.push_back(k);
    }
    return out;
}

}  // namespace engine
