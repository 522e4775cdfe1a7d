#pragma once
// The line object: an ordered list of path points that builds its flat ribbon when asked to.
// Airplanes carry one for the path the player drew; the renderer draws its mesh.

#include <vector>

#include "engine/render/LineMesh.h"
#include "engine/render/PathPoint.h"
#include "engine/scene/Component.h"

namespace engine {

class PathLine : public Component {
public:
    // Edited by the owner; the mesh follows on rebuild().
    std::vector<PathPoint> points;

    // The mesh is of the points as they are now; it is built when it is first asked for, so a line
    // rebuilt many times between two frames drawn (or with nothing drawing it) is built once (or never).
    void rebuild() {
        rebuiltFrom_ = points;
        meshStale_ = true;
        ++revision_;
    }
    void clearPoints() {
        points.clear();
        rebuild();
    }
    [[nodiscard]] const LineMesh& mesh() const {
        if (meshStale_) {
            mesh_.rebuild(rebuiltFrom_);
            meshStale_ = false;
        }
        return mesh_;
    }
    // Goes up on every rebuild, so a renderer can tell when to upload again.
    [[nodiscard]] unsigned revision() const { return revision_; }

private:
    // The points of the last rebuild, and the mesh of them once asked for (frame-loop thread only).
    std::vector<PathPoint> rebuiltFrom_;
    mutable LineMesh mesh_;
    mutable bool meshStale_ = false;
    unsigned revision_ = 0;
};

}  // namespace engine
