/*
 * Maps world points to the screen and screen points back to rays. The matrices are rebuilt from
 * the transform and the public fields on each call, so a changed field takes effect at once with
 * nothing to invalidate. Both directions share viewProjection, so they agree only when given the
 * same screen size.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

namespace engine {

Camera* Camera::main() {
    Engine* e = Engine::currentOrNull();
    if (!e) return nullptr;
    for (GameObject* g : e->findAllWithTag("MainCamera"))
        if (auto* c = g->getComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

Mat4 Camera::viewMatrix() const {
    return Mat4::view(transform().position(), transform().rotation());
}

Mat4 Camera::projectionMatrix(float aspect) const {
    return orthographic ? Mat4::orthographic(orthographicSize, aspect, nearClip, farClip)
                        : Mat4::perspective(fieldOfView, aspect, nearClip, farClip);
}

Mat4 Camera::viewProjection(float screenWidth, float screenHeight) const {
    // A screen without height gets a square aspect instead of a division by zero.
    float aspect = screenHeight > 0 ? screenWidth / screenHeight : 1.0f;
    return projectionMatrix(aspect) * viewMatrix();
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, float screenWidth, float screenHeight) const {
    Vec3 ndc = viewProjection(screenWidth, screenHeight).project(world);
    Vec3 local = viewMatrix().transformPoint(world);
    // Maps -1..1 to pixels: ndc.x = 0.5 on a width of 800 gives 600. Depth comes from view space,
    // in world units, and is negative behind the camera.
    return {(ndc.x + 1.0f) * 0.5f * screenWidth, (ndc.y + 1.0f) * 0.5f * screenHeight, local.z};
}

Ray Camera::screenPointToRay(Vec2 screen, float screenWidth, float screenHeight) const {
    float nx = screenWidth > 0 ? screen.x / screenWidth * 2.0f - 1.0f : 0.0f;
    float ny = screenHeight > 0 ? screen.y / screenHeight * 2.0f - 1.0f : 0.0f;
    Mat4 inv = viewProjection(screenWidth, screenHeight).inverse();
    // Unprojecting one pixel at two depths serves both projections; the ray starts at nearPoint,
    // not at the camera's position.
    Vec3 nearPoint = inv.project({nx, ny, -1.0f});
    Vec3 farPoint = inv.project({nx, ny, 1.0f});
    return {nearPoint, (farPoint - nearPoint).normalized()};
}

void Camera::readFields(FieldReader& r) {
    r.read("fieldOfView", fieldOfView);
    r.read("orthographic", orthographic);
    r.read("orthographicSize", orthographicSize);
    r.read("nearClip", nearClip);
    r.read("farClip", farClip);
    r.read("background", background);
    r.read("depth", depth);
}

}  // namespace engine
