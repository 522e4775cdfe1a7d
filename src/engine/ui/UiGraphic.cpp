/*
 * Reads the authored fields of pictures, raw pictures and texts out of a FieldReader into their
 * public members. Each derived readFields runs UiGraphic's first, so colour, fade and pointer
 * catching are handled in one place. Enum fields go through readEnum and a name table, and a bad
 * value is reported to the reader while the member keeps what it had.
 */
#include "engine/ui/UiGraphic.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "engine/scene/FieldReader.h"

namespace engine {

namespace {

// Reads a text field into an enum by its name table; an unknown name is reported and leaves the value.
template <class E, std::size_t N>
void readEnum(FieldReader& reader, std::string_view field, const std::pair<const char*, E> (&names)[N], E& out) {
    // An absent field is no error: the member keeps its default.
    if (!reader.has(field)) return;
    std::string name;
    reader.read(field, name);
    const auto* it = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return name == n.first; });
    if (it == std::end(names))
        reader.fail(field, "unknown value '" + name + "'");
    else
        out = it->second;
}

// Names are matched exactly, case included; a new enum value cannot be read until it has a row
// here.
constexpr std::pair<const char*, UiImage::FillMethod> kFillMethods[] = {
    {"None", UiImage::FillMethod::None},
    {"Horizontal", UiImage::FillMethod::Horizontal},
    {"Vertical", UiImage::FillMethod::Vertical},
    {"Radial", UiImage::FillMethod::Radial},
};

using A = UiText::Alignment;
constexpr std::pair<const char*, A> kAlignments[] = {
    {"TopLeft", A::TopLeft},         {"Top", A::Top},     {"TopRight", A::TopRight},     {"Left", A::Left},
    {"Center", A::Center},           {"Right", A::Right}, {"BottomLeft", A::BottomLeft}, {"Bottom", A::Bottom},
    {"BottomRight", A::BottomRight},
};

}  // namespace

void UiGraphic::readFields(FieldReader& reader) {
    reader.read("color", color);
    reader.read("fadeMultiplier", fadeMultiplier);
    reader.read("raycastTarget", raycastTarget);
}

void UiImage::readFields(FieldReader& reader) {
    UiGraphic::readFields(reader);
    reader.read("sprite", sprite);
    readEnum(reader, "fillMethod", kFillMethods, fillMethod);
    reader.read("fillAmount", fillAmount);
    reader.read("cornerRadius", cornerRadius);
    reader.read("borderWidth", borderWidth);
    reader.read("borderColor", borderColor);
    reader.read("shadowSize", shadowSize);
}

void UiRawImage::readFields(FieldReader& reader) {
    UiGraphic::readFields(reader);
    reader.read("texture", texture);
    if (reader.has("uvRect")) {
        std::vector<float> v;
        // A read that already reported an error must not be reported a second time as a wrong
        // length, so the count before it is compared below. A list of three numbers that reads
        // without error gets the length message, and uvRect stays as it was.
        const int errorsBefore = reader.errorCount();
        reader.read("uvRect", v);
        if (v.size() == 4)
            uvRect = {v[0], v[1], v[2], v[3]};
        else if (reader.errorCount() == errorsBefore)
            reader.fail("uvRect", "expected [x, y, width, height]");
    }
}

void UiText::readFields(FieldReader& reader) {
    // The constructor has already set raycastTarget to false; this call is where a text can be
    // told to catch the pointer.
    UiGraphic::readFields(reader);
    reader.read("text", text);
    reader.read("textId", textId);
    reader.read("font", font);
    reader.read("fontSize", fontSize);
    readEnum(reader, "alignment", kAlignments, alignment);
}

}  // namespace engine
