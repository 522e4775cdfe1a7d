#pragma once
// A burst of particles (explosions): play() throws `count` particles out from the object's position;
// each lives for `lifetime` seconds of game time, slowing down and fading from startColor to endColor.
// The simulation is deterministic for a given object, so simulator runs repeat exactly.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

struct BurstClock;
class ParticleClock;

class ParticleEffect : public Component {
    // Frames the particles have not been moved through yet, alike ones counted together. They are moved
    // when someone looks (the renderer), or when many kinds of frame have gathered: a crowd of bursts with
    // no one drawing them costs little. The frames are replayed one by one, so the particles end up
    // exactly where they would have.
    struct Step {
        float dt = 0.0f;
        float slow = 0.0f;
        int frames = 0;
    };

    // What every update reads and writes, first: next to the component's own flags, in the lines the frame
    // loop fetches ahead, so that a crowd of bursts costs no wait on memory for each.
public:
    float lifetime = 1.0f;
    float drag = 2.5f;  // per second
    // The effect's object is destroyed in the first frame the effect is not playing (its burst is over,
    // or it was never played): for a burst that is an object of its own.
    bool destroyWhenDone = false;
    // Each play() ages on one clock with the other bursts of that frame of the same lifetime and drag
    // (ParticleClock.h), instead of on its own in every frame: for bursts thrown by the hundred. The
    // burst's lifetime and drag must then stay as they were when it was played, until it is over.
    bool sharedClock = false;

private:
    // The age of every particle: all are thrown out together and age alike, so all go at the same frame.
    float age_ = 0.0f;
    // Particles thrown out or still to be: from a play() with a count above 0 until they are gone.
    bool playing_ = false;
    // The older kinds of frame in order, and the newest kind kept here: in the usual run of like frames an
    // update touches nothing but the effect itself.
    mutable Step newest_;
    mutable std::vector<Step> behind_;

public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0.0f;
        float size = 0.0f;
    };

    // A file may ask for at most this many particles in one burst; a larger count (or a negative one) is
    // refused with an error line and keeps the default, since each particle is memory and work.
    static constexpr int kMaxCount = 1000;

    int count = 24;
    float speed = 6.0f;
    float size = 0.6f;
    Color startColor{1.0f, 0.85f, 0.3f, 1.0f};
    Color endColor{0.35f, 0.35f, 0.35f, 0.0f};
    bool playOnAwake = false;

    void play();
    void stop();
    [[nodiscard]] bool isPlaying() const { return playing_; }
    [[nodiscard]] int timesPlayed() const { return timesPlayed_; }
    // Where the particles are after every frame so far.
    [[nodiscard]] const std::vector<Particle>& particles() const;
    // The colour of a particle at its age, for the renderer.
    [[nodiscard]] Color colorAt(const Particle& p) const;

    void readFields(FieldReader& reader) override;

    ~ParticleEffect() override;

protected:
    void awake() override;
    void update() override;
    void engineOnActiveChanged(bool active) override;

private:
    friend struct BurstClock;
    friend class ParticleClock;

    static constexpr std::size_t kMostBehind = 32;
    // How much of its speed a particle keeps over a frame of `dt`.
    [[nodiscard]] static float slowFor(float drag, float dt);
    // One more frame of `dt` after `newest` and those `behind` it.
    static void addFrame(Step& newest, std::vector<Step>& behind, float dt, float slow);
    // Off the shared clock, if on one (ParticleClock::release).
    void leaveClock(bool keepAge) const;
    void catchUp() const;
    // The burst of the last play() as it was asked for. Its particles are worked out when someone first
    // looks (or frames have to be moved through), from the same draws of the generator they would have
    // had then: a burst no one draws costs no particles at all.
    struct Throw {
        Vec3 origin;
        float speed = 0.0f;
        float size = 0.0f;
        std::uint32_t seed = 0;  // the generator's state when play() was called
        int count = 0;           // 0: nothing left to throw
    };
    void throwOut() const;

    mutable std::vector<Particle> particles_;
    mutable Throw thrown_;
    std::uint32_t seed_ = 0;
    int timesPlayed_ = 0;
    // The shared clock this burst ages on, and its place among the clock's members; nullptr: its own.
    mutable BurstClock* clock_ = nullptr;
    mutable std::size_t clockPlace_ = 0;
};

}  // namespace engine
