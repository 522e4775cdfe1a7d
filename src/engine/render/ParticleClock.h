#pragma once
// One clock for the bursts played in the same frame. A crash throws hundreds of bursts a frame, each its
// own object, and every one of them ages exactly as the others thrown with it: the same frames, the same
// lifetime and drag. The clock ages them together instead of one by one, and its members wait outside
// the frame's update pass (their places in it kept) until their clock runs out: then each gets its own
// age and frames back and is updated in its place as before, so it stops and takes its object with it in
// the same order as it would have alone.
//
// A burst leaves its clock, with the age and frames the clock gave it, whenever it would no longer age
// with the others: when it is played again or stopped, disabled or destroyed, or when someone looks at
// its particles. Leaving while the frame's update pass is under way, a burst whose place the pass has not
// reached yet has not aged this frame, and is updated in its place like any other.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/ParticleEffect.h"

namespace engine {

class Engine;

// The clock of one frame's bursts of one lifetime and drag.
struct BurstClock {
    float lifetime = 0.0f;
    float drag = 0.0f;
    float age = 0.0f;
    ParticleEffect::Step newest;
    std::vector<ParticleEffect::Step> behind;
    std::vector<ParticleEffect*> members;
    // What the last advance changed, so that a member leaving before the pass reaches it can be given the
    // clock as it was before this frame.
    float ageBefore = 0.0f;
    ParticleEffect::Step newestBefore;
    bool pushed = false;  // the last advance moved `newestBefore` to the end of `behind`
};

class ParticleClock {
public:
    explicit ParticleClock(Engine& engine) : engine_(engine) {}
    ~ParticleClock();
    ParticleClock(const ParticleClock&) = delete;
    ParticleClock& operator=(const ParticleClock&) = delete;

    // A burst that shares its clock has just been played: it joins a clock at the next update pass, if
    // it is still fresh then (played, not yet aged) and that pass is to update it.
    void enlist(ParticleEffect& effect);
    // Right before the frame's update pass: the bursts enlisted since join clocks, every clock ages by
    // `dt` (as each member's update would), and the members of a clock that runs out this frame go back
    // to be updated in their places.
    void advance(float dt);
    // Takes `effect` off its clock; with `keepAge` it gets the age and frames its clock gave it.
    void release(ParticleEffect& effect, bool keepAge);

    // The clocks running, and the bursts on them.
    [[nodiscard]] std::size_t clockCount() const { return clocks_.size(); }
    [[nodiscard]] std::size_t memberCount() const;

private:
    void join(BurstClock& clock, ParticleEffect& effect);

    Engine& engine_;
    std::vector<std::unique_ptr<BurstClock>> clocks_;
    std::vector<Ref<ParticleEffect>> enlisted_;
};

}  // namespace engine
