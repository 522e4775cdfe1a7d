#pragma once
// A camera: perspective or orthographic projection of the world onto the screen, and the way back
// from a screen point to a ray into the world. The camera looks along its object's +z.

#include "engine/math/Math.h"
#include "engine/math/Ray.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the visible height in world units
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color background{0.1f, 0.2f, 0.3f, 1.0f};
    int depth = 0;  // cameras draw in increasing depth

    // The active camera tagged "MainCamera" (the first found), or nullptr.
    [[nodiscard]] static Camera* main();

    [[nodiscard]] Mat4 viewMatrix() const;
    [[nodiscard]] Mat4 projectionMatrix(float aspect) const;
    [[nodiscard]] Mat4 viewProjection(float screenWidth, float screenHeight) const;

    // Pixels from the bottom left, and the distance in front of the camera as z.
    [[nodiscard]] Vec3 worldToScreenPoint(const Vec3& world, float screenWidth, float screenHeight) const;
    [[nodiscard]] Ray screenPointToRay(Vec2 screen, float screenWidth, float screenHeight) const;

    void readFields(FieldReader& reader) override;
};

}  // namespace engine
