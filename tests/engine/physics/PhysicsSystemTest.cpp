#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

using namespace engine;

namespace {

std::vector<std::string>& contactLog() {
    static std::vector<std::string> log;
    return log;
}

// Components that keep one, both or neither of the base's contact hooks, each class noted on its own.
class HearsEnters : public Component {
protected:
    void onTriggerEnter(Collider& other) override {
        contactLog().push_back("enters.enter " + other.gameObject().name());
    }
};
class HearsExits : public Component {
protected:
    void onTriggerExit(Collider& other) override { contactLog().push_back("exits.exit " + other.gameObject().name()); }
};
class HearsBoth : public Component {
protected:
    void onTriggerEnter(Collider& other) override { contactLog().push_back("both.enter " + other.gameObject().name()); }
    void onTriggerExit(Collider& other) override { contactLog().push_back("both.exit " + other.gameObject().name()); }
};
class HearsNothing : public Component {};
// Destroys what it touches at once, before the components after it on its object are told.
class DestroysOnEnter : public Component {
protected:
    void onTriggerEnter(Collider& other) override {
        contactLog().push_back("destroys.enter " + other.gameObject().name());
        engine().destroyImmediate(&other.gameObject());
    }
};

class PhysicsSystemTest : public ::testing::Test {
protected:
    void SetUp() override { contactLog().clear(); }

    GameObject& sphereAt(const std::string& name, Vec3 at) {
        GameObject& g = engine.createObject(name);
        g.transform().setPosition(at);
        g.addComponent<SphereCollider>().isTrigger = true;
        g.addComponent<Rigidbody>().setKinematic(true);
        return g;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.tick(1.0 / 60.0);
    }
    Engine engine;
};

}  // namespace

TEST_F(PhysicsSystemTest, EachComponentHearsTheContactHooksItKeepsInItsOrder) {
    // Twice over, with fresh objects the second time: once a class is known to keep a base hook, the
    // components of the other classes still hear theirs.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        contactLog().clear();
        GameObject& a = sphereAt("a", {0, 0, 0});
        a.addComponent<HearsNothing>();
        a.addComponent<HearsExits>();
        a.addComponent<HearsEnters>();
        a.addComponent<HearsNothing>();
        a.addComponent<HearsBoth>();
        GameObject& b = sphereAt("b", {0.5f, 0, 0});
        frames(2);
        EXPECT_EQ(contactLog(), (std::vector<std::string>{"enters.enter b", "both.enter b"}));
        contactLog().clear();
        b.transform().setPosition({10, 0, 0});
        frames(2);
        EXPECT_EQ(contactLog(), (std::vector<std::string>{"exits.exit b", "both.exit b"}));
        engine.destroyImmediate(&a);
        engine.destroyImmediate(&b);
    }
}

TEST_F(PhysicsSystemTest, TheRestOfAnObjectIsNotToldOfAnotherSideAHookDestroyed) {
    // Whatever lies between the hook and the next listener, the next one never hears of the destroyed side
    // coming in; as a survivor of the contact, it hears of its end at once.
    for (int quiet = 0; quiet < 3; ++quiet) {
        SCOPED_TRACE(quiet);
        contactLog().clear();
        GameObject& a = sphereAt("a", {0, 0, 0});
        a.addComponent<DestroysOnEnter>();
        for (int i = 0; i < quiet; ++i) a.addComponent<HearsNothing>();
        a.addComponent<HearsBoth>();
        sphereAt("b", {0.5f, 0, 0});
        frames(2);
        EXPECT_EQ(contactLog(), (std::vector<std::string>{"destroys.enter b", "both.exit b"}));
        engine.destroyImmediate(&a);
    }
}
