#include "engine/tween/TweenService.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/io/Log.h"

namespace engine {

namespace {

// Frame times add up with rounding; a tween whose clock is this close to its end has reached it.
constexpr double kTimeEpsilon = 1e-6;

template <class T>
using SetterArg = std::conditional_t<std::is_same_v<T, float>, float, const T&>;

float mix(float a, float b, float t) {
    return a * (1.0f - t) + b * t;
}
Vec3 mix(const Vec3& a, const Vec3& b, float t) {
    return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t)};
}

// The turn from one rotation to another along the shorter way, worked out once for a tween's two ends.
struct Turn {
    Quat d;
    float sinHalf = 0.0f;  // below 1e-7: no turn at all
    float angle = 0.0f;
};
Turn turnBetween(const Quat& a, const Quat& b) {
    Turn turn;
    Quat d = (a.conjugate() * b).normalized();
    if (d.w < 0.0f) d = {-d.x, -d.y, -d.z, -d.w};
    turn.d = d;
    turn.sinHalf = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (turn.sinHalf >= 1e-7f) turn.angle = 2.0f * std::atan2(turn.sinHalf, d.w);
    return turn;
}

// Turns from a toward b along the shorter way. Unlike slerp, t may leave [0, 1] so the Back curves can
// swing a rotation past its end.
Quat mix(const Quat& a, const Quat& b, const Turn& turn, float t) {
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    if (turn.sinHalf < 1e-7f) return a;
    const Quat& d = turn.d;
    float h = turn.angle * t * 0.5f;
    float s = std::sin(h) / turn.sinHalf;
    return (a * Quat{d.x * s, d.y * s, d.z * s, std::cos(h)}).normalized();
}

// The default curve for a progress already in [0, 1], worked out where the bulk of a frame's tweens are
// updated rather than through a call. Its ends need no case of their own there: 0 * 2 is 0 and 1 * 1 is 1,
// the very values evaluateEase(Ease::OutQuad, t) gives them.
static_assert(kDefaultEase == Ease::OutQuad, "defaultEase() works out the default curve");
inline float defaultEase(float t) {
    return t * (2.0f - t);
}

// Which loop a position falls in and how far into it (0..1). The very end of a finite tween is the end
// of its last loop, not the start of a loop after it.
void locate(double position, double duration, int loops, std::int64_t& loop, double& t) {
    double full = duration * std::max(loops, 1);
    if (duration <= 0.0 || (loops >= 0 && position >= full)) {
        loop = std::max(loops, 1) - 1;
        t = 1.0;
        return;
    }
    const double q = position / duration;
    if (q >= 0.0 && q < 1.0) {
        // The first loop, where most tweens spend their life: (position - 0 * duration) / duration is q.
        loop = 0;
        t = q;
        return;
    }
    loop = static_cast<std::int64_t>(std::floor(q));
    t = std::clamp((position - static_cast<double>(loop) * duration) / duration, 0.0, 1.0);
}

// Elements in blocks of 256 that are never moved or freed while the pool lives, so a reference to one
// stays good however much the pool grows, neighbours by index sit side by side, and finding one by its
// index is a shift and a mask.
template <class T>
class BlockPool {
public:
    static constexpr std::uint32_t kBlock = 256;

    T& operator[](std::uint32_t i) { return blocks_[i / kBlock][i % kBlock]; }
    // The elements kBlock * b to kBlock * (b + 1) - 1, side by side.
    T* block(std::uint32_t b) { return blocks_[b].get(); }
    [[nodiscard]] std::uint32_t size() const { return size_; }
    // Index of one more element.
    std::uint32_t grow() {
        if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<T[]>(kBlock));
        return size_++;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::uint32_t size_ = 0;
};

constexpr std::uint32_t kBlockSize = BlockPool<double>::kBlock;

// The values a tween moves: what an update reads (setter, ends), and apart from it the getter that is
// read once when the tween starts.
template <class T>
struct ChannelValues {
    std::function<void(SetterArg<T>)> set;
    T start{};
    T end{};
};
// A rotation's ends do not change once it has started, so the turn between them is kept, made on first use.
template <>
struct ChannelValues<Quat> {
    std::function<void(const Quat&)> set;
    Quat start{};
    Quat end{};
    Turn turn;
    bool turnKnown = false;
};

template <class T>
struct ChannelPool {
    BlockPool<ChannelValues<T>> values;
    BlockPool<std::function<T()>> getters;
    std::vector<std::uint32_t> free;

    std::uint32_t acquire() {
        if (!free.empty()) {
            const std::uint32_t i = free.back();
            free.pop_back();
            return i;
        }
        getters.grow();
        return values.grow();
    }
    // Captured state goes now rather than whenever the slot is reused.
    void release(std::uint32_t i) {
        values[i] = ChannelValues<T>{};
        getters[i] = nullptr;
        free.push_back(i);
    }
};

enum class ChannelKind : std::uint8_t { None, Float, Vector, Rotation };

// A float channel's setter as the std::function it was given in: the record keeps a pointer to it.
void callBoxed(const unsigned char* bytes, float value) {
    const std::function<void(float)>* set = nullptr;
    std::memcpy(&set, bytes, sizeof set);  // NOLINT(bugprone-sizeof-expression): the pointer's own bytes are stored
    if (*set) (*set)(value);
}

// Sets a vector or rotation channel's value at `eased` between its ends.
template <class T>
void setChannel(void* values, float eased) {
    ChannelValues<T>& v = *static_cast<ChannelValues<T>*>(values);
    if constexpr (std::is_same_v<T, Quat>) {
        if (!v.turnKnown && eased != 0.0f && eased != 1.0f) {
            v.turn = turnBetween(v.start, v.end);
            v.turnKnown = true;
        }
        if (v.set) v.set(mix(v.start, v.end, v.turn, eased));
    } else {
        if (v.set) v.set(mix(v.start, v.end, eased));
    }
}

