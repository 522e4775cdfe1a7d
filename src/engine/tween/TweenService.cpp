#include "engine/tween/TweenService.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "engine/io/Log.h"

namespace engine {

namespace {

// Frame times add up with rounding; a tween whose clock is this close to its end has reached it.
constexpr double kTimeEpsilon = 1e-6;

template <class T>
using SetterArg = std::conditional_t<std::is_same_v<T, float>, float, const T&>;

template <class T>
struct Channel {
    std::function<T()> get;
    std::function<void(SetterArg<T>)> set;
    T start{};
    T end{};
    bool fixedStart = false;
};

float mix(float a, float b, float t) {
    return a * (1.0f - t) + b * t;
}
Vec3 mix(const Vec3& a, const Vec3& b, float t) {
    return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t)};
}

// Turns from a toward b along the shorter way. Unlike slerp, t may leave [0, 1] so the Back curves can
// swing a rotation past its end.
Quat mix(const Quat& a, const Quat& b, float t) {
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    Quat d = (a.conjugate() * b).normalized();
    if (d.w < 0.0f) d = {-d.x, -d.y, -d.z, -d.w};
    float sinHalf = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (sinHalf < 1e-7f) return a;
    float angle = 2.0f * std::atan2(sinHalf, d.w);
    float h = angle * t * 0.5f;
    float s = std::sin(h) / sinHalf;
    return (a * Quat{d.x * s, d.y * s, d.z * s, std::cos(h)}).normalized();
}

}  // namespace

struct TweenService::SequenceEntry {
    enum class Kind { Child, Interval, Callback } kind = Kind::Child;
    std::uint32_t child = 0;
    bool join = false;
    bool fired = false;
    double at = 0.0;
    double length = 0.0;
    std::function<void()> callback;
};

struct TweenService::Record {
    enum class Kind { Call, Value, Sequence } kind = Kind::Call;
    std::uint32_t generation = 1;
    std::uint32_t index = 0;
    bool dead = true;
    bool paused = false;
    bool started = false;
    bool evaluating = false;
    bool rendered = false;       // as a child: has been set at least once in this pass
    bool completeFired = false;  // as a child: onComplete already ran in this pass
    bool ignoreTimeScale = false;
    TweenHandle parent;  // the sequence that owns this tween, if any
    ObjectId target;
    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    double delay = 0.0;
    double delayElapsed = 0.0;
    double duration = 0.0;
    double position = 0.0;  // time played since the start, all loops together
    std::int64_t lastLoop = 0;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::variant<std::monostate, Channel<float>, Channel<Vec3>, Channel<Quat>> channel;
    std::vector<SequenceEntry> entries;

    [[nodiscard]] bool endless() const { return loops < 0; }
    // Inside a sequence an endless child would never let the timeline end; it plays once there.
    [[nodiscard]] int effectiveLoops() const { return parent.valid() ? std::max(loops, 1) : loops; }
    [[nodiscard]] double full() const { return duration * std::max(effectiveLoops(), 1); }
};

TweenService::TweenService() = default;
TweenService::~TweenService() = default;

TweenService::Record* TweenService::lookup(TweenHandle handle) const {
    if (!handle.valid() || handle.index >= slots_.size()) return nullptr;
    Record* r = slots_[handle.index].get();
    return (r->generation == handle.generation && !r->dead) ? r : nullptr;
}

TweenHandle TweenService::create(Record*& out) {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(std::make_unique<Record>());
    }
    Record& r = *slots_[index];
    std::uint32_t generation = r.generation;
    r = Record{};
    r.generation = generation;
    r.index = index;
    r.dead = false;
    order_.push_back(index);
    out = &r;
    return {index, generation};
}

void TweenService::retire(Record& r) {
    if (r.dead) return;
    r.dead = true;
    if (++r.generation == 0) r.generation = 1;
    for (SequenceEntry& e : r.entries)
        if (e.kind == SequenceEntry::Kind::Child) retire(*slots_[e.child]);
    // Slots go back to the free list only in compact(), which never runs inside a callback, so a
    // record being updated further up the stack is never reused under it.
    graveyard_.push_back(r.index);
}

