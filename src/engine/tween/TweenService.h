#pragma once
// The tween service: delayed calls, value tweens and sequences, all advanced by update() once per frame
// on the frame-loop thread. The service owns every tween; callers hold a TweenHandle (or the Tween /
// Sequence view around it), which reads inactive once the tween has completed or was killed, so a stale
// handle is always safe to kill again.
//
// Timing rules:
// - A tween created now runs from the next update(); tweens run in creation order.
// - A value tween reads its start value when it starts (after its delay) and ends exactly on its end
//   value, however large the last frame was. Loop count 1 plays once, -1 loops without end.
// - Callbacks run after the values of that tween are set; they may create and kill tweens (even the one
//   that is calling) safely. onComplete runs once after the last loop, never for a killed tween (unless
//   killed with complete = true) and never for an endless one.
// - A tween with a target is dropped silently, callbacks and all, once its target object is no longer
//   alive: that is how an animation dies with its object. Inside a sequence, a piece whose target is gone
//   is skipped and the rest of the timeline plays on (it may move other objects); killTarget() on the other
//   hand ends every sequence that holds a tween of that target.
// - Delayed calls default to real time (they ignore the time scale): every delay of the game is meant
//   to run while the game time is paused. Tweens and sequences default to game (scaled) time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/tween/Ease.h"

namespace engine {

struct TweenHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a tween

    [[nodiscard]] constexpr bool valid() const { return generation != 0; }
    constexpr bool operator==(const TweenHandle&) const = default;
};

enum class LoopType {
    Restart,  // every loop plays from the start value to the end value
    Yoyo,     // loops alternate forwards and backwards: 2 loops go there and back
};

class TweenService;

// A cheap, copyable view of one tween or sequence for fluent set-up. Every call on a view whose tween
// has ended does nothing.
template <class Self>
class TweenControl {
public:
    [[nodiscard]] TweenHandle handle() const { return handle_; }
    operator TweenHandle() const { return handle_; }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool isPlaying() const;

    Self& setEase(Ease ease, float overshoot = kDefaultOvershoot);
    // count 1 plays once, -1 without end.
    Self& setLoops(int count, LoopType type = LoopType::Restart);
    Self& setDelay(float seconds);
    // Advance with the real (unscaled) frame time, so a time scale of 0 doesn't stop it.
    Self& setIgnoreTimeScale(bool ignore = true);
    Self& setTarget(ObjectId target);
    Self& onComplete(std::function<void()> callback);
    Self& onUpdate(std::function<void()> callback);
    Self& pause();
    Self& play();
    void kill(bool complete = false);

protected:
    TweenControl() = default;
    TweenControl(TweenService* service, TweenHandle handle) : service_(service), handle_(handle) {}
    Self& self() { return static_cast<Self&>(*this); }

    TweenService* service_ = nullptr;
    TweenHandle handle_;
};

class Tween : public TweenControl<Tween> {
public:
    Tween() = default;

private:
    friend class TweenService;
    Tween(TweenService* service, TweenHandle handle) : TweenControl(service, handle) {}
};

// A timeline of tweens. It is built paused and runs once play() is called; its child tweens don't run on
// their own. Configure a child (ease, loops, delay) before appending it: the timeline is laid out when
// the sequence starts, and a sequence that has started takes no new children. A child's own time-scale
// setting is not used (the sequence's is), an endless child plays once, and in a Yoyo sequence callbacks
// and child completions run on the forward passes only.
class Sequence : public TweenControl<Sequence> {
public:
    Sequence() = default;

    // Places `tween` after everything appended so far.
    Sequence& append(const Tween& tween);
    // Places `tween` at the start of the last appended piece, so both run at the same time.
    Sequence& join(const Tween& tween);
    Sequence& appendInterval(float seconds);
    Sequence& appendCallback(std::function<void()> callback);

private:
    friend class TweenService;
    Sequence(TweenService* service, TweenHandle handle) : TweenControl(service, handle) {}
};

