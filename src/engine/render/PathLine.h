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

    void rebuild() {
        mesh_.rebuild(points);
        ++revision_;
    }
    void clearPoints() {
        points.clear();
        rebuild();
    }
    [[nodiscard]] const LineMesh& mesh() const { return mesh_; }
    // Goes up on every rebuild, so a renderer can tell when to upload again.
    [[nodiscard]] unsigned revision() const { return revision_; }

private:
    LineMesh mesh_;
    unsigned revision_ = 0;
};

}  // namespace engine