void TweenService::compact() {
    std::erase_if(order_, [this](std::uint32_t i) { return slots_[i]->dead || slots_[i]->parent.valid(); });
    for (std::uint32_t i : graveyard_) {
        Record& r = *slots_[i];
        // Captured state is released now rather than whenever the slot is reused.
        r.onComplete = nullptr;
        r.onUpdate = nullptr;
        r.channel = std::monostate{};
        r.entries.clear();
        freeSlots_.push_back(i);
    }
    graveyard_.clear();
}

// ---- creation ----

Tween TweenService::delayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale) {
    Record* r;
    TweenHandle h = create(r);
    r->kind = Record::Kind::Call;
    r->duration = std::max(0.0, static_cast<double>(seconds));
    r->onComplete = std::move(callback);
    r->ignoreTimeScale = ignoreTimeScale;
    return {this, h};
}

namespace {
template <class T>
Channel<T> makeChannel(std::function<T()> get, std::function<void(SetterArg<T>)> set, const T& end) {
    Channel<T> c;
    c.get = std::move(get);
    c.set = std::move(set);
    c.end = end;
    return c;
}
template <class T>
Channel<T> makeFixed(std::function<void(SetterArg<T>)> set, const T& from, const T& to) {
    Channel<T> c;
    c.set = std::move(set);
    c.start = from;
    c.end = to;
    c.fixedStart = true;
    return c;
}
}  // namespace

Tween TweenService::createValue(float duration, Record*& out) {
    TweenHandle h = create(out);
    out->kind = Record::Kind::Value;
    out->duration = std::max(0.0, static_cast<double>(duration));
    return {this, h};
}

Tween TweenService::to(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
    Record* r;
    Tween t = createValue(duration, r);
    r->channel = makeChannel<float>(std::move(getter), std::move(setter), end);
    return t;
}
Tween TweenService::to(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& end,
                       float duration) {
    Record* r;
    Tween t = createValue(duration, r);
    r->channel = makeChannel<Vec3>(std::move(getter), std::move(setter), end);
    return t;
}
Tween TweenService::to(std::function<Quat()> getter, std::function<void(const Quat&)> setter, const Quat& end,
                       float duration) {
    Record* r;
    Tween t = createValue(duration, r);
    r->channel = makeChannel<Quat>(std::move(getter), std::move(setter), end);
    return t;
}
Tween TweenService::fromTo(std::function<void(float)> setter, float from, float to, float duration) {
    Record* r;
    Tween t = createValue(duration, r);
    r->channel = makeFixed<float>(std::move(setter), from, to);
    return t;
}
Tween TweenService::fromTo(std::function<void(const Vec3&)> setter, const Vec3& from, const Vec3& to, float duration) {
    Record* r;
    Tween t = createValue(duration, r);
    r->channel = makeFixed<Vec3>(std::move(setter), from, to);
    return t;
}
Tween TweenService::fromTo(std::function<void(const Quat&)> setter, const Quat& from, const Quat& to, float duration) {
    Record* r;
    Tween t = createValue(duration, r);
    r->channel = makeFixed<Quat>(std::move(setter), from, to);
    return t;
}

Sequence TweenService::sequence() {
    Record* r;
    TweenHandle h = create(r);
    r->kind = Record::Kind::Sequence;
    r->paused = true;
    r->ease = Ease::Linear;
    return {this, h};
}

// ---- control ----

bool TweenService::isActive(TweenHandle handle) const {
    return lookup(handle) != nullptr;
}

bool TweenService::isPlaying(TweenHandle handle) const {
    const Record* r = lookup(handle);
    if (!r) return false;
    if (r->parent.valid()) return isPlaying(r->parent);
    return !r->paused;
}

void TweenService::kill(TweenHandle handle, bool complete) {
    Record* r = lookup(handle);
    if (!r) return;
    // A child is only skipped by its sequence from now on; completing a piece of a timeline on its own
    // has no meaning.
    if (complete && !r->parent.valid() && !r->evaluating) {
        r->evaluating = true;
        if (!r->started) {
            r->started = true;
            begin(*r);
        }
        if (r->endless()) {
            // An endless tween has no last loop; it stops on the end value of a forward pass, quietly.
            render(*r, r->duration);
            retire(*r);
            return;
        }
        r->position = r->full();
        render(*r, r->position);
        if (r->dead) return;
        std::function<void()> callback = std::move(r->onComplete);
        retire(*r);
        if (callback) callback();
        return;
    }
    retire(*r);
}