// The setters kept in records, by the number a record holds; 0 is a float channel's std::function.
using SetterCall = void (*)(const unsigned char* bytes, float value);
std::array<SetterCall, 256> gSetters{&callBoxed};
std::atomic<std::size_t> gSetterKinds{1};

// Whether `ease` reads the overshoot at all.
constexpr bool usesOvershoot(Ease ease) {
    return ease == Ease::InBack || ease == Ease::OutBack || ease == Ease::InOutBack;
}

template <class T>
constexpr ChannelKind kindOf() {
    if constexpr (std::is_same_v<T, float>) {
        return ChannelKind::Float;
    } else if constexpr (std::is_same_v<T, Vec3>) {
        return ChannelKind::Vector;
    } else {
        return ChannelKind::Rotation;
    }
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

namespace {

// The first 8 bytes of a tween's hot part: its loop count and every flag, in one word that update() tests
// with one comparison to tell whether a tween takes its quick path. Its bit-fields fill it exactly.
struct TweenState {
    enum class Kind : std::uint8_t { Call, Value, Sequence };
    std::int32_t loops = 1;
    Ease ease : 8 = kDefaultEase;
    std::uint8_t setter : 8 = 0;  // a float tween's setter, called with `bytes`: its place in the setter table
    Kind kind : 2 = Kind::Call;
    ChannelKind channelKind : 2 = ChannelKind::None;
    bool dead : 1 = true;
    bool paused : 1 = false;
    bool child : 1 = false;  // belongs to a sequence
    bool started : 1 = false;
    bool hasOnUpdate : 1 = false;
    bool hasTarget : 1 = false;  // Cold::target names an object
    bool ignoreTimeScale : 1 = false;
    bool evaluating : 1 = false;
    bool fixedStart : 1 = false;                // the channel's start was given, not read when the tween starts
    LoopType loopType : 2 = LoopType::Restart;  // two bits: LoopType is signed
    std::uint8_t spare : 1 = 0;                 // unused; there so that every bit of the word is a field's
};
static_assert(sizeof(TweenState) == 8);

// The state's eight bytes as one word (the browser build's standard library lacks bit_cast).
std::uint64_t bitsOf(const TweenState& state) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &state, sizeof bits);
    return bits;
}

// Every bit of a state cleared, to build the masks below from.
constexpr TweenState blankState() {
    TweenState s;
    s.loops = 0;
    s.ease = Ease{};
    s.setter = 0;
    s.kind = TweenState::Kind::Call;
    s.channelKind = ChannelKind::None;
    s.dead = s.paused = s.child = s.started = s.hasOnUpdate = s.hasTarget = false;
    s.ignoreTimeScale = s.evaluating = s.fixedStart = false;
    s.loopType = LoopType::Restart;
    s.spare = 0;
    return s;
}
// The bits that tell a value tween that update() may advance on its quick path (started, alive, on its
// own, not paused, no per-frame callback), and their values there. (Not constexpr: not every compiler
// reads bit-fields in a constant expression.)
const std::uint64_t kQuickMask = [] {
    TweenState s = blankState();
    s.kind = static_cast<TweenState::Kind>(3);
    s.dead = s.paused = s.child = s.started = s.hasOnUpdate = true;
    return bitsOf(s);
}();
const std::uint64_t kQuickBits = [] {
    TweenState s = blankState();
    s.kind = TweenState::Kind::Value;
    s.started = true;
    return bitsOf(s);
}();
// The same for the commonest tween of all, which takes the plainest path: a quick float tween on the default
// curve with no target.
const std::uint64_t kPlainMask = [] {
    TweenState s = blankState();
    s.kind = static_cast<TweenState::Kind>(3);
    s.channelKind = static_cast<ChannelKind>(3);
    // Every bit an Ease can have (compilers disagree whether the field is signed, so its top bit is left
    // out; no Ease reaches it).
    static_assert(static_cast<int>(Ease::InOutBounce) < 0x80);
    s.ease = static_cast<Ease>(0x7f);
    s.dead = s.paused = s.child = s.started = s.hasOnUpdate = s.hasTarget = true;
    return bitsOf(s);
}();
const std::uint64_t kPlainBits = [] {
    TweenState s = blankState();
    s.kind = TweenState::Kind::Value;
    s.channelKind = ChannelKind::Float;
    s.ease = kDefaultEase;
    s.started = true;
    return bitsOf(s);
}();

}  // namespace

// What update() reads for every running tween, in 32 bytes: two to a cache line, and the clock (which every
// update writes) kept apart in its own column so that these lines are only read. A float tween's ends and
// setter are in it too, so the bulk of a busy frame reads nothing else.
struct alignas(32) TweenService::Hot : TweenState {
    struct FloatValues {
        float start = 0.0f;
        float end = 0.0f;
        alignas(8) unsigned char bytes[8] = {};  // the setter itself, or a pointer to its std::function
    };
    double duration = 0.0;
    union {
        FloatValues floats{};  // channelKind Float
        void* values;          // channelKind Vector or Rotation: the channel's ChannelValues<T>; it never moves
    };

    [[nodiscard]] bool quick() const { return (bitsOf(*this) & kQuickMask) == kQuickBits; }
    [[nodiscard]] bool endless() const { return loops < 0; }
    // Inside a sequence an endless child would never let the timeline end; it plays once there.
    [[nodiscard]] int effectiveLoops() const { return child ? std::max(loops, 1) : loops; }
    [[nodiscard]] double full() const { return duration * std::max(effectiveLoops(), 1); }
};

