#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/ParticleClock.h"
#include "engine/scene/FieldReader.h"

namespace engine {

namespace {
// Small, fast and the same on every platform, unlike std's distributions.
float nextUnit(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

// The generator's state after `steps` more draws, without drawing them: n steps of x -> a x + c are one
// step of x -> A x + C, squared up from a and c bit by bit.
std::uint32_t skipAhead(std::uint32_t state, std::uint32_t steps) {
    std::uint32_t a = 1664525u, c = 1013904223u;
    std::uint32_t totalA = 1u, totalC = 0u;
    while (steps > 0) {
        if (steps & 1u) {
            totalA *= a;
            totalC = totalC * a + c;
        }
        c *= a + 1u;
        a *= a;
        steps >>= 1u;
    }
    return totalA * state + totalC;
}

// The float's bits (the browser build's standard library has no std::bit_cast).
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
}  // namespace

ParticleEffect::~ParticleEffect() {
    leaveClock(false);
}

void ParticleEffect::leaveClock(bool keepAge) const {
    if (!clock_) return;
    if (Engine* engine = Engine::currentOrNull()) {
        engine->particleClock().release(const_cast<ParticleEffect&>(*this), keepAge);
    } else {
        clock_ = nullptr;
    }
}

void ParticleEffect::stop() {
    leaveClock(false);
    particles_.clear();
    behind_.clear();
    newest_ = {};
    thrown_ = {};
    playing_ = false;
}

void ParticleEffect::engineOnActiveChanged(bool active) {
    // A disabled burst does not age: it goes on from where its clock had brought it when it is back.
    if (!active) leaveClock(true);
}

float ParticleEffect::slowFor(float drag, float dt) {
    return std::max(0.0f, 1.0f - drag * dt);
}

void ParticleEffect::addFrame(Step& newest, std::vector<Step>& behind, float dt, float slow) {
    // Alike to the bit, so that counting them together replays the very same frames.
    if (newest.frames > 0 && bitsOf(newest.dt) == bitsOf(dt) && bitsOf(newest.slow) == bitsOf(slow)) {
        ++newest.frames;
        return;
    }
    if (newest.frames > 0) behind.push_back(newest);
    newest = {dt, slow, 1};
}

void ParticleEffect::play() {
    leaveClock(false);
    ++timesPlayed_;
    if (seed_ == 0) seed_ = objectId().index * 2654435761u + 1u;
    particles_.clear();
    behind_.clear();
    newest_ = {};
    age_ = 0.0f;
    thrown_ = {transform().position(), speed, size, seed_, std::max(count, 0)};
    playing_ = thrown_.count > 0;
    // The generator moves on past this burst's four draws a particle now, so the next burst is the same
    // whether or not anyone looked at this one.
    seed_ = skipAhead(seed_, static_cast<std::uint32_t>(thrown_.count) * 4u);
    if (sharedClock && playing_) engine().particleClock().enlist(*this);
}

void ParticleEffect::throwOut() const {
    if (thrown_.count == 0) return;
    std::uint32_t state = thrown_.seed;
    particles_.reserve(static_cast<std::size_t>(thrown_.count));
    for (int i = 0; i < thrown_.count; ++i) {
        float a = nextUnit(state) * 2.0f * kPi;
        float s = thrown_.speed * (0.4f + 0.6f * nextUnit(state));
        Vec3 v{std::cos(a) * s, 0.5f * nextUnit(state) * s, std::sin(a) * s};
        particles_.push_back({thrown_.origin, v, 0.0f, thrown_.size * (0.6f + 0.8f * nextUnit(state))});
    }
    thrown_.count = 0;
}

Color ParticleEffect::colorAt(const Particle& p) const {
    float t = lifetime > 0 ? clamp01(p.age / lifetime) : 1.0f;
    return {lerp(startColor.r, endColor.r, t), lerp(startColor.g, endColor.g, t), lerp(startColor.b, endColor.b, t),
            lerp(startColor.a, endColor.a, t)};
}

void ParticleEffect::awake() {
    if (playOnAwake) play();
}

void ParticleEffect::update() {
    if (!isPlaying()) {
        if (destroyWhenDone) engine().destroy(&gameObject());
        return;
    }
    float dt = engine().time().deltaTime;
    float slow = slowFor(drag, dt);
    age_ += dt;
    if (age_ >= lifetime) {
        stop();
        if (destroyWhenDone) engine().destroy(&gameObject());
        return;
    }
    addFrame(newest_, behind_, dt, slow);
    if (behind_.size() + 1 >= kMostBehind) catchUp();
}

void ParticleEffect::catchUp() const {
    throwOut();
    auto replay = [this](const Step& step) {
        for (Particle& p : particles_) {
            for (int k = 0; k < step.frames; ++k) {
                p.age += step.dt;
                p.position += p.velocity * step.dt;
                p.velocity *= step.slow;
            }
        }
    };
    for (const Step& step : behind_) replay(step);
    replay(newest_);
    behind_.clear();
    newest_ = {};
}

const std::vector<ParticleEffect::Particle>& ParticleEffect::particles() const {
    // Looked at: from now on it ages on its own, and its particles are moved through its frames.
    leaveClock(true);
    catchUp();
    return particles_;
}

void ParticleEffect::readFields(FieldReader& r) {
    int wanted = count;
    r.read("count", wanted);
    if (wanted >= 0 && wanted <= kMaxCount) {
        count = wanted;
    } else {
        r.fail("count", "expected 0 to " + std::to_string(kMaxCount) + " particles, not " + std::to_string(wanted));
    }
    r.read("lifetime", lifetime);
    r.read("speed", speed);
    r.read("size", size);
    r.read("drag", drag);
    r.read("startColor", startColor);
    r.read("endColor", endColor);
    r.read("playOnAwake", playOnAwake);
    r.read("destroyWhenDone", destroyWhenDone);
}

}  // namespace engine
