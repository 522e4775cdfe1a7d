#include <gtest/gtest.h>

#include <vector>

#include "engine/render/PathLine.h"

using namespace engine;

namespace {

PathPoint linePoint(float x, float z) {
    return PathPoint{{x, 0.0f, z}, 0.8f, Color::white(), 3};
}

void expectSameMesh(const LineMesh& a, const LineMesh& b) {
    ASSERT_EQ(a.vertices().size(), b.vertices().size());
    ASSERT_EQ(a.indices(), b.indices());
    for (std::size_t i = 0; i < a.vertices().size(); ++i) {
        EXPECT_EQ(a.vertices()[i].position.x, b.vertices()[i].position.x) << i;
        EXPECT_EQ(a.vertices()[i].position.z, b.vertices()[i].position.z) << i;
    }
}

}  // namespace

// The mesh is of the points as they were at the last rebuild: points edited since, and not rebuilt yet,
// are not in it, however late the mesh is first asked for.
TEST(PathLineTest, TheMeshIsOfThePointsAtTheLastRebuild) {
    const std::vector<PathPoint> first = {linePoint(0, 0), linePoint(4, 0), linePoint(4, 3)};
    const std::vector<PathPoint> second = {linePoint(0, 0), linePoint(0, 5), linePoint(-3, 5), linePoint(-3, 9)};
    LineMesh ofFirst, ofSecond;
    ofFirst.rebuild(first);
    ofSecond.rebuild(second);
    ASSERT_NE(ofFirst.vertices().size(), ofSecond.vertices().size()) << "the two ways must give different meshes";

    PathLine line;
    line.points = first;
    line.rebuild();
    const unsigned afterFirst = line.revision();
    line.points = second;  // edited, not rebuilt
    expectSameMesh(line.mesh(), ofFirst);
    EXPECT_EQ(line.revision(), afterFirst);

    line.rebuild();
    EXPECT_GT(line.revision(), afterFirst);
    expectSameMesh(line.mesh(), ofSecond);

    line.clearPoints();
    EXPECT_TRUE(line.mesh().empty());
}
