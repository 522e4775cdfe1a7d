#pragma once
// Turns the pointer into flight paths: a press on an airplane starts a new path for it, moving over the
// field adds points under the pointer, and lifting the pointer or reaching the landing zone finishes it.
//
// A press reaches an airplane when it lands within kPickRadius of the airplane's centre (measured on the
// airplane's flight height, whatever the ray meets first), the nearest one when several are in reach; an
// airplane already on its landing approach is only reached by a press on its own collider. The pick area
// is this test alone: it has no collider, so it takes no part in contacts; within it the pointer is on the
// airplane, so the landing zone under it does not end the path being drawn. While the path is drawn the
// airplane shows its pick ring; a path that reaches the landing zone takes the zone's colour.
//
// While the game time stands still (the exit dialog pauses the level) the pointer belongs to the dialog:
// nothing is drawn, and a path being drawn is finished where it stands.

#include <vector>

#include "engine/math/Math.h"
#include "engine/math/Ray.h"
#include "engine/render/PathLine.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/flight/PathMover.h"

class PathInput : public engine::Component {
public:
    static constexpr float kMinSpacing = 2.0f;
    static constexpr float kDrawnHeight = -0.5f;
    static constexpr float kDrawnWidth = 0.9f;
    // 36 px at 540x960: a finger's width on a phone.
    static constexpr float kPickRadius = 2.0f;

    std::vector<engine::Vec3> points;
    bool ClickBiplane = false;
    engine::Ref<PathMover> pathMover;
    // "None" is an unset reference, not a dead one: see hasCurrentClick().
    engine::Ref<engine::GameObject> currentClick;
    bool isFinish = false;
    engine::Ref<engine::PathLine> fastLineRenderer;

    void createPoint(const engine::Vec3& point);
    // On the ground plane: the height of `point` does not count.
    [[nodiscard]] float DistanceToLastPoint(const engine::Vec3& point) const;
    // True while a touched object is remembered, even if that airplane has since been destroyed.
    [[nodiscard]] bool hasCurrentClick() const { return currentClick.id().valid(); }
    // The mover of the airplane whose centre lies nearest to the ray where it crosses that airplane's
    // height, within kPickRadius; airplanes on their landing approach are left out. nullptr when none.
    [[nodiscard]] PathMover* pickAirplane(const engine::Ray& ray) const;
    // How far from the airplane's centre the ray crosses its flight height, on the ground plane.
    [[nodiscard]] static float reachDistance(const PathMover& mover, const engine::Ray& ray);

protected:
    void update() override;

private:
    void startPath(PathMover& mover, engine::GameObject& touched);
    void finishPath();
};
