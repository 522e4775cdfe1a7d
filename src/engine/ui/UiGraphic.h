#pragma once
// The visible elements of the user interface: pictures, raw pictures and texts. Each fills its
// object's rectangle (UiRect.h). The engine only keeps what to draw; the front end draws it from
// collectDrawItems (UiEventSystem.h).

#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

// What every visible element has: a colour, a fade factor, and whether it catches the pointer.
class UiGraphic : public Component {
public:
    Color color = Color::white();
    // A factor on top of the colour's alpha, so a fade can run without losing the authored colour
    // (a window's dimming backdrop fades this while its colour stays as set in the template).
    float fadeMultiplier = 1.0f;
    // Whether a press on this element is caught here (and stops at it) or passes to what lies below.
    bool raycastTarget = true;

    void readFields(FieldReader& reader) override;
};

// A picture from a sprite resource ("art/ui/button"), optionally only partly drawn (progress bars,
// radial timers).
class UiImage : public UiGraphic {
public:
    enum class FillMethod {
        None,        // the whole picture; fillAmount is ignored
        Horizontal,  // from the left edge, fillAmount of the width
        Vertical,    // from the bottom edge, fillAmount of the height
        Radial,      // a clockwise sweep from 12 o'clock about the centre, fillAmount of the full turn
    };
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    // The frame of a plain panel (no sprite, no fill): corners rounded by `cornerRadius`, a border
    // `borderWidth` wide inside the rectangle in `borderColor`, and a soft shadow reaching `shadowSize`
    // below the rectangle. Reference units, scaled like the rectangle; 0 leaves each out. The border's
    // alpha is multiplied by the groups and the fade multiplier like the colour's.
    float cornerRadius = 0.0f;
    float borderWidth = 0.0f;
    Color borderColor = Color::black();
    float shadowSize = 0.0f;

    // "fillMethod" is one of "None", "Horizontal", "Vertical", "Radial".
    void readFields(FieldReader& reader) override;
};

// A texture shown as it is, with a part of it chosen by `uvRect` (for pictures that do not come from
// the packaged sprites, such as an advertisement's image).
class UiRawImage : public UiGraphic {
public:
    std::string texture;
    // x, y, width, height in texture space 0..1, origin bottom left.
    Vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    // "uvRect" is [x, y, width, height].
    void readFields(FieldReader& reader) override;
};

// A line or block of text. Texts do not catch the pointer unless told to, so a label never steals the
// press from the button it sits on.
class UiText : public UiGraphic {
public:
    enum class Alignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
    UiText() { raycastTarget = false; }

    std::string text;
    // The localisation identifier the game resolves into `text`; the engine only keeps it.
    std::string textId;
    std::string font;        // a font resource path; empty for the front end's default font
    float fontSize = 36.0f;  // reference units, scaled with the canvas and the element like its rectangle
    Alignment alignment = Alignment::Center;

    // "alignment" is one of the enum's names: "TopLeft", "Top", ..., "Center", ..., "BottomRight".
    void readFields(FieldReader& reader) override;
};

}  // namespace engine