// What is read at the start and the end of a tween, by sequences and by the set-up calls.
struct TweenService::Cold {
    std::uint32_t generation = 1;
    float overshoot = kDefaultOvershoot;  // read by the Back curves only
    std::uint32_t channel = 0;            // the channel's slot in the pool of the record's channelKind
    ObjectId target;
    TweenHandle parent;  // the sequence that owns this tween, if any
    double delay = 0.0;
    double delayElapsed = 0.0;
    std::int64_t lastLoop = 0;
    bool rendered = false;       // as a child: has been set at least once in this pass
    bool completeFired = false;  // as a child: onComplete already ran in this pass
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::vector<SequenceEntry> entries;
};

struct TweenService::Storage {
    BlockPool<Hot> hot;
    BlockPool<double> clocks;  // each slot's time played since the start, all loops together
    BlockPool<Cold> cold;
    ChannelPool<float> floats;
    ChannelPool<Vec3> vectors;
    ChannelPool<Quat> rotations;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> order;      // the slots of top-level tweens in creation order
    std::vector<std::uint32_t> graveyard;  // retired slots to be freed once no update is running
    // Retired slots whose captured state is released but which order may still name: freed when order is
    // next swept, so that no slot is named twice there.
    std::vector<std::uint32_t> released;
    bool orderStale = false;    // order may hold a dead tween or a sequence's child
    bool childInOrder = false;  // order may hold a sequence's child, which must not run on its own
    // The tweens filed under each target (by the target's key): those given it, and the sequences holding
    // such a tween. An entry may have gone stale (the tween ended, or its target changed); killTarget()
    // checks each one, and the lists are swept once stale entries could outnumber the live tweens.
    std::unordered_map<std::uint64_t, std::vector<TweenHandle>> byTarget;
    std::size_t filed = 0;        // entries in byTarget
    std::uint64_t fileCount = 0;  // entries ever filed: tells killTarget() that a callback filed more

    void file(ObjectId target, TweenHandle handle) {
        byTarget[target.key()].push_back(handle);
        ++filed;
        ++fileCount;
    }

    template <class T>
    ChannelPool<T>& pool() {
        if constexpr (std::is_same_v<T, float>) {
            return floats;
        } else if constexpr (std::is_same_v<T, Vec3>) {
            return vectors;
        } else {
            return rotations;
        }
    }
    // Calls fn(ChannelPool<T>&) for the pool of `kind`; nothing for None.
    template <class Fn>
    void withPool(ChannelKind kind, Fn&& fn) {
        switch (kind) {
            case ChannelKind::Float:
                fn(floats);
                break;
            case ChannelKind::Vector:
                fn(vectors);
                break;
            case ChannelKind::Rotation:
                fn(rotations);
                break;
            case ChannelKind::None:
                break;
        }
    }
    void releaseChannel(Hot& h, std::uint32_t channel) {
        withPool(h.channelKind, [channel](auto& p) { p.release(channel); });
        h.channelKind = ChannelKind::None;
        h.floats = {};
    }
};

// The same setters, each making its calls for a run of tweens.
TweenService::RunSetter TweenService::runs_[kSetterKinds] = {&TweenService::setRun<&callBoxed>};

std::uint8_t TweenService::setterKind(InlineSetter call, RunSetter run) {
    static_assert(std::tuple_size_v<decltype(gSetters)> == kSetterKinds);
    const std::size_t kind = gSetterKinds.fetch_add(1);
    if (kind >= kSetterKinds) return 0;
    gSetters[kind] = call;
    runs_[kind] = run;
    return static_cast<std::uint8_t>(kind);
}

TweenService::TweenService() : store_(std::make_unique<Storage>()) {
    static_assert(sizeof(Hot) == kRecordSize, "the hot part of a tween should stay half a cache line");
    static_assert(kBlockSize == kBlockRecords);
}
TweenService::~TweenService() = default;

TweenService::Hot* TweenService::lookup(TweenHandle handle) const {
    if (!handle.valid() || handle.index >= store_->hot.size()) return nullptr;
    Hot& h = store_->hot[handle.index];
    return (store_->cold[handle.index].generation == handle.generation && !h.dead) ? &h : nullptr;
}

TweenHandle TweenService::create(std::uint32_t& out) {
    Storage& st = *store_;
    std::uint32_t index;
    if (!st.freeSlots.empty()) {
        index = st.freeSlots.back();
        st.freeSlots.pop_back();
    } else {
        index = st.hot.grow();
        st.clocks.grow();
        st.cold.grow();
    }
    Hot& h = st.hot[index];
    h = Hot{};
    h.dead = false;
    st.clocks[index] = 0.0;
    Cold& c = st.cold[index];
    const std::uint32_t generation = c.generation;
    c.overshoot = kDefaultOvershoot;
    c.target = {};
    c.parent = {};
    c.delay = 0.0;
    c.delayElapsed = 0.0;
    c.lastLoop = 0;
    c.rendered = false;
    c.completeFired = false;
    // The callbacks and entries were released when the slot was freed; the entries keep their capacity.
    st.order.push_back(index);
    out = index;
    return {index, generation};
}

void TweenService::retire(std::uint32_t index) {
    Hot& h = store_->hot[index];
    if (h.dead) return;
    h.dead = true;
    Cold& c = store_->cold[index];
    if (++c.generation == 0) c.generation = 1;
    for (SequenceEntry& e : c.entries)
        if (e.kind == SequenceEntry::Kind::Child) retire(e.child);
    // Slots go back to the free list only in compact(), which never runs inside a callback, so a
    // record being updated further up the stack is never reused under it.
    store_->graveyard.push_back(index);
    store_->orderStale = true;
}

