#include "engine/render/ParticleEffect.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

namespace engine {

namespace {
// Small, fast and the same on every platform, unlike std's distributions.
float nextUnit(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
}

// The float's bits (the browser build's standard library has no std::bit_cast).
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
}  // namespace

void ParticleEffect::play() {
    ++timesPlayed_;
    if (seed_ == 0) seed_ = objectId().index * 2654435761u + 1u;
    particles_.clear();
    behind_.clear();
    newest_ = {};
    age_ = 0.0f;
    Vec3 origin = transform().position();
    for (int i = 0; i < count; ++i) {
        float a = nextUnit(seed_) * 2.0f * kPi;
        float s = speed * (0.4f + 0.6f * nextUnit(seed_));
        Vec3 v{std::cos(a) * s, 0.5f * nextUnit(seed_) * s, std::sin(a) * s};
        particles_.push_back({origin, v, 0.0f, size * (0.6f + 0.8f * nextUnit(seed_))});
    }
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
    if (particles_.empty()) return;
    float dt = engine().time().deltaTime;
    float slow = std::max(0.0f, 1.0f - drag * dt);
    age_ += dt;
    if (age_ >= lifetime) {
        stop();
        return;
    }
    // Alike to the bit, so that counting them together replays the very same frames.
    if (newest_.frames > 0 && bitsOf(newest_.dt) == bitsOf(dt) && bitsOf(newest_.slow) == bitsOf(slow)) {
        ++newest_.frames;
        return;
    }
    if (newest_.frames > 0) behind_.push_back(newest_);
    newest_ = {dt, slow, 1};
    if (behind_.size() + 1 >= kMostBehind) catchUp();
}

void ParticleEffect::catchUp() const {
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
}

}  // namespace engine
