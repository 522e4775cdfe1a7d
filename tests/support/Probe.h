/*
 * Each overridden engine hook appends the label, a dot and a short word to one shared list, which
 * a test can compare as a whole.
 */
#pragma once
// A component that records every hook it receives, so order tests read as one list of lines.

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

namespace testsupport {

// The static lives in an inline function, so every file that includes this header shares one list.
// Nothing here empties it: lines from an earlier test in the same process stay until cleared.
inline std::vector<std::string>& hookLog() {
    static std::vector<std::string> log;
    return log;
}

class Probe : public engine::Component {
public:
    std::string label = "probe";
    engine::Ref<engine::GameObject> other;

    void readFields(engine::FieldReader& r) override {
        r.read("label", label);
        r.read("other", other);
    }

protected:
    void note(const std::string& hook) { hookLog().push_back(label + "." + hook); }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onTriggerEnter(engine::Collider&) override { note("enter"); }
    void onTriggerExit(engine::Collider&) override { note("exit"); }
    void onDestroy() override { note("destroy"); }
};

}  // namespace testsupport
