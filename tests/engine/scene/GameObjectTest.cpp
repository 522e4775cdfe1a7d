/*
 * Exercises game objects through a real Engine: the hooks their components receive, active state,
 * transforms, parenting, lookup, deferred destruction and the order of children. Probe components
 * write "label.hook" entries to one shared log, which the tests clear before a step and compare as
 * a whole after it, so a missing, extra or misplaced hook fails alike. Frames pass only when a
 * test calls tick, and that is also when objects handed to destroy go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "support/Probe.h"

using namespace engine;
using testsupport::hookLog;
using testsupport::Probe;

namespace {
class GameObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is not part of the fixture, so entries left by an earlier test would otherwise
        // show up in this one.
        hookLog().clear();
        engine.components().add<Probe>("Probe");
    }
    // Gives a labelled probe and an empty log. Entries of probes made earlier are wiped too, so
    // make the probes first and take the steps under test afterwards.
    Probe& probe(GameObject& g, const std::string& label) {
        Probe& p = g.addComponent<Probe>();
        // addComponent on an active object runs awake/enable at once, before the label is set.
        hookLog().clear();
        p.label = label;
        return p;
    }
    Engine engine;
};

// Compares floats by their bits, which is stricter than ==: 0.0 and -0.0 count as different, and a
// NaN equals another with the same bits.
std::vector<std::uint32_t> bitsOf(std::initializer_list<float> values) {
    std::vector<std::uint32_t> out;
    for (float v : values) {
        std::uint32_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        out.push_back(b);
    }
    return out;
}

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
    // Two ticks show that start comes once, ahead of the first update, while update and late
    // repeat in each frame.
    engine.tick(0.016);
    engine.tick(0.016);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"a.start", "a.update", "a.late", "a.update", "a.late"}));
    hookLog().clear();
    engine.destroy(&g);
    EXPECT_TRUE(hookLog().empty()) << "destroy is deferred to the end of the frame";
    engine.tick(0.016);
    // The object still gets its full last frame: update and late run before disable and destroy.
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"a.update", "a.late", "a.disable", "a.destroy"}));
    EXPECT_EQ(engine.find("A"), nullptr);
}

TEST_F(GameObjectTest, DeactivationFollowsTheHierarchy) {
    GameObject& parent = engine.createObject("P");
    GameObject& child = engine.createObject("C", &parent);
    probe(parent, "p");
    Probe& c = probe(child, "c");
    // The parent's hooks come before the child's. Only the parent's own flag changes; the child
    // keeps activeSelf and is inactive just through the hierarchy, which is why it comes back by
    // itself when the parent does.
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
    // Nothing has run yet on the inactive object, so the label set next is already in place when
    // awake is logged, unlike for a probe added to an active object.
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
    // The way back from world to local: the offset from the parent is (0, 0, -4), undoing the 90
    // degree yaw turns it into (4, 0, 0), and dividing by the scale of 2 gives (2, 0, 0).
    child.transform().setPosition({10, 0, -4});
    expectNear(child.transform().localPosition(), {2, 0, 0});
    expectNear(child.transform().lossyScale(), {2, 2, 2});
}

// A world position or rotation read while the transform is out of date (worked out alone) is the very one a
// whole refresh gives, to the bit: for a root, a child and a grandchild, after a change of their own or of
// a parent above.
TEST_F(GameObjectTest, WorldPlacementReadOutOfDateIsTheRefreshedOneToTheBit) {
    GameObject& top = engine.createObject("Top");
    GameObject& mid = engine.createObject("Mid", &top);
    GameObject& low = engine.createObject("Low", &mid);
    top.transform().setLocalScale({1.5f, 0.5f, 2.0f});
    mid.transform().setLocalScale({0.7f, 1.3f, 1.1f});
    struct Change {
        const char* name;
        Transform* changed;
        Vec3 position;
        Vec3 angles;
    };
    // The changes build on each other: each one is applied on top of the placements left by those
    // before it, so the last moves a root whose child and grandchild are already turned and
    // shifted.
    const Change changes[] = {
        {"the root", &top.transform(), {3.1f, -0.2f, 7.9f}, {0.0f, 33.0f, 0.0f}},
        {"the middle", &mid.transform(), {-1.3f, 0.4f, 2.2f}, {12.0f, -71.0f, 5.0f}},
        {"the lowest", &low.transform(), {0.3f, 0.0f, -5.7f}, {0.0f, 0.0f, 180.0f}},
        {"the root again", &top.transform(), {-9.6f, 1.0f, 0.1f}, {40.0f, 10.0f, -20.0f}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        for (GameObject* g : {&low, &mid, &top}) {
            // The change made afresh for each, so that each is read out of date below out-of-date parents.
            c.changed->setLocalPosition(c.position);
            c.changed->setLocalEulerAngles(c.angles);
            // These two reads have to come before localToWorld. Once the record is refreshed there
            // is nothing left to work out alone, and the comparison would only hold a value
            // against itself.
            const Vec3 position = g->transform().position();
            const Quat rotation = g->transform().rotation();
            (void)g->transform().localToWorld();  // refreshes the whole world record
            const Vec3 refreshed = g->transform().position();
            const Quat turned = g->transform().rotation();
            EXPECT_EQ(bitsOf({position.x, position.y, position.z}), bitsOf({refreshed.x, refreshed.y, refreshed.z}))
                << g->name();
            EXPECT_EQ(bitsOf({rotation.x, rotation.y, rotation.z, rotation.w}),
                      bitsOf({turned.x, turned.y, turned.z, turned.w}))
                << g->name();
        }
    }
}

TEST_F(GameObjectTest, ReparentKeepsLocalPlacementByDefault) {
    GameObject& a = engine.createObject("A");
    a.transform().setLocalPosition({5, 0, 0});
    GameObject& b = engine.createObject("B");
    b.transform().setLocalPosition({0, 0, 3});
    b.setParent(&a);
    expectNear(b.transform().localPosition(), {0, 0, 3});
    // The local offset (0, 0, 3) is kept and now counts from the parent at (5, 0, 0), so the
    // object moves in the world to (5, 0, 3).
    expectNear(b.transform().position(), {5, 0, 3});
    // With keepWorld it is the other way round: the world position stays and the local one is
    // worked out again. A null parent makes the object a root, so the scene has two roots
    // afterwards.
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
    // The object's own active flag is not touched; coming under an inactive parent is enough to
    // send disable at once, without waiting for a tick.
    g.setParent(&hidden);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"g.disable"}));
}

TEST_F(GameObjectTest, FindByNamePathTagAndType) {
    GameObject& canvas = engine.createObject("Canvas");
    GameObject& panel = engine.createObject("TopPanel", &canvas);
    GameObject& other = engine.createObject("TopPanel");
    // Two objects share the name "TopPanel". With this one inactive, a search by plain name has
    // just the one under Canvas to find.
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
    // Hiding the canvas makes the panel inactive through the hierarchy, so the searches that found
    // it above now miss it unless they ask for inactive objects.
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
    // The order goes from a, b, c to b, c, a here, and to c, b, a once c is moved to the front.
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
    // A request to destroy is only noted at first: the references stay usable for the rest of the
    // frame, and isDestroyRequested is the way to tell that the object is about to go.
    EXPECT_TRUE(rg && rp);
    EXPECT_TRUE(g.isDestroyRequested());
    engine.tick(0.016);
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rp) << "components on children go with their object";
}

TEST_F(GameObjectTest, DestroyingAComponentKeepsItsObject) {
    GameObject& g = engine.createObject("G");
    Probe& p = probe(g, "p");
    // The component is asked to go before it ever started, so the tick gives it neither start nor
    // update, only disable and destroy.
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
            // Spawns once only; a second object made in the second tick would add its own awake
            // and enable to the log being checked.
            if (spawned) return;
            spawned = true;
            Probe& q = engine().createObject("New").addComponent<Probe>();
            q.label = "new";
        }
    };
    engine.createObject("S").addComponent<Spawner>();
    engine.tick(0.016);
    // Drops what the first tick logged. If the new probe had already started in that tick,
    // "new.start" would be missing from the second one.
    hookLog().clear();
    engine.tick(0.016);
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"new.start", "new.update", "new.late"}));
}

// A parent that loses and gains children all the time (the board under a crowd of crash bursts): the
// children stay in the order they came in, whatever mix of removals, additions, re-parenting and sibling
// moves went before, and every way of reading the list agrees.
TEST_F(GameObjectTest, ChildrenKeepTheirOrderThroughManyComingsAndGoings) {
    // expected is a plain list of names that gets the same edits as the real children; after the
    // edits the two are compared place by place.
    GameObject& parent = engine.createObject("P");
    GameObject& elsewhere = engine.createObject("Q");
    std::vector<std::string> expected;
    int made = 0;
    auto add = [&] {
        const std::string name = "c" + std::to_string(made++);
        // made has already been counted up here, so c0 sits at x = 1, c1 at x = 2 and so on. The
        // distinct positions let the check at the end tell the children apart.
        engine.createObject(name, &parent).transform().setLocalPosition({static_cast<float>(made), 0, 0});
        expected.push_back(name);
    };
    auto check = [&](const std::string& when) {
        // A failed ASSERT leaves only this lambda, not the test, but it does keep the loop below
        // from running with a wrong count.
        ASSERT_EQ(parent.childCount(), expected.size()) << when;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            GameObject* c = parent.child(i);
            ASSERT_NE(c, nullptr) << when << ", place " << i;
            EXPECT_EQ(c->name(), expected[i]) << when << ", place " << i;
            EXPECT_EQ(c->siblingIndex(), i) << when << ", " << expected[i];
            EXPECT_EQ(parent.findChild(expected[i]), c) << when;
        }
    };
    for (int i = 0; i < 300; ++i) add();
    for (int round = 0; round < 12; ++round) {
        // Every third of the oldest half goes at the end of the frame, a few more right away.
        std::vector<std::string> going;
        // In the first round this takes places 0, 3, ... 147 of the first 150, which is 50 names.
        // The names are copied because expected is edited before they are last used.
        for (std::size_t i = 0; i < expected.size() / 2; i += 3) going.push_back(expected[i]);
        for (const std::string& name : going) engine.destroy(parent.findChild(name));
        engine.tick(0.016);
        std::erase_if(expected,
                      [&](const std::string& n) { return std::find(going.begin(), going.end(), n) != going.end(); });
        check("after a frame's destroys in round " + std::to_string(round));
        // Both the child and its name are picked by the middle index, so the child has to go
        // before the name is erased and the size changes.
        engine.destroyImmediate(parent.child(expected.size() / 2));
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(expected.size() / 2));
        parent.child(1)->setParent(&elsewhere);
        expected.erase(expected.begin() + 1);
        for (int i = 0; i < 40; ++i) add();
        // Gaps are made again before the sibling moves, which must see the list as it stands.
        GameObject* toBack = parent.child(5);
        // Places 5 and size - 5 keep clear of places 0 and 2, which are destroyed next, so both
        // pointers stay good across the tick.
        GameObject* toFront = parent.child(expected.size() - 5);
        engine.destroy(parent.child(0));
        // The destroy of place 0 is still waiting for the tick, so place 2 here is counted in the
        // same unshifted list.
        engine.destroy(parent.child(2));
        engine.tick(0.016);
        // The higher place is erased first; erasing place 0 before it would shift the names and
        // take the wrong one.
        expected.erase(expected.begin() + 2);
        expected.erase(expected.begin());
        auto at = [&](const GameObject* g) { return std::find(expected.begin(), expected.end(), g->name()); };
        toBack->setAsLastSibling();
        // Rotating by one moves a single name to the end and keeps the others in order: with b
        // chosen, a, b, c, d becomes a, c, d, b.
        std::rotate(at(toBack), at(toBack) + 1, expected.end());
        toFront->setAsFirstSibling();
        // The same trick towards the front: with c chosen, a, b, c, d becomes c, a, b, d.
        std::rotate(expected.begin(), at(toFront), at(toFront) + 1);
        check("after round " + std::to_string(round));
    }
    // Moving the parent moves every child still there, wherever gaps were.
    engine.destroy(parent.child(4));
    // No child is added after this removal, so the parent's move and the walk over children() both
    // meet the list just as the removal left it.
    engine.tick(0.016);
    expected.erase(expected.begin() + 4);
    parent.transform().setLocalPosition({0, 0, 100});
    for (const auto& c : parent.children()) {
        EXPECT_FLOAT_EQ(c->transform().position().z, 100.0f) << c->name();
        // The parent has moved along z only and has no turn or scale, so a child's world x must
        // still equal its local x.
        EXPECT_FLOAT_EQ(c->transform().position().x, c->transform().localPosition().x) << c->name();
    }
    check("at the end");
    // One child was handed over in each of the 12 rounds.
    EXPECT_EQ(elsewhere.childCount(), 12u);
}

namespace {
// Sail derives from Hull so that a search for Hull has to find components that were added as Sail.
struct Hull : Component {};
struct Sail : Hull {};
}  // namespace

// The lists of a type that is asked for only once components of it exist, or of its base type, take in
// those that come after, and let go of those that go.
TEST_F(GameObjectTest, TypesAskedForLateStillFindEveryComponentThatComesAndNoneThatWent) {
    auto add = [this](const char* name) -> Sail& { return engine.createObject(name).addComponent<Sail>(); };
    Sail& first = add("First");
    // Hull is first asked for when a Sail already exists, so the search has to find a component
    // older than the question.
    EXPECT_EQ(engine.findObjectsOfType<Hull>(), (std::vector<Hull*>{&first}));
    Sail& second = add("Second");
    EXPECT_EQ(engine.findObjectsOfType<Hull>(), (std::vector<Hull*>{&first, &second}));
    engine.destroyImmediate(&first.gameObject());
    EXPECT_EQ(engine.findObjectsOfType<Hull>(), (std::vector<Hull*>{&second}));
    // Sail itself is first asked for here, after one has come and gone: the destroyed one must not
    // appear, and the third, added later, must.
    EXPECT_EQ(engine.findObjectsOfType<Sail>(), (std::vector<Sail*>{&second}));
    Sail& third = add("Third");
    EXPECT_EQ(engine.findObjectsOfType<Hull>(), (std::vector<Hull*>{&second, &third}));
    EXPECT_EQ(engine.findObjectsOfType<Sail>(), (std::vector<Sail*>{&second, &third}));
}
