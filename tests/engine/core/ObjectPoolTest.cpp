/*
 * Checks where components land in memory: those of one kind made in a row lie side by side on
 * 64-byte boundaries, and live objects never overlap, whatever their size and even after places
 * are freed and used again. Each test component fills its payload with a mark, so a stray write
 * shows up as a changed byte. The layout test is skipped in sanitized builds, while the overlap
 * test holds with or without the pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

namespace {
// Sanitized builds keep objects on the ordinary heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolInUse = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
// Sits in an inner #if because a preprocessor without __has_feature could not parse the call, even
// behind a defined() check in the same condition.
constexpr bool kPoolInUse = false;
#else
constexpr bool kPoolInUse = true;
#endif
#else
constexpr bool kPoolInUse = true;
#endif

// A component of a given size, its bytes filled with a mark of its own.
template <std::size_t Bytes>
class PoolSized : public Component {
public:
    void mark(unsigned char m) {
        std::memset(payload, m, sizeof payload);
        mark_ = m;
    }
    [[nodiscard]] bool intact() const {
        // Payload and mark start at zero, so an object that was never marked also counts as
        // intact.
        return std::all_of(std::begin(payload), std::end(payload), [this](unsigned char b) { return b == mark_; });
    }
    unsigned char payload[Bytes]{};
    unsigned char mark_ = 0;
};

std::uintptr_t blockAddress(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}
}  // namespace

TEST(ObjectPool, ComponentsOfAKindMadeInTurnLieInTurnOnLineBoundaries) {
    if (!kPoolInUse) GTEST_SKIP() << "sanitized build: objects on the ordinary heap";
    Engine engine;
    GameObject& holder = engine.createObject("Holder");
    using Burst = PoolSized<150>;  // 200-odd bytes with the component's own fields
    // The 256-byte stride expected below holds only for this size range, so a change in the base
    // component's size stops the build here instead of failing puzzlingly later.
    static_assert(sizeof(Burst) > 192 && sizeof(Burst) <= 256);
    std::vector<Burst*> made;
    for (int i = 0; i < 64; ++i) made.push_back(&holder.addComponent<Burst>());
    // 64 objects make 63 neighbouring pairs, and at least 62 must be adjacent, which allows one
    // break.
    std::size_t inTurn = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(blockAddress(made[i]) % 64, 0u) << i;
        if (i > 0 && blockAddress(made[i]) == blockAddress(made[i - 1]) + 256) ++inTurn;
    }
    // A chunk may end among them; all the others follow the one before.
    EXPECT_GE(inTurn, made.size() - 2);
}

TEST(ObjectPool, LiveObjectsOfAnySizeNeverShareMemory) {
    Engine engine;
    GameObject& holder = engine.createObject("Holder");
    struct Live {
        Component* c;
        std::size_t bytes;
        // Remembers the concrete type behind the base pointer; the lambda stored here captures
        // nothing, so it converts to a plain function pointer.
        bool (*intact)(const Component*);
    };
    std::vector<Live> live;
    unsigned char m = 1;
    auto make = [&](int kind) {
        auto add = [&]<std::size_t B>(PoolSized<B>& c) {
            // The mark wraps around after 255, so objects made 256 apart share one.
            c.mark(m++);
            live.push_back({&c, sizeof(PoolSized<B>),
                            [](const Component* p) { return static_cast<const PoolSized<B>*>(p)->intact(); }});
        };
        switch (kind % 5) {
            case 0:
                add(holder.addComponent<PoolSized<1>>());
                break;
            case 1:
                add(holder.addComponent<PoolSized<70>>());
                break;
            case 2:
                add(holder.addComponent<PoolSized<73>>());
                break;
            case 3:
                add(holder.addComponent<PoolSized<700>>());
                break;
            default:
                add(holder.addComponent<PoolSized<3000>>());
                break;  // beyond the pool's sizes
        }
    };
    // i * 7 modulo 5 runs 0, 2, 4, 1, 3, so neighbours differ in size and each kind is made 80
    // times.
    for (int i = 0; i < 400; ++i) make(i * 7);
    // Every third goes, then as many again are made in the freed places.
    std::vector<Live> kept;
    // Indices 0, 3 up to 399 go, which is 134 objects, and 266 stay.
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (i % 3 == 0) {
            engine.destroy(live[i].c);
        } else {
            kept.push_back(live[i]);
        }
    }
    // Has to run between destroying and making anew, so that the freed places can be taken again.
    engine.tick(1.0 / 60.0);
    live = std::move(kept);
    for (int i = 0; i < 140; ++i) make(i * 3 + 1);
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
    for (const Live& l : live) {
        EXPECT_TRUE(l.intact(l.c));
        spans.emplace_back(blockAddress(l.c), blockAddress(l.c) + l.bytes);
    }
    std::sort(spans.begin(), spans.end());
    // With spans sorted by start, comparing neighbours is enough to find an overlap. The end is
    // exclusive, so touching is allowed.
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first) << i;
    EXPECT_EQ(holder.components().size(), live.size());
}