void TweenService::compact() {
    Storage& st = *store_;
    for (std::uint32_t i : st.graveyard) {
        // Captured state is released now rather than whenever the slot is reused.
        Cold& c = st.cold[i];
        c.onComplete = nullptr;
        c.onUpdate = nullptr;
        c.entries.clear();
        st.releaseChannel(st.hot[i], c.channel);
        st.hot[i].hasOnUpdate = false;
        st.released.push_back(i);
    }
    st.graveyard.clear();
    // The update passes over dead tweens, so the order is swept of them only once they are a fair part of
    // it (many short crash tweens end every frame of a pile-up); a sequence's new child is swept out at once.
    if (st.orderStale && (st.childInOrder || st.released.size() * 8 >= st.order.size())) {
        std::erase_if(st.order, [&st](std::uint32_t i) { return st.hot[i].dead || st.hot[i].child; });
        st.orderStale = false;
        st.childInOrder = false;
        st.freeSlots.insert(st.freeSlots.end(), st.released.begin(), st.released.end());
        st.released.clear();
    }
}

// ---- creation ----

Tween TweenService::delayedCall(float seconds, std::function<void()> callback, bool ignoreTimeScale) {
    std::uint32_t i;
    TweenHandle handle = create(i);
    Hot& h = store_->hot[i];
    h.kind = Hot::Kind::Call;
    h.duration = std::max(0.0, static_cast<double>(seconds));
    h.ignoreTimeScale = ignoreTimeScale;
    store_->cold[i].onComplete = std::move(callback);
    return {this, handle};
}

template <class T>
std::uint32_t TweenService::attachChannel(std::uint32_t index) {
    Hot& h = store_->hot[index];
    ChannelPool<T>& pool = store_->pool<T>();
    const std::uint32_t channel = pool.acquire();
    store_->cold[index].channel = channel;
    h.channelKind = kindOf<T>();
    if constexpr (std::is_same_v<T, float>) {
        const std::function<void(float)>* set = &pool.values[channel].set;
        h.setter = 0;
        std::memcpy(h.floats.bytes, &set, sizeof set);  // NOLINT(bugprone-sizeof-expression): the pointer itself
    } else {
        h.values = &pool.values[channel];
    }
    return channel;
}

Tween TweenService::createValue(float duration, std::uint32_t& out) {
    TweenHandle handle = create(out);
    Hot& h = store_->hot[out];
    h.kind = Hot::Kind::Value;
    h.duration = std::max(0.0, static_cast<double>(duration));
    return {this, handle};
}

Tween TweenService::to(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
    std::uint32_t i;
    Tween t = createValue(duration, i);
    const std::uint32_t c = attachChannel<float>(i);
    ChannelPool<float>& p = store_->floats;
    p.values[c].set = std::move(setter);
    store_->hot[i].floats.end = end;
    p.getters[c] = std::move(getter);
    return t;
}
Tween TweenService::to(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& end,
                       float duration) {
    std::uint32_t i;
    Tween t = createValue(duration, i);
    const std::uint32_t c = attachChannel<Vec3>(i);
    ChannelPool<Vec3>& p = store_->vectors;
    p.values[c].set = std::move(setter);
    p.values[c].end = end;
    p.getters[c] = std::move(getter);
    return t;
}
Tween TweenService::to(std::function<Quat()> getter, std::function<void(const Quat&)> setter, const Quat& end,
                       float duration) {
    std::uint32_t i;
    Tween t = createValue(duration, i);
    const std::uint32_t c = attachChannel<Quat>(i);
    ChannelPool<Quat>& p = store_->rotations;
    p.values[c].set = std::move(setter);
    p.values[c].end = end;
    p.getters[c] = std::move(getter);
    return t;
}
Tween TweenService::fromTo(std::function<void(float)> setter, float from, float to, float duration) {
    std::uint32_t i;
    Tween t = createValue(duration, i);
    store_->floats.values[attachChannel<float>(i)].set = std::move(setter);
    Hot& h = store_->hot[i];
    h.floats.start = from;
    h.floats.end = to;
    h.fixedStart = true;
    return t;
}
Tween TweenService::fromToInline(std::uint8_t kind, const unsigned char (&bytes)[8], float from, float to,
                                 float duration) {
    std::uint32_t i;
    Tween t = createValue(duration, i);
    attachChannel<float>(i);
    Hot& h = store_->hot[i];
    h.setter = kind;
    std::memcpy(h.floats.bytes, bytes, sizeof bytes);
    h.floats.start = from;
    h.floats.end = to;
    h.fixedStart = true;
    return t;
}
Tween TweenService::fromTo(std::function<void(const Vec3&)> setter, const Vec3& from, const Vec3& to, float duration) {
    std::uint32_t i;
    Tween t = createValue(duration, i);
    ChannelValues<Vec3>& v = store_->vectors.values[attachChannel<Vec3>(i)];
    v.set = std::move(setter);
    v.start = from;
    v.end = to;
    store_->hot[i].fixedStart = true;
    return t;
}
Tween TweenService::fromTo(std::function<void(const Quat&)> setter, const Quat& from, const Quat& to, float duration) {
    std::uint32_t i;
    Tween t = createValue(duration, i);
    ChannelValues<Quat>& v = store_->rotations.values[attachChannel<Quat>(i)];
    v.set = std::move(setter);
    v.start = from;
    v.end = to;
    store_->hot[i].fixedStart = true;
    return t;
}

Sequence TweenService::sequence() {
    std::uint32_t i;
    TweenHandle handle = create(i);
    Hot& h = store_->hot[i];
    h.kind = Hot::Kind::Sequence;
    h.paused = true;
    h.ease = Ease::Linear;
    return {this, handle};
}