int TweenService::killTarget(ObjectId target, bool complete) {
    if (!target.valid()) return 0;
    int killed = 0;
    const std::size_t count = slots_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Record& r = *slots_[i];
        if (r.dead || r.parent.valid()) continue;
        bool hit = r.target == target;
        for (const SequenceEntry& e : r.entries)
            if (e.kind == SequenceEntry::Kind::Child && slots_[e.child]->target == target) hit = true;
        if (!hit) continue;
        kill({static_cast<std::uint32_t>(i), r.generation}, complete);
        ++killed;
    }
    return killed;
}

void TweenService::killAll() {
    for (auto& r : slots_)
        if (!r->dead && !r->parent.valid()) retire(*r);
}

void TweenService::pause(TweenHandle handle) {
    if (Record* r = lookup(handle)) {
        if (r->parent.valid()) log::warning("TweenService::pause on a tween inside a sequence: pause the sequence");
        r->paused = true;
    }
}

void TweenService::play(TweenHandle handle) {
    if (Record* r = lookup(handle)) r->paused = false;
}

void TweenService::setEase(TweenHandle handle, Ease ease, float overshoot) {
    if (Record* r = lookup(handle)) {
        r->ease = ease;
        r->overshoot = overshoot;
    }
}

void TweenService::setLoops(TweenHandle handle, int count, LoopType type) {
    if (Record* r = lookup(handle)) {
        if (count == 0 || count < -1) {
            log::warning("TweenService::setLoops: loop count must be -1 (endless) or at least 1; playing once");
            count = 1;
        }
        if (count < 0 && r->kind == Record::Kind::Call) {
            log::warning("TweenService::setLoops: a delayed call can't loop; it runs once");
            count = 1;
        }
        r->loops = count;
        r->loopType = type;
    }
}

void TweenService::setDelay(TweenHandle handle, float seconds) {
    if (Record* r = lookup(handle)) r->delay = std::max(0.0, static_cast<double>(seconds));
}

void TweenService::setIgnoreTimeScale(TweenHandle handle, bool ignore) {
    if (Record* r = lookup(handle)) r->ignoreTimeScale = ignore;
}

void TweenService::setTarget(TweenHandle handle, ObjectId target) {
    if (Record* r = lookup(handle)) r->target = target;
}

void TweenService::setOnComplete(TweenHandle handle, std::function<void()> callback) {
    if (Record* r = lookup(handle)) r->onComplete = std::move(callback);
}

void TweenService::setOnUpdate(TweenHandle handle, std::function<void()> callback) {
    if (Record* r = lookup(handle)) r->onUpdate = std::move(callback);
}

void TweenService::sequenceAdd(TweenHandle sequence, TweenHandle child, bool join) {
    Record* s = lookup(sequence);
    Record* c = lookup(child);
    if (!s || s->kind != Record::Kind::Sequence || s->started) {
        log::error("Sequence append: the sequence has ended or already started; build it before playing it");
        return;
    }
    if (!c || c == s || c->kind == Record::Kind::Sequence || c->parent.valid() || c->started) {
        log::error(
            "Sequence append: the tween has ended, has started on its own, is a sequence or belongs to another "
            "sequence; pass a fresh tween");
        return;
    }
    c->parent = sequence;
    SequenceEntry e;
    e.kind = SequenceEntry::Kind::Child;
    e.child = child.index;
    e.join = join;
    s->entries.push_back(std::move(e));
}

void TweenService::sequenceAppendInterval(TweenHandle sequence, float seconds) {
    Record* s = lookup(sequence);
    if (!s || s->kind != Record::Kind::Sequence || s->started) return;
    SequenceEntry e;
    e.kind = SequenceEntry::Kind::Interval;
    e.length = std::max(0.0, static_cast<double>(seconds));
    s->entries.push_back(std::move(e));
}

