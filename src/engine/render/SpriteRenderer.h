#pragma once
// A picture laid flat on the field, seen from above: runway markings, hangars, trees, airplanes. It lies in
// the horizontal plane through the object's position, centred on it, turned with the object's heading
// (yaw) and sized in world units times the object's scale, so a tween of the scale makes it pulse.
// The engine only keeps what to draw; the front end rasterises the picture at its size on screen.

#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    // A picture resource path ("art/field/runway"); empty draws a plain rectangle of `color`.
    std::string sprite;
    // Width (along the object's right) and length (along its forward) in world units, before scale.
    Vec2 size{1.0f, 1.0f};
    // Multiplied with the picture's own colours; alpha fades it.
    Color color = Color::white();
    // Higher orders draw above lower ones; equal orders keep scene order.
    int sortingOrder = 0;

    void readFields(FieldReader& reader) override;
};

}  // namespace engine
