#include "game/flight/PathInput.h"

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/flight/Airplane.h"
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

float PathInput::reachDistance(const PathMover& mover, const engine::Ray& ray) {
    const Vec3 centre = mover.transform().position();
    if (std::abs(ray.direction.y) < 1e-6f) return std::numeric_limits<float>::infinity();
    const float along = (centre.y - ray.origin.y) / ray.direction.y;
    if (along < 0.0f) return std::numeric_limits<float>::infinity();
    const Vec3 crossing = ray.at(along);
    return std::hypot(crossing.x - centre.x, crossing.z - centre.z);
}

PathMover* PathInput::pickAirplane(const engine::Ray& ray) const {
    PathMover* nearest = nullptr;
    float nearestDistance = kPickRadius;
    for (PathMover* mover : engine().findObjectsOfType<PathMover>()) {
        const Airplane* plane = mover->gameObject().getComponentInChildren<Airplane>();
        // Landed in all but the last metres: grabbing it by accident would only lose it.
        if (plane && plane->isIdemNaPosadky) continue;
        const float d = reachDistance(*mover, ray);
        if (d < nearestDistance || (!nearest && d <= kPickRadius)) {
            nearest = mover;
            nearestDistance = d;
        }
    }
    return nearest;
}

void PathInput::startPath(PathMover& mover, engine::GameObject& touched) {
    ClickBiplane = true;
    pathMover = &mover;
    currentClick = &touched;
    fastLineRenderer = mover.fastLineRenderer;
    // No rebuild here: the first drawn point, added in this same frame, rebuilds the line.
    if (engine::PathLine* line = fastLineRenderer.get()) line->points.clear();
    mover.ResetPath();
    mover.showPickRing(true);
}

void PathInput::finishPath() {
    ClickBiplane = false;
    currentClick = nullptr;
    if (PathMover* mover = pathMover.get()) {
        mover->isCheckFinish = true;
        mover->showPickRing(false);
    }
}

void PathInput::update() {
    engine::Engine& e = engine();
    const engine::Input& input = e.input();
    if (e.time().timeScale <= 0.0f) {
        if (ClickBiplane) {
            isFinish = false;
            finishPath();
        }
        return;
    }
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
        // An airplane in reach wins over whatever lies under it, the landing zone included: the press
        // must start its path whichever part of its picture it lands on.
        if (!ClickBiplane && !hasCurrentClick()) {
            if (PathMover* mover = pickAirplane(ray)) {
                engine::GameObject& plane = mover->gameObject();
                startPath(*mover, plane);
                // The path starts on the airplane: where the ray met it, or its centre for a press beside it.
                createPoint(&touched == &plane ? hit->point : plane.transform().position());
                return;
            }
        }
        Parking* zone = touched.getComponent<Parking>();
        // Within the airplane's reach the pointer is still on the airplane, even where the zone lies under it.
        if (zone && ClickBiplane) {
            const PathMover* mover = pathMover.get();
            if (mover && reachDistance(*mover, ray) <= kPickRadius) zone = nullptr;
        }
        if (zone) {
            if (!ClickBiplane) return;
            finishPath();
            if (PathMover* mover = pathMover.get()) mover->tintPath(zone->pathColor);
            isFinish = true;
            return;
        }
        if (!ClickBiplane) {
            PathMover* mover = touched.getComponent<PathMover>();
            if (mover && !hasCurrentClick()) startPath(*mover, touched);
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