class TweenService {
public:
    TweenService();
    ~TweenService();
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    // Calls `callback` once after `seconds`. Real time by default (see the top of this file).
    Tween delayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale = true);

    // Tweens from the value the getter reads at the start to `end`. Ease defaults to kDefaultEase.
    Tween to(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
    Tween to(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& end, float duration);
    // Rotations turn along the shorter way; Euler targets are given as Quat::euler(...).
    Tween to(std::function<Quat()> getter, std::function<void(const Quat&)> setter, const Quat& end, float duration);
    // Tweens between two fixed values; no getter needed.
    Tween fromTo(std::function<void(float)> setter, float from, float to, float duration);
    // The same for a setter small enough to be copied as plain bytes (a lambda that captures a pointer):
    // it is kept in the tween's own record, where an update finds it without a further look-up.
    template <class Setter>
    requires(std::is_trivially_copyable_v<Setter> && sizeof(Setter) <= 8 && alignof(Setter) <= 8 &&
             std::is_invocable_v<const Setter&, float>) Tween
        fromTo(Setter setter, float from, float to, float duration) {
        // Each kind of setter gets its number in the setter table once; past the table's end a setter is
        // kept as a std::function (small enough not to need the heap).
        static const std::uint8_t kind = setterKind(&callInline<Setter>, &setRun<&callInline<Setter>>);
        if (kind == 0) return fromTo(std::function<void(float)>(setter), from, to, duration);
        unsigned char bytes[8] = {};
        std::memcpy(bytes, &setter, sizeof(Setter));
        return fromToInline(kind, bytes, from, to, duration);
    }
    Tween fromTo(std::function<void(const Vec3&)> setter, const Vec3& from, const Vec3& to, float duration);
    Tween fromTo(std::function<void(const Quat&)> setter, const Quat& from, const Quat& to, float duration);

    // A new, paused, empty sequence with linear easing over its whole timeline.
    Sequence sequence();

    // A view of a tween known by its handle (for example one stored in a field).
    [[nodiscard]] Tween find(TweenHandle handle) { return Tween(this, handle); }
    [[nodiscard]] bool isActive(TweenHandle handle) const;
    [[nodiscard]] bool isPlaying(TweenHandle handle) const;
    // complete = true first jumps to the end values and runs onComplete (not for endless tweens).
    void kill(TweenHandle handle, bool complete = false);
    // Kills every tween whose target is `target`, and every sequence with such a tween in it.
    // Returns how many were killed.
    int killTarget(ObjectId target, bool complete = false);
    void killAll();
    void pause(TweenHandle handle);
    void play(TweenHandle handle);

    // Handle forms of the fluent set-up.
    void setEase(TweenHandle handle, Ease ease, float overshoot = kDefaultOvershoot);
    void setLoops(TweenHandle handle, int count, LoopType type);
    void setDelay(TweenHandle handle, float seconds);
    void setIgnoreTimeScale(TweenHandle handle, bool ignore);
    void setTarget(TweenHandle handle, ObjectId target);
    void setOnComplete(TweenHandle handle, std::function<void()> callback);
    void setOnUpdate(TweenHandle handle, std::function<void()> callback);
    void sequenceAdd(TweenHandle sequence, TweenHandle child, bool join);
    void sequenceAppendInterval(TweenHandle sequence, float seconds);
    void sequenceAppendCallback(TweenHandle sequence, std::function<void()> callback);

    // Advances every running tween: scaled tweens by `scaledDt`, real-time ones by `unscaledDt`.
    void update(float scaledDt, float unscaledDt);

    // Running or waiting tweens and sequences, children of sequences not counted.
    [[nodiscard]] std::size_t activeCount() const;

private:
    using InlineSetter = void (*)(const unsigned char* bytes, float value);
    template <class Setter>
    static void callInline(const unsigned char* bytes, float value) {
        (*std::launder(reinterpret_cast<const Setter*>(bytes)))(value);
    }

    // Records live in blocks of kBlockRecords, each kRecordSize bytes.
    static constexpr std::uint32_t kBlockRecords = 256;
    static constexpr std::size_t kRecordSize = 32;
    // Float tweens next to each other in the update order, in one block of records and all in one state
    // (so with setters of one kind), each with the value it is to be set to now: update() works out the
    // values first and then sets them all in one loop where the setter is called directly.
    struct SetterRun {
        static constexpr std::size_t kCapacity = 64;
        std::size_t size = 0;
        std::uint64_t state = 0;                 // the first 8 bytes of every record of the run
        const unsigned char* records = nullptr;  // the block of records the run is in
        double* clocks = nullptr;                // and that of their clocks
        std::uint32_t* setting = nullptr;        // the service's setting_
        std::ptrdiff_t setterOffset = 0;         // where in a record its setter's bytes are
        std::uint32_t slots[kCapacity];
        double positions[kCapacity];
        float values[kCapacity];
    };
    // Sets the run's values in order and returns how many it set: it stops at a tween that a setter before
    // it has changed (killed, paused, given another curve), which is to be looked at afresh.
    template <InlineSetter Call>
    static std::size_t setRun(SetterRun& run) {
        const std::size_t size = run.size;
        const std::uint64_t want = run.state;
        const unsigned char* const records = run.records;
        double* const clocks = run.clocks;
        std::uint32_t* const setting = run.setting;
        const std::ptrdiff_t setterOffset = run.setterOffset;
        for (std::size_t j = 0; j < size; ++j) {
            const std::uint32_t slot = run.slots[j];
            const std::uint32_t at = slot % kBlockRecords;
            const unsigned char* record = records + at * kRecordSize;
            std::uint64_t state = 0;
            std::memcpy(&state, record, sizeof state);
            if (state != want) return j;
            clocks[at] = run.positions[j];
            *setting = slot;
            Call(record + setterOffset, run.values[j]);
        }
        return size;
    }
    using RunSetter = std::size_t (*)(SetterRun& run);
    // The number of `call` (and of `run`, which makes the same calls in a run) in the setter table shared by
    // every service, 0 once the table is full.
    static std::uint8_t setterKind(InlineSetter call, RunSetter run);
    static constexpr std::size_t kSetterKinds = 256;
    static RunSetter runs_[kSetterKinds];
    Tween fromToInline(std::uint8_t kind, const unsigned char (&bytes)[8], float from, float to, float duration);

    struct Hot;
    struct Cold;
    struct SequenceEntry;
    struct Storage;

    [[nodiscard]] Hot* lookup(TweenHandle handle) const;
    TweenHandle create(std::uint32_t& out);
    Tween createValue(float duration, std::uint32_t& out);
    template <class T>
    std::uint32_t attachChannel(std::uint32_t index);
    void retire(std::uint32_t index);
    void compact();
    // Drops the ended tweens from the lists by target once they could be more than the live ones.
    void sweepTargets();
    // Whether `handle` still belongs in the list filed under `key`; the list kept to those, once each.
    [[nodiscard]] bool filedRightly(TweenHandle handle, std::uint64_t key) const;
    std::size_t pruneTargetList(std::uint64_t key, std::vector<TweenHandle>& list) const;
    // The run of plain float tweens (see update()) that starts at order[0], with at most `most` tweens, all
    // in the state of the first, in its block and short of the end of their first loop; returns its size.
    static std::size_t gatherRun(const std::uint32_t* order, std::size_t most, std::uint32_t block, const Hot* hots,
                                 const double* clocks, double dt, SetterRun& run);
    void step(std::uint32_t index, double dt);
    void begin(std::uint32_t index);
    void render(std::uint32_t index, double position);
    void renderValue(std::uint32_t index, double position);
    void renderSequence(std::uint32_t index, double position);
    void renderChildren(std::uint32_t sequence, double time, bool forward);
    void rewindChildren(std::uint32_t sequence);
    void layOut(std::uint32_t sequence);

    // Records live in pools of blocks that never move, split into what every update reads (Hot, and each
    // slot's clock, which it also writes) and what it rarely does (Cold); slots are reused. References into
    // them survive callbacks that make tweens.
    std::unique_ptr<Storage> store_;
    bool updating_ = false;
    // The slot whose setter update() is calling on its quick path or in a run (both leave the record's
    // evaluating flag alone), or kNoSlot.
    static constexpr std::uint32_t kNoSlot = ~std::uint32_t{0};
    std::uint32_t setting_ = kNoSlot;
};

