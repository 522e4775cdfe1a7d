#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "support/Probe.h"

using namespace engine;
using testsupport::hookLog;
using testsupport::Probe;

namespace {
class GameObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        hookLog().clear();
        engine.components().add<Probe>("Probe");
    }
    Probe& probe(GameObject& g, const std::string& label) {
        Probe& p = g.addComponent<Probe>();
        // addComponent on an active object runs awake/enable at once, before the label is set.
        hookLog().clear();
        p.label = label;
        return p;
    }
    Engine engine;
};

void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST_F(GameObjectTest, HooksRunInTheDocumentedOrder) {
    GameObject& g = engine.createObject("A");
    Probe& p = g.addComponent<Probe>();
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"probe.awake", "probe.enable"}));
    hookLog().clear();
    p.label = "a";
    engine.tick(0.016);
    engine.tick(0.016);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"a.start", "a.update", "a.late", "a.update", "a.late"}));
    hookLog().clear();
    engine.destroy(&g);
    EXPECT_TRUE(hookLog().empty()) << "destroy is deferred to the end of the frame";
    engine.tick(0.016);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"a.update", "a.late", "a.disable", "a.destroy"}));
    EXPECT_EQ(engine.find("A"), nullptr);
}

TEST_F(GameObjectTest, DeactivationFollowsTheHierarchy) {
    GameObject& parent = engine.createObject("P");
    GameObject& child = engine.createObject("C", &parent);
    probe(parent, "p");
    Probe& c = probe(child, "c");
    parent.setActive(false);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"p.disable", "c.disable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(c.isActiveAndEnabled());
    hookLog().clear();
    engine.tick(0.016);
    EXPECT_TRUE(hookLog().empty()) << "inactive components get no per-frame hooks";
    parent.setActive(true);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"p.enable", "c.enable"}));
    hookLog().clear();
    c.setEnabled(false);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"c.disable"}));
}

TEST_F(GameObjectTest, AwakeWaitsForFirstActivation) {
    GameObject& g = engine.createObject("G");
    g.setActive(false);
    Probe& p = g.addComponent<Probe>();
    EXPECT_TRUE(hookLog().empty());
    p.label = "g";
    g.setActive(true);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"g.awake", "g.enable"}));
}

TEST_F(GameObjectTest, WorldTransformComposes) {
    GameObject& parent = engine.createObject("P");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& child = engine.createObject("C", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    // The parent's +z is the world's +x; scaled by 2.
    expectNear(child.transform().position(), {12, 0, 0});
    expectNear(child.transform().forward(), {1, 0, 0});
    child.transform().setPosition({10, 0, -4});
    expectNear(child.transform().localPosition(), {2, 0, 0});
    expectNear(child.transform().lossyScale(), {2, 2, 2});
}

TEST_F(GameObjectTest, ReparentKeepsLocalPlacementByDefault) {
    GameObject& a = engine.createObject("A");
    a.transform().setLocalPosition({5, 0, 0});
    GameObject& b = engine.createObject("B");
    b.transform().setLocalPosition({0, 0, 3});
    b.setParent(&a);
    expectNear(b.transform().localPosition(), {0, 0, 3});
    expectNear(b.transform().position(), {5, 0, 3});
    b.setParent(nullptr, /*keepWorld=*/true);
    expectNear(b.transform().position(), {5, 0, 3});
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(engine.activeScene()->rootCount(), 2u);
}

TEST_F(GameObjectTest, ReparentUnderInactiveParentDisables) {
    GameObject& hidden = engine.createObject("Hidden");
    hidden.setActive(false);
    GameObject& g = engine.createObject("G");
    probe(g, "g");
    g.setParent(&hidden);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"g.disable"}));
}

TEST_F(GameObjectTest, FindByNamePathTagAndType) {
    GameObject& canvas = engine.createObject("Canvas");
    GameObject& panel = engine.createObject("TopPanel", &canvas);
    GameObject& other = engine.createObject("TopPanel");
    other.setActive(false);
    panel.setTag("Player");
    Probe& p = panel.addComponent<Probe>();
    EXPECT_EQ(engine.find("TopPanel"), &panel);
    EXPECT_EQ(engine.find("Canvas/TopPanel"), &panel);
    EXPECT_EQ(engine.find("Nope"), nullptr);
    EXPECT_EQ(engine.findWithTag("Player"), &panel);
    EXPECT_EQ(engine.findObjectOfType<Probe>(), &p);
    EXPECT_EQ(canvas.getComponentInChildren<Probe>(), &p);
    EXPECT_EQ(canvas.getComponent<Probe>(), nullptr);
    canvas.setActive(false);
    EXPECT_EQ(engine.find("TopPanel"), nullptr) << "inactive objects are not found by name";
    EXPECT_EQ(engine.findObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(engine.findObjectOfType<Probe>(/*includeInactive=*/true), &p);
    EXPECT_EQ(canvas.getComponentInChildren<Probe>(/*includeInactive=*/true), &p);
}

TEST_F(GameObjectTest, LastSiblingOrdering) {
    GameObject& root = engine.createObject("Root");
    GameObject& a = engine.createObject("a", &root);
    GameObject& b = engine.createObject("b", &root);
    GameObject& c = engine.createObject("c", &root);
    a.setAsLastSibling();
    EXPECT_EQ(root.child(0), &b);
    EXPECT_EQ(root.child(2), &a);
    EXPECT_EQ(a.siblingIndex(), 2u);
    c.setAsFirstSibling();
    EXPECT_EQ(root.child(0), &c);
}

TEST_F(GameObjectTest, RefsReadEmptyOnlyAfterTheDeferredDestroy) {
    GameObject& g = engine.createObject("G");
    GameObject& child = engine.createObject("Child", &g);
    Probe& p = child.addComponent<Probe>();
    Ref<GameObject> rg = &g;
    Ref<Probe> rp = &p;
    engine.destroy(&g);
    EXPECT_TRUE(rg && rp);
    EXPECT_TRUE(g.isDestroyRequested());
    engine.tick(0.016);
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rp) << "components on children go with their object";
}

TEST_F(GameObjectTest, DestroyingAComponentKeepsItsObject) {
    GameObject& g = engine.createObject("G");
    Probe& p = probe(g, "p");
    engine.destroy(&p);
    engine.tick(0.016);
    EXPECT_EQ(g.getComponent<Probe>(), nullptr);
    EXPECT_EQ(engine.find("G"), &g);
    // Destroyed before its first frame: it never starts.
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"p.disable", "p.destroy"}));
}

TEST_F(GameObjectTest, ComponentsAddedDuringAFrameStartNextFrame) {
    struct Spawner : Component {
        bool spawned = false;
        void update() override {
            if (spawned) return;
            spawned = true;
            Probe& q = engine().createObject("New").addComponent<Probe>();
            q.label = "new";
        }
    };
    engine.createObject("S").addComponent<Spawner>();
    engine.tick(0.016);
    hookLog().clear();
    engine.tick(0.016);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"new.start", "new.update", "new.late"}));
}