void TweenService::sequenceAppendCallback(TweenHandle sequence, std::function<void()> callback) {
    Record* s = lookup(sequence);
    if (!s || s->kind != Record::Kind::Sequence || s->started) return;
    SequenceEntry e;
    e.kind = SequenceEntry::Kind::Callback;
    e.callback = std::move(callback);
    s->entries.push_back(std::move(e));
}

std::size_t TweenService::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const auto& r) { return !r->dead && !r->parent.valid(); }));
}

// ---- the frame ----

void TweenService::update(float scaledDt, float unscaledDt) {
    if (updating_) {
        log::error("TweenService::update called from inside a tween callback; ignored");
        return;
    }
    updating_ = true;
    compact();
    // Tweens created by callbacks land behind `count` and start with the next update.
    const std::size_t count = order_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Record& r = *slots_[order_[i]];
        if (r.dead || r.paused || r.parent.valid()) continue;
        if (r.target.valid() && !Object::isAlive(r.target)) {
            retire(r);
            continue;
        }
        double dt = std::max(0.0f, r.ignoreTimeScale ? unscaledDt : scaledDt);
        r.evaluating = true;
        step(r, dt);
        r.evaluating = false;
    }
    compact();
    updating_ = false;
}

void TweenService::step(Record& r, double dt) {
    if (!r.started) {
        r.delayElapsed += dt;
        if (r.delayElapsed + kTimeEpsilon < r.delay) return;
        // The part of this frame after the delay already belongs to the tween.
        dt = std::max(0.0, r.delayElapsed - r.delay);
        r.started = true;
        begin(r);
    }
    if (r.kind == Record::Kind::Call) {
        // A delayed call fires once its time is up; whatever is left of the frame is not carried anywhere.
        r.position += dt;
        if (r.position + kTimeEpsilon < r.duration) return;
        std::function<void()> callback = std::move(r.onComplete);
        retire(r);
        if (callback) callback();
        return;
    }
    r.position += dt;
    bool finished = !r.endless() && r.position + kTimeEpsilon >= r.full();
    if (finished) r.position = r.full();
    render(r, r.position);
    if (r.dead) return;
    if (r.onUpdate) {
        r.onUpdate();
        if (r.dead) return;
    }
    if (finished) {
        std::function<void()> callback = std::move(r.onComplete);
        retire(r);
        if (callback) callback();
    }
}

void TweenService::begin(Record& r) {
    if (r.kind == Record::Kind::Sequence) {
        layOut(r);
        return;
    }
    if (r.endless() && r.duration <= 0.0) {
        log::warning("TweenService: an endless tween of zero duration plays once");
        r.loops = 1;
    }
    std::visit(
        [](auto& c) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(c)>, std::monostate>) {
                if (c.fixedStart) return;
                if (c.get)
                    c.start = c.get();
                else
                    c.start = c.end;
            }
        },
        r.channel);
}

void TweenService::layOut(Record& s) {
    double end = 0.0;
    double lastStart = 0.0;
    for (SequenceEntry& e : s.entries) {
        switch (e.kind) {
            case SequenceEntry::Kind::Interval:
                e.at = end;
                end += e.length;
                break;
            case SequenceEntry::Kind::Callback:
                e.at = end;
                break;
            case SequenceEntry::Kind::Child: {
                Record& c = *slots_[e.child];
                if (c.endless()) log::warning("Sequence: an endless tween inside a sequence plays once");
                e.length = c.delay + c.full();
                e.at = e.join ? lastStart : end;
                lastStart = e.at;
                end = std::max(end, e.at + e.length);
                break;
            }
        }
    }
    s.duration = end;
    if (s.endless() && s.duration <= 0.0) {
        log::warning("Sequence: an endless sequence of zero length plays once");
        s.loops = 1;
    }
}

void TweenService::render(Record& r, double position) {
    if (r.kind == Record::Kind::Value)
        renderValue(r, position);
    else if (r.kind == Record::Kind::Sequence)
        renderSequence(r, position);
}