// ---- control ----

bool TweenService::isActive(TweenHandle handle) const {
    return lookup(handle) != nullptr;
}

bool TweenService::isPlaying(TweenHandle handle) const {
    const Hot* h = lookup(handle);
    if (!h) return false;
    if (h->child) return isPlaying(store_->cold[handle.index].parent);
    return !h->paused;
}

void TweenService::kill(TweenHandle handle, bool complete) {
    Hot* h = lookup(handle);
    if (!h) return;
    const std::uint32_t i = handle.index;
    Hot& r = *h;
    // A child is only skipped by its sequence from now on; completing a piece of a timeline on its own
    // has no meaning.
    if (complete && !r.child && !r.evaluating && i != setting_) {
        r.evaluating = true;
        if (!r.started) {
            r.started = true;
            begin(i);
        }
        if (r.endless()) {
            // An endless tween has no last loop; it stops on the end value of a forward pass, quietly.
            render(i, r.duration);
            retire(i);
            return;
        }
        store_->clocks[i] = r.full();
        render(i, r.full());
        if (r.dead) return;
        std::function<void()> callback = std::move(store_->cold[i].onComplete);
        retire(i);
        if (callback) callback();
        return;
    }
    retire(i);
}

int TweenService::killTarget(ObjectId target, bool complete) {
    if (!target.valid()) return 0;
    Storage& st = *store_;
    const auto filedUnder = st.byTarget.find(target.key());
    if (filedUnder == st.byTarget.end()) return 0;
    // Killed in slot order, as a walk over every slot would; slots past today's last are left alone.
    const std::uint32_t count = st.hot.size();
    auto hits = [&st, target](std::uint32_t i) {
        const Hot& r = st.hot[i];
        if (r.dead || r.child) return false;
        if (st.cold[i].target == target) return true;
        for (const SequenceEntry& e : st.cold[i].entries)
            if (e.kind == SequenceEntry::Kind::Child && st.cold[e.child].target == target) return true;
        return false;
    };
    // The candidates after slot `from`, in order, gathered from the list filed under the target.
    std::vector<std::uint32_t> candidates;
    auto gather = [&](std::int64_t from) {
        candidates.clear();
        const auto it = st.byTarget.find(target.key());
        if (it == st.byTarget.end()) return;
        for (const TweenHandle h : it->second)
            if (static_cast<std::int64_t>(h.index) > from && h.index < count && lookup(h))
                candidates.push_back(h.index);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    };
    gather(-1);
    int killed = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const std::uint32_t i = candidates[k];
        if (!hits(i)) continue;
        const std::uint64_t filedBefore = st.fileCount;
        kill({i, st.cold[i].generation}, complete);
        ++killed;
        // A completion callback may have made more tweens of this target in free slots further on.
        if (st.fileCount != filedBefore) {
            gather(i);
            k = static_cast<std::size_t>(-1);
        }
    }
    // What was filed under the target and has ended goes from its list now.
    if (const auto it = st.byTarget.find(target.key()); it != st.byTarget.end()) {
        st.filed -= pruneTargetList(it->first, it->second);
        if (it->second.empty()) st.byTarget.erase(it);
    }
    return killed;
}

void TweenService::killAll() {
    Storage& st = *store_;
    for (std::uint32_t i = 0; i < st.hot.size(); ++i)
        if (!st.hot[i].dead && !st.hot[i].child) retire(i);
}

void TweenService::pause(TweenHandle handle) {
    if (Hot* r = lookup(handle)) {
        if (r->child) log::warning("TweenService::pause on a tween inside a sequence: pause the sequence");
        r->paused = true;
    }
}

void TweenService::play(TweenHandle handle) {
    if (Hot* r = lookup(handle)) r->paused = false;
}

void TweenService::setEase(TweenHandle handle, Ease ease, float overshoot) {
    if (Hot* r = lookup(handle)) {
        r->ease = ease;
        store_->cold[handle.index].overshoot = overshoot;
    }
}

void TweenService::setLoops(TweenHandle handle, int count, LoopType type) {
    if (Hot* r = lookup(handle)) {
        if (count == 0 || count < -1) {
            log::warning("TweenService::setLoops: loop count must be -1 (endless) or at least 1; playing once");
            count = 1;
        }
        if (count < 0 && r->kind == Hot::Kind::Call) {
            log::warning("TweenService::setLoops: a delayed call can't loop; it runs once");
            count = 1;
        }
        r->loops = count;
        r->loopType = type;
    }
}

void TweenService::setDelay(TweenHandle handle, float seconds) {
    if (lookup(handle)) store_->cold[handle.index].delay = std::max(0.0, static_cast<double>(seconds));
}

void TweenService::setIgnoreTimeScale(TweenHandle handle, bool ignore) {
    if (Hot* r = lookup(handle)) r->ignoreTimeScale = ignore;
}

void TweenService::setTarget(TweenHandle handle, ObjectId target) {
    if (Hot* r = lookup(handle)) {
        r->hasTarget = target.valid();
        Cold& c = store_->cold[handle.index];
        c.target = target;
        if (!target.valid()) return;
        sweepTargets();
        store_->file(target, handle);
        // A sequence holding this tween is killed with the target too.
        if (r->child && lookup(c.parent)) store_->file(target, c.parent);
    }
}

bool TweenService::filedRightly(TweenHandle handle, std::uint64_t key) const {
    if (!lookup(handle)) return false;
    const Cold& c = store_->cold[handle.index];
    if (c.target.key() == key) return true;
    for (const SequenceEntry& e : c.entries)
        if (e.kind == SequenceEntry::Kind::Child && store_->cold[e.child].target.key() == key) return true;
    return false;
}

