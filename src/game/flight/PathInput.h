#pragma once
// Turns the pointer into flight paths: a press on an airplane starts a new path for it, moving over the
// field adds points under the pointer, and lifting the pointer or reaching the landing zone finishes it.

#include <vector>

#include "engine/math/Math.h"
#include "engine/render/PathLine.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/flight/PathMover.h"

class PathInput : public engine::Component {
public:
    static constexpr float kMinSpacing = 2.0f;
    static constexpr float kDrawnHeight = -0.5f;
    static constexpr float kDrawnWidth = 0.9f;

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

protected:
    void update() override;

private:
    void finishPath();
};
