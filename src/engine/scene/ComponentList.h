#pragma once
// A list of components in the order they joined the engine, for the engine's bookkeeping (the
// components of one type, those waiting for start(), those with an update). Each component carries a
// serial number that only grows, so the list is sorted by it and a component is found by binary search:
// removing one costs a search, not a scan, and a teardown of thousands stays linear. A removed entry
// reads nullptr until compact() drops it, so positions never shift under a loop that walks the list.
// An entry can also be parked: its component stays in its place but is passed over by the frame hooks
// until it is unparked (a burst aging on a clock it shares with others).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

class ComponentList {
public:
    struct Entry {
        std::uint64_t serial;  // the top bit set while parked
        Component* component;  // nullptr once removed
    };
    static constexpr std::uint64_t kParked = std::uint64_t{1} << 63;
    [[nodiscard]] static bool isParked(const Entry& e) { return (e.serial & kParked) != 0; }
    [[nodiscard]] static std::uint64_t serialOf(const Entry& e) { return e.serial & ~kParked; }

    // `serial` must be larger than that of every component in the list.
    void push(std::uint64_t serial, Component* c) { entries_.push_back({serial, c}); }

    // True when it was in the list.
    bool remove(std::uint64_t serial, const Component* c) {
        Entry* e = find(serial, c);
        if (!e) return false;
        e->serial = serial;
        e->component = nullptr;
        ++removed_;
        return true;
    }
    // True when it was in the list and not parked already.
    bool park(std::uint64_t serial, const Component* c) {
        Entry* e = find(serial, c);
        if (!e || isParked(*e)) return false;
        e->serial |= kParked;
        return true;
    }
    void unpark(std::uint64_t serial, const Component* c) {
        if (Entry* e = find(serial, c)) e->serial = serial;
    }

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] Component* operator[](std::size_t i) const { return entries_[i].component; }
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    // How many entries read nullptr.
    [[nodiscard]] std::size_t removedCount() const { return removed_; }

    // Drops the removed entries and those `drop` says no longer belong, keeping the order. Parked ones
    // are kept without asking: they are to come back.
    template <class Drop>
    void compact(Drop drop) {
        std::erase_if(entries_, [&drop](const Entry& e) {
            return e.component == nullptr || (!isParked(e) && drop(*e.component));
        });
        removed_ = 0;
    }
    void compact() {
        compact([](const Component&) { return false; });
    }

private:
    [[nodiscard]] Entry* find(std::uint64_t serial, const Component* c) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), serial,
                                   [](const Entry& e, std::uint64_t s) { return serialOf(e) < s; });
        if (it == entries_.end() || serialOf(*it) != serial || it->component != c) return nullptr;
        return &*it;
    }

    std::vector<Entry> entries_;
    std::size_t removed_ = 0;
};

}  // namespace engine