std::size_t TweenService::pruneTargetList(std::uint64_t key, std::vector<TweenHandle>& list) const {
    const std::size_t before = list.size();
    std::sort(list.begin(), list.end(), [](TweenHandle a, TweenHandle b) {
        return a.index != b.index ? a.index < b.index : a.generation < b.generation;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    std::erase_if(list, [this, key](TweenHandle h) { return !filedRightly(h, key); });
    return before - list.size();
}

void TweenService::sweepTargets() {
    Storage& st = *store_;
    if (st.filed < 4 * static_cast<std::size_t>(st.hot.size()) + 64) return;
    for (auto it = st.byTarget.begin(); it != st.byTarget.end();) {
        st.filed -= pruneTargetList(it->first, it->second);
        it = it->second.empty() ? st.byTarget.erase(it) : std::next(it);
    }
}

void TweenService::setOnComplete(TweenHandle handle, std::function<void()> callback) {
    if (lookup(handle)) store_->cold[handle.index].onComplete = std::move(callback);
}

void TweenService::setOnUpdate(TweenHandle handle, std::function<void()> callback) {
    if (Hot* r = lookup(handle)) {
        r->hasOnUpdate = static_cast<bool>(callback);
        store_->cold[handle.index].onUpdate = std::move(callback);
    }
}

void TweenService::sequenceAdd(TweenHandle sequence, TweenHandle child, bool join) {
    Hot* s = lookup(sequence);
    Hot* c = lookup(child);
    if (!s || s->kind != Hot::Kind::Sequence || s->started) {
        log::error("Sequence append: the sequence has ended or already started; build it before playing it");
        return;
    }
    if (!c || c == s || c->kind == Hot::Kind::Sequence || c->child || c->started) {
        log::error(
            "Sequence append: the tween has ended, has started on its own, is a sequence or belongs to another "
            "sequence; pass a fresh tween");
        return;
    }
    c->child = true;
    store_->orderStale = true;
    store_->childInOrder = true;
    store_->cold[child.index].parent = sequence;
    if (c->hasTarget) {
        sweepTargets();
        store_->file(store_->cold[child.index].target, sequence);
    }
    SequenceEntry e;
    e.kind = SequenceEntry::Kind::Child;
    e.child = child.index;
    e.join = join;
    store_->cold[sequence.index].entries.push_back(std::move(e));
}

void TweenService::sequenceAppendInterval(TweenHandle sequence, float seconds) {
    Hot* s = lookup(sequence);
    if (!s || s->kind != Hot::Kind::Sequence || s->started) return;
    SequenceEntry e;
    e.kind = SequenceEntry::Kind::Interval;
    e.length = std::max(0.0, static_cast<double>(seconds));
    store_->cold[sequence.index].entries.push_back(std::move(e));
}

void TweenService::sequenceAppendCallback(TweenHandle sequence, std::function<void()> callback) {
    Hot* s = lookup(sequence);
    if (!s || s->kind != Hot::Kind::Sequence || s->started) return;
    SequenceEntry e;
    e.kind = SequenceEntry::Kind::Callback;
    e.callback = std::move(callback);
    store_->cold[sequence.index].entries.push_back(std::move(e));
}

std::size_t TweenService::activeCount() const {
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < store_->hot.size(); ++i) {
        const Hot& h = store_->hot[i];
        n += (!h.dead && !h.child) ? 1 : 0;
    }
    return n;
}

// ---- the frame ----

namespace {
// Sets a record's channel to its value at `eased` between its ends, through the channel's setter.
template <class Record>
void setValue(Record& r, float eased) {
    switch (r.channelKind) {
        case ChannelKind::Float:
            gSetters[r.setter](r.floats.bytes, mix(r.floats.start, r.floats.end, eased));
            break;
        case ChannelKind::Vector:
            setChannel<Vec3>(r.values, eased);
            break;
        case ChannelKind::Rotation:
            setChannel<Quat>(r.values, eased);
            break;
        case ChannelKind::None:
            break;
    }
}
}  // namespace

void TweenService::update(float scaledDt, float unscaledDt) {
    if (updating_) {
        log::error("TweenService::update called from inside a tween callback; ignored");
        return;
    }
    updating_ = true;
    compact();
    Storage& st = *store_;
    const double scaled = std::max(0.0f, scaledDt);
    const double unscaled = std::max(0.0f, unscaledDt);
    // Tweens created by callbacks land behind `count` and start with the next update.
    const std::size_t count = st.order.size();
    const double dts[2] = {scaled, unscaled};  // by ignoreTimeScale
    const std::uint64_t plainMask = kPlainMask, plainBits = kPlainBits;
    SetterRun run;
    run.setting = &setting_;
    // The block of records (and of clocks) that the last tween was in: tweens made one after another sit
    // side by side, so most tweens are found without going through the block tables.
    std::uint32_t block = kNoSlot;
    Hot* hots = nullptr;
    double* clocks = nullptr;
    std::size_t k = 0;
    while (k < count) {
        // The bulk of a busy frame: float tweens on the default curve in their first loop and short of its
        // end, where a tween's progress is its clock over its duration and nothing ends, loops or turns
        // round in this frame. Their values are worked out for a run of them first, and then set in order.
        std::size_t n = 0;
        {
            const std::uint32_t i = st.order[k];
            if (i / kBlockSize != block) {
                block = i / kBlockSize;
                hots = st.hot.block(block);
                clocks = st.clocks.block(block);
            }
            const Hot& r = hots[i % kBlockSize];
            if ((bitsOf(r) & plainMask) == plainBits)
                n = gatherRun(st.order.data() + k, std::min(count - k, SetterRun::kCapacity), block, hots, clocks,
                              dts[r.ignoreTimeScale], run);
        }
        if (n > 0) {
            const Hot& first = hots[run.slots[0] % kBlockSize];
            run.records = reinterpret_cast<const unsigned char*>(hots);
            run.clocks = clocks;
            run.setterOffset = first.floats.bytes - reinterpret_cast<const unsigned char*>(&first);
            // The setters are the one callback on this path; each counts as evaluating its tween (see kill()).
            // The first always runs, as nothing ran since its value was worked out.
            k += runs_[first.setter](run);
            setting_ = kNoSlot;
            continue;
        }
        const std::uint32_t i = st.order[k++];
        Hot& r = st.hot[i];
        double& clock = st.clocks[i];
        if (r.quick() && (!r.hasTarget || Object::isAlive(st.cold[i].target))) {
            const double dt = dts[r.ignoreTimeScale];
            const double duration = r.duration;
            const double position = clock + dt;
            // full() of a tween outside a sequence. The tests are joined without branches between them: on
            // this path, with a handful of branches already, every one more costs.
            const double full = duration * static_cast<double>(std::max(r.loops, 1));
            if ((duration > 0.0) & (r.endless() | (position + kTimeEpsilon < full))) {
                // A running value tween with no per-frame callback that does not end in this frame. The same
                // steps as step() and renderValue(), without their general cases.
                clock = position;
                double t = position / duration;
                bool backward = false;
                if (!(t >= 0.0 && t < 1.0)) {
                    std::int64_t loop;
                    double into;
                    locate(position, duration, r.loops, loop, into);
                    t = into;
                    backward = r.loopType == LoopType::Yoyo && (loop % 2) == 1;
                }
                const float progress = static_cast<float>(backward ? 1.0 - t : t);
                float eased;
                if (r.ease == kDefaultEase)
                    eased = defaultEase(progress);
                else
                    eased = evaluateEase(r.ease, progress,
                                         usesOvershoot(r.ease) ? st.cold[i].overshoot : kDefaultOvershoot);
                setting_ = i;
                setValue(r, eased);
                setting_ = kNoSlot;
                continue;
            }
        }
        if (r.dead || r.paused || r.child) continue;
        if (r.hasTarget && !Object::isAlive(st.cold[i].target)) {
            retire(i);
            continue;
        }
        r.evaluating = true;
        step(i, r.ignoreTimeScale ? unscaled : scaled);
        r.evaluating = false;
    }
    compact();
    updating_ = false;
}

std::size_t TweenService::gatherRun(const std::uint32_t* order, std::size_t most, std::uint32_t block, const Hot* hots,
                                    const double* clocks, double dt, SetterRun& run) {
    const std::uint64_t state = bitsOf(hots[order[0] % kBlockSize]);
    std::size_t n = 0;
    for (; n < most; ++n) {
        const std::uint32_t i = order[n];
        if (i / kBlockSize != block) break;
        const Hot& r = hots[i % kBlockSize];
        if (bitsOf(r) != state) break;
        // The records and clocks a few tweens on, which the run is likely to read next (a hint only).
        if (const std::size_t ahead = i % kBlockSize + 16; ahead < kBlockSize) {
            __builtin_prefetch(&hots[ahead]);
            __builtin_prefetch(&clocks[ahead]);
        }
        const double duration = r.duration;
        const double position = clocks[i % kBlockSize] + dt;
        if (!(position + kTimeEpsilon < duration)) break;
        const float eased = defaultEase(static_cast<float>(position / duration));
        run.slots[n] = i;
        run.positions[n] = position;
        run.values[n] = mix(r.floats.start, r.floats.end, eased);
    }
    run.size = n;
    run.state = state;
    return n;
}

void TweenService::step(std::uint32_t i, double dt) {
    Hot& r = store_->hot[i];
    if (!r.started) {
        Cold& c = store_->cold[i];
        c.delayElapsed += dt;
        if (c.delayElapsed + kTimeEpsilon < c.delay) return;
        // The part of this frame after the delay already belongs to the tween.
        dt = std::max(0.0, c.delayElapsed - c.delay);
        r.started = true;
        begin(i);
    }
    if (r.kind == Hot::Kind::Call) {
        // A delayed call fires once its time is up; whatever is left of the frame is not carried anywhere.
        double& clock = store_->clocks[i];
        clock += dt;
        if (clock + kTimeEpsilon < r.duration) return;
        std::function<void()> callback = std::move(store_->cold[i].onComplete);
        retire(i);
        if (callback) callback();
        return;
    }
    double& clock = store_->clocks[i];
    clock += dt;
    const bool finished = !r.endless() && clock + kTimeEpsilon >= r.full();
    if (finished) clock = r.full();
    if (r.kind == Hot::Kind::Value) {
        renderValue(i, clock);
    } else {
        renderSequence(i, clock);
    }
    if (r.dead) return;
    if (r.hasOnUpdate) {
        Cold& c = store_->cold[i];
        if (c.onUpdate) {
            c.onUpdate();
            if (r.dead) return;
        }
    }
    if (finished) {
        std::function<void()> callback = std::move(store_->cold[i].onComplete);
        retire(i);
        if (callback) callback();
    }
}

void TweenService::begin(std::uint32_t i) {
    Hot& r = store_->hot[i];
    if (r.kind == Hot::Kind::Sequence) {
        layOut(i);
        return;
    }
    if (r.endless() && r.duration <= 0.0) {
        log::warning("TweenService: an endless tween of zero duration plays once");
        r.loops = 1;
    }
    if (r.fixedStart) return;
    const std::uint32_t channel = store_->cold[i].channel;
    if (r.channelKind == ChannelKind::Float) {
        if (auto& get = store_->floats.getters[channel])
            r.floats.start = get();
        else
            r.floats.start = r.floats.end;
        return;
    }
    store_->withPool(r.channelKind, [channel](auto& pool) {
        auto& v = pool.values[channel];
        if (auto& get = pool.getters[channel])
            v.start = get();
        else
            v.start = v.end;
        if constexpr (requires { v.turnKnown; }) v.turnKnown = false;
    });
}

void TweenService::layOut(std::uint32_t i) {
    Hot& s = store_->hot[i];
    double end = 0.0;
    double lastStart = 0.0;
    for (SequenceEntry& e : store_->cold[i].entries) {
        switch (e.kind) {
            case SequenceEntry::Kind::Interval:
                e.at = end;
                end += e.length;
                break;
            case SequenceEntry::Kind::Callback:
                e.at = end;
                break;
            case SequenceEntry::Kind::Child: {
                const Hot& c = store_->hot[e.child];
                if (c.endless()) log::warning("Sequence: an endless tween inside a sequence plays once");
                e.length = store_->cold[e.child].delay + c.full();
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

void TweenService::render(std::uint32_t i, double position) {
    Hot& r = store_->hot[i];
    if (r.kind == Hot::Kind::Value)
        renderValue(i, position);
    else if (r.kind == Hot::Kind::Sequence)
        renderSequence(i, position);
}

void TweenService::renderValue(std::uint32_t i, double position) {
    Hot& r = store_->hot[i];
    std::int64_t loop;
    double t;
    locate(position, r.duration, r.effectiveLoops(), loop, t);
    bool backward = r.loopType == LoopType::Yoyo && (loop % 2) == 1;
    float eased = evaluateEase(r.ease, static_cast<float>(backward ? 1.0 - t : t), store_->cold[i].overshoot);
    // The channel's storage never moves, and it is only released in compact(), outside every callback.
    setValue(r, eased);
}

void TweenService::renderSequence(std::uint32_t i, double position) {
    Hot& s = store_->hot[i];
    Cold& sc = store_->cold[i];
    std::int64_t loop;
    double t;
    locate(position, s.duration, s.loops, loop, t);
    auto forwardPass = [&](std::int64_t l) { return s.loopType == LoopType::Restart || (l % 2) == 0; };
    if (loop != sc.lastLoop) {
        // Finish the pass that just ended, so its callbacks run, before turning round or starting over.
        bool wasForward = forwardPass(sc.lastLoop);
        renderChildren(i, wasForward ? s.duration : 0.0, wasForward);
        if (s.dead) return;
        if (s.loopType == LoopType::Restart) rewindChildren(i);
        if (s.dead) return;
        if (forwardPass(loop))
            for (SequenceEntry& e : sc.entries) {
                e.fired = false;
                if (e.kind == SequenceEntry::Kind::Child) store_->cold[e.child].completeFired = false;
            }
        sc.lastLoop = loop;
    }
    bool forward = forwardPass(loop);
    double eased = evaluateEase(s.ease, static_cast<float>(forward ? t : 1.0 - t), sc.overshoot);
    renderChildren(i, eased * s.duration, forward);
}

void TweenService::renderChildren(std::uint32_t i, double time, bool forward) {
    Hot& s = store_->hot[i];
    // The sequence's entries are not changed by callbacks: a sequence that has started takes no new ones,
    // and a retired one keeps them until compact().
    std::vector<SequenceEntry>& entries = store_->cold[i].entries;
    const std::size_t n = entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        SequenceEntry& e = entries[forward ? k : n - 1 - k];
        if (e.kind == SequenceEntry::Kind::Interval) continue;
        if (e.kind == SequenceEntry::Kind::Callback) {
            if (forward && !e.fired && time + kTimeEpsilon >= e.at) {
                e.fired = true;
                if (e.callback) e.callback();
                if (s.dead) return;
            }
            continue;
        }
        Hot& c = store_->hot[e.child];
        Cold& cc = store_->cold[e.child];
        if (c.dead) continue;
        double local = time - e.at;
        if (!c.started) {
            if (!forward || local + kTimeEpsilon < cc.delay) continue;
            c.started = true;
            begin(e.child);
        }
        double full = c.full();
        double p = std::clamp(local - cc.delay, 0.0, full);
        if (full - p < kTimeEpsilon) p = full;
        double& clock = store_->clocks[e.child];
        if (cc.rendered && p == clock) continue;
        clock = p;
        cc.rendered = true;
        // A piece whose object is gone is skipped; the rest of the timeline may animate other objects.
        if (c.hasTarget && !Object::isAlive(cc.target)) continue;
        renderValue(e.child, p);
        if (cc.onUpdate) {
            cc.onUpdate();
            if (s.dead) return;
        }
        if (forward && !cc.completeFired && p >= full) {
            cc.completeFired = true;
            if (cc.onComplete) cc.onComplete();
            if (s.dead) return;
        }
    }
}

void TweenService::rewindChildren(std::uint32_t i) {
    std::vector<SequenceEntry>& entries = store_->cold[i].entries;
    for (std::size_t k = entries.size(); k-- > 0;) {
        SequenceEntry& e = entries[k];
        if (e.kind != SequenceEntry::Kind::Child) continue;
        Hot& c = store_->hot[e.child];
        if (c.dead || !c.started) continue;
        store_->clocks[e.child] = 0.0;
        if (!c.hasTarget || Object::isAlive(store_->cold[e.child].target)) renderValue(e.child, 0.0);
    }
}

}  // namespace engine
