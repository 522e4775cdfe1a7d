#include "engine/render/ParticleClock.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// Alike to the bit, as the bursts' own frames are told apart.
bool sameFloat(float a, float b) {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
}  // namespace

ParticleClock::~ParticleClock() {
    for (const auto& clock : clocks_)
        for (ParticleEffect* member : clock->members) member->clock_ = nullptr;
}

void ParticleClock::enlist(ParticleEffect& effect) {
    enlisted_.emplace_back(&effect);
}

std::size_t ParticleClock::memberCount() const {
    std::size_t n = 0;
    for (const auto& clock : clocks_) n += clock->members.size();
    return n;
}

void ParticleClock::join(BurstClock& clock, ParticleEffect& effect) {
    effect.clock_ = &clock;
    effect.clockPlace_ = clock.members.size();
    clock.members.push_back(&effect);
}

void ParticleClock::advance(float dt) {
    // The bursts played since the last pass, still as fresh as play() left them, and which this pass is to
    // update: they age alike from here on, one clock for each lifetime and drag among them.
    const std::size_t older = clocks_.size();
    std::size_t waiting = 0;
    for (const Ref<ParticleEffect>& enlisted : enlisted_) {
        ParticleEffect* effect = enlisted.get();
        if (!effect || effect->clock_ || !effect->sharedClock || !effect->playing_ || effect->age_ != 0.0f ||
            effect->newest_.frames != 0 || !effect->behind_.empty())
            continue;
        if (typeid(*effect) != typeid(ParticleEffect)) continue;  // a class of its own may age otherwise
        if (!engine_.parkUpdater(*effect)) {
            // Made in this frame after its start hooks (a crash in the physics step): its first update
            // is the next frame's.
            if (effect->isActiveAndEnabled()) enlisted_[waiting++] = enlisted;
            continue;
        }
        BurstClock* clock = nullptr;
        for (std::size_t i = older; i < clocks_.size() && !clock; ++i)
            if (sameFloat(clocks_[i]->lifetime, effect->lifetime) && sameFloat(clocks_[i]->drag, effect->drag))
                clock = clocks_[i].get();
        if (!clock) {
            clocks_.push_back(std::make_unique<BurstClock>());
            clock = clocks_.back().get();
            clock->lifetime = effect->lifetime;
            clock->drag = effect->drag;
        }
        join(*clock, *effect);
    }
    enlisted_.resize(waiting);

    for (std::size_t i = 0; i < clocks_.size();) {
        BurstClock& clock = *clocks_[i];
        // The same sums as each member's update would do.
        const float age = clock.age + dt;
        if (clock.members.empty() || age >= clock.lifetime) {
            // Over in this frame: each member is updated in its own place, ends there and takes its object
            // with it in the order it always had.
            while (!clock.members.empty()) release(*clock.members.back(), true);
            if (i + 1 < clocks_.size()) clocks_[i] = std::move(clocks_.back());
            clocks_.pop_back();
            continue;
        }
        clock.ageBefore = clock.age;
        clock.newestBefore = clock.newest;
        const std::size_t behind = clock.behind.size();
        ParticleEffect::addFrame(clock.newest, clock.behind, dt, ParticleEffect::slowFor(clock.drag, dt));
        clock.pushed = clock.behind.size() != behind;
        clock.age = age;
        ++i;
    }
}

void ParticleClock::release(ParticleEffect& effect, bool keepAge) {
    BurstClock* clock = effect.clock_;
    if (!clock) return;
    ParticleEffect* last = clock->members.back();
    clock->members[effect.clockPlace_] = last;
    last->clockPlace_ = effect.clockPlace_;
    clock->members.pop_back();
    effect.clock_ = nullptr;
    if (keepAge) {
        if (engine_.updatePassAheadOf(effect)) {
            // The pass has not come to it yet: this frame is still to come, in its own update.
            effect.age_ = clock->ageBefore;
            effect.newest_ = clock->newestBefore;
            effect.behind_ = clock->behind;
            if (clock->pushed) effect.behind_.pop_back();
        } else {
            effect.age_ = clock->age;
            effect.newest_ = clock->newest;
            effect.behind_ = clock->behind;
        }
    }
    engine_.unparkUpdater(effect);
}

}  // namespace engine