namespace {
// Which loop a position falls in and how far into it (0..1). The very end of a finite tween is the end
// of its last loop, not the start of a loop after it.
void locate(double position, double duration, int loops, std::int64_t& loop, double& t) {
    double full = duration * std::max(loops, 1);
    if (duration <= 0.0 || (loops >= 0 && position >= full)) {
        loop = std::max(loops, 1) - 1;
        t = 1.0;
        return;
    }
    loop = static_cast<std::int64_t>(std::floor(position / duration));
    t = std::clamp((position - static_cast<double>(loop) * duration) / duration, 0.0, 1.0);
}
}  // namespace

void TweenService::renderValue(Record& r, double position) {
    std::int64_t loop;
    double t;
    locate(position, r.duration, r.effectiveLoops(), loop, t);
    bool backward = r.loopType == LoopType::Yoyo && (loop % 2) == 1;
    float eased = evaluateEase(r.ease, static_cast<float>(backward ? 1.0 - t : t), r.overshoot);
    std::visit(
        [eased](auto& c) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(c)>, std::monostate>) {
                if (c.set) c.set(mix(c.start, c.end, eased));
            }
        },
        r.channel);
}

void TweenService::renderSequence(Record& s, double position) {
    std::int64_t loop;
    double t;
    locate(position, s.duration, s.loops, loop, t);
    auto forwardPass = [&](std::int64_t l) { return s.loopType == LoopType::Restart || (l % 2) == 0; };
    if (loop != s.lastLoop) {
        // Finish the pass that just ended, so its callbacks run, before turning round or starting over.
        bool wasForward = forwardPass(s.lastLoop);
        renderChildren(s, wasForward ? s.duration : 0.0, wasForward);
        if (s.dead) return;
        if (s.loopType == LoopType::Restart) rewindChildren(s);
        if (s.dead) return;
        if (forwardPass(loop))
            for (SequenceEntry& e : s.entries) {
                e.fired = false;
                if (e.kind == SequenceEntry::Kind::Child) slots_[e.child]->completeFired = false;
            }
        s.lastLoop = loop;
    }
    bool forward = forwardPass(loop);
    double eased = evaluateEase(s.ease, static_cast<float>(forward ? t : 1.0 - t), s.overshoot);
    renderChildren(s, eased * s.duration, forward);
}

void TweenService::renderChildren(Record& s, double time, bool forward) {
    const std::size_t n = s.entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        SequenceEntry& e = s.entries[forward ? k : n - 1 - k];
        if (e.kind == SequenceEntry::Kind::Interval) continue;
        if (e.kind == SequenceEntry::Kind::Callback) {
            if (forward && !e.fired && time + kTimeEpsilon >= e.at) {
                e.fired = true;
                if (e.callback) e.callback();
                if (s.dead) return;
            }
            continue;
        }
        Record& c = *slots_[e.child];
        if (c.dead) continue;
        double local = time - e.at;
        if (!c.started) {
            if (!forward || local + kTimeEpsilon < c.delay) continue;
            c.started = true;
            begin(c);
        }
        double full = c.full();
        double p = std::clamp(local - c.delay, 0.0, full);
        if (full - p < kTimeEpsilon) p = full;
        if (c.rendered && p == c.position) continue;
        c.position = p;
        c.rendered = true;
        // A piece whose object is gone is skipped; the rest of the timeline may animate other objects.
        if (c.target.valid() && !Object::isAlive(c.target)) continue;
        renderValue(c, p);
        if (c.onUpdate) {
            c.onUpdate();
            if (s.dead) return;
        }
        if (forward && !c.completeFired && p >= full) {
            c.completeFired = true;
            if (c.onComplete) c.onComplete();
            if (s.dead) return;
        }
    }
}

void TweenService::rewindChildren(Record& s) {
    for (std::size_t k = s.entries.size(); k-- > 0;) {
        SequenceEntry& e = s.entries[k];
        if (e.kind != SequenceEntry::Kind::Child) continue;
        Record& c = *slots_[e.child];
        if (c.dead || !c.started) continue;
        c.position = 0.0;
        if (!c.target.valid() || Object::isAlive(c.target)) renderValue(c, 0.0);
    }
}

}  // namespace engine