// ---- TweenControl ----

template <class Self>
bool TweenControl<Self>::isActive() const {
    return service_ && service_->isActive(handle_);
}
template <class Self>
bool TweenControl<Self>::isPlaying() const {
    return service_ && service_->isPlaying(handle_);
}
template <class Self>
Self& TweenControl<Self>::setEase(Ease ease, float overshoot) {
    if (service_) service_->setEase(handle_, ease, overshoot);
    return self();
}
template <class Self>
Self& TweenControl<Self>::setLoops(int count, LoopType type) {
    if (service_) service_->setLoops(handle_, count, type);
    return self();
}
template <class Self>
Self& TweenControl<Self>::setDelay(float seconds) {
    if (service_) service_->setDelay(handle_, seconds);
    return self();
}
template <class Self>
Self& TweenControl<Self>::setIgnoreTimeScale(bool ignore) {
    if (service_) service_->setIgnoreTimeScale(handle_, ignore);
    return self();
}
template <class Self>
Self& TweenControl<Self>::setTarget(ObjectId target) {
    if (service_) service_->setTarget(handle_, target);
    return self();
}
template <class Self>
Self& TweenControl<Self>::onComplete(std::function<void()> callback) {
    if (service_) service_->setOnComplete(handle_, std::move(callback));
    return self();
}
template <class Self>
Self& TweenControl<Self>::onUpdate(std::function<void()> callback) {
    if (service_) service_->setOnUpdate(handle_, std::move(callback));
    return self();
}
template <class Self>
Self& TweenControl<Self>::pause() {
    if (service_) service_->pause(handle_);
    return self();
}
template <class Self>
Self& TweenControl<Self>::play() {
    if (service_) service_->play(handle_);
    return self();
}
template <class Self>
void TweenControl<Self>::kill(bool complete) {
    if (service_) service_->kill(handle_, complete);
}

inline Sequence& Sequence::append(const Tween& tween) {
    if (service_) service_->sequenceAdd(handle_, tween.handle(), false);
    return *this;
}
inline Sequence& Sequence::join(const Tween& tween) {
    if (service_) service_->sequenceAdd(handle_, tween.handle(), true);
    return *this;
}
inline Sequence& Sequence::appendInterval(float seconds) {
    if (service_) service_->sequenceAppendInterval(handle_, seconds);
    return *this;
}
inline Sequence& Sequence::appendCallback(std::function<void()> callback) {
    if (service_) service_->sequenceAppendCallback(handle_, std::move(callback));
    return *this;
}

}  // namespace engine
