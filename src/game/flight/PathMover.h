#pragma once
// Flies the airplane's root object over the field, one queued point after another, and keeps the
// airplane's path line showing only the points still ahead.
//
// Two optional marks of the airplane template help the player draw: "pickRing", shown while the player
// draws this airplane's path (the drawing input switches it), and "pathTip", which the mover keeps on the
// end of the path line, turned along its last stretch and tinted like it, for as long as the line has an
// end away from the airplane.

#include <deque>

#include "engine/math/Math.h"
#include "engine/render/PathLine.h"
#include "engine/render/PathPoint.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "game/core/Notification.h"

class PathMover : public engine::Component {
public:
    static constexpr float kSpeed = 4.0f;
    static constexpr float kTurnFactor = 3.0f;
    static constexpr float kArrivalTolerance = 0.001f;
    static constexpr float kFlyInWidth = 0.5f;
    static constexpr float kLandingWidth = 0.3f;
    static constexpr int kRounded = 5;
    // The path tip is hidden while the end of the line lies closer than this to the airplane.
    static constexpr float kTipHideDistance = 1.0f;

    std::deque<engine::PathPoint> pathPoints;
    bool isCheckFinish = false;
    bool isPathCreate = false;
    engine::PathPoint currentPoint;
    engine::Vec3 target{};
    bool isMoveForward = false;
    engine::Ref<engine::PathLine> fastLineRenderer;
    engine::Ref<engine::GameObject> pickRing;
    engine::Ref<engine::GameObject> pathTip;

    // Declared for listeners but never raised: raising either would change play (an extra airplane from
    // the spawner's listener, an airplane that vanishes through Airplane's).
    Notification<> onSetPoints;
    Notification<> onCompletePath;

    // A white point with the smoothing every path of the game uses.
    [[nodiscard]] static engine::PathPoint makePoint(const engine::Vec3& position, float width);

    void fly(const engine::Vec3& to);
    void idemnaposadky(const engine::Vec3& position);
    void ResetPath();
    void addPath(const engine::PathPoint& point);
    void SetChekedFinish() { isCheckFinish = true; }
    [[nodiscard]] static engine::Quat LookRotation(const engine::Vec3& fwd, const engine::Vec3& up);
    void setTarget();
    bool ShouldSetDestination();
    bool checkFinishPath();

    void showPickRing(bool shown);
    // Gives every point still ahead, queued and on the line, this colour (the line is rebuilt).
    void tintPath(const engine::Color& color);

    // One frame of flight lasting `dt` seconds; update() runs it with the frame time.
    void step(float dt);

    void readFields(engine::FieldReader& reader) override;

protected:
    void update() override;

private:
    void showQueueOnLine();
    void placePathTip();

    // The tip's last turn and the stretch it was worked out from: the line's end stays put for many frames.
    engine::Vec3 tipAlong_{};
    engine::Quat tipTurn_{};
    bool tipTurnKnown_ = false;
};
