#include "game/flight/PathInput.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/flight/Parking.h"

using engine::Vec3;

namespace {
constexpr std::string_view kPointerButton = "Fire1";
}

void PathInput::createPoint(const Vec3& point) {
    const Vec3 flat{point.x, kDrawnHeight, point.z};
    points.push_back(flat);
    // The airplane may have crashed or landed under the finger; its points then go nowhere.
    if (PathMover* mover = pathMover.get()) mover->addPath(PathMover::makePoint(flat, kDrawnWidth));
}

float PathInput::DistanceToLastPoint(const Vec3& point) const {
    if (points.empty()) return std::numeric_limits<float>::infinity();
    // Measured on the ground plane: the ray's hit lies on whatever it met first (a border strip's top
    // stands 2.5 above the drawn height), and a finger held still must add nothing wherever it rests.
    return distance(points.back(), Vec3{point.x, kDrawnHeight, point.z});
}

void PathInput::finishPath() {
    ClickBiplane = false;
    currentClick = nullptr;
    if (PathMover* mover = pathMover.get()) mover->isCheckFinish = true;
}

void PathInput::update() {
    engine::Engine& e = engine();
    const engine::Input& input = e.input();
    if (input.getButtonDown(kPointerButton)) {
        isFinish = false;
        points.clear();
    }
    if (input.getButton(kPointerButton)) {
        engine::Camera* camera = engine::Camera::main();
        if (!camera || isFinish) return;
        const engine::Ray ray = camera->screenPointToRay(input.pointerPosition(), e.screenWidth(), e.screenHeight());
        const std::optional<engine::RaycastHit> hit = e.raycast(ray);
        if (!hit || !hit->collider) return;
        engine::GameObject& touched = hit->collider->gameObject();
        if (touched.getComponent<Parking>()) {
            if (!ClickBiplane) return;
            finishPath();
            isFinish = true;
            return;
        }
        if (!ClickBiplane) {
            PathMover* mover = touched.getComponent<PathMover>();
            if (mover && !hasCurrentClick()) {
                ClickBiplane = true;
                pathMover = mover;
                currentClick = &touched;
                fastLineRenderer = mover->fastLineRenderer;
                // No rebuild here: the first drawn point, added below in this same frame, rebuilds the line.
                if (engine::PathLine* line = fastLineRenderer.get()) line->points.clear();
                mover->ResetPath();
            }
            if (!ClickBiplane) return;
        }
        if (DistanceToLastPoint(hit->point) > kMinSpacing) createPoint(hit->point);
        return;
    }
    if (input.getButtonUp(kPointerButton) && ClickBiplane) {
        isFinish = false;
        finishPath();
    }
}
