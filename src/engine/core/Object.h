#pragma once
// Every engine object that can be destroyed (scene objects, components) derives from Object and gets
// an identifier made of a slot index and a generation. Ref<T> holds such an identifier and reads empty
// once the object has been deleted, so nothing in the game keeps a raw pointer to a dead object.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace engine {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object

    [[nodiscard]] constexpr bool valid() const { return generation != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
    [[nodiscard]] constexpr std::uint64_t key() const { return (std::uint64_t{generation} << 32) | index; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] ObjectId objectId() const { return id_; }

    // Scene objects and components come and go by the thousand in a busy frame (a crash makes an object
    // and two components, and takes them away a second later). Their blocks come from one pool: blocks
    // of one size are reused last freed first, and fresh ones are cut one after another from chunks of
    // that size, so the objects of a kind made together lie together in memory and cost no trip through
    // malloc. Sanitized builds use the ordinary heap, so that a use after free is still caught.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* block, std::size_t /*size*/, std::align_val_t align) noexcept {
        ::operator delete(block, align);
    }

    // The live object behind an identifier, or nullptr once it has been deleted. Frame-loop thread only.
    [[nodiscard]] static Object* lookup(ObjectId id) {
        if (!id.valid() || id.index >= registry_.size) return nullptr;
        const Slot& s = registry_.slots[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    [[nodiscard]] static bool isAlive(ObjectId id) { return lookup(id) != nullptr; }
    // Number of live objects; tests use it to prove that nothing leaks.
    [[nodiscard]] static std::size_t liveCount() { return registry_.live; }

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    // Plain data, ready before any constructor runs and never torn down, so objects made or destroyed
    // during static initialisation or at exit still find it. Slot 0 stays unused so a zeroed id never
    // resolves.
    struct Registry {
        Slot* slots = nullptr;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
        std::uint32_t* freeList = nullptr;
        std::uint32_t freeCount = 0;
        std::uint32_t freeCapacity = 0;
        std::size_t live = 0;
    };
    static constinit Registry registry_;

    ObjectId id_;
};

// A weak reference: empty by default, empty again once its object is deleted.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT(google-explicit-constructor): a Ref is made from a pointer everywhere
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs T to derive from engine::Object");
        if (object) id_ = static_cast<const Object*>(object)->objectId();
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] T* get() const {
        Object* o = Object::lookup(id_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    [[nodiscard]] bool alive() const { return get() != nullptr; }
    [[nodiscard]] ObjectId id() const { return id_; }
    void reset() { id_ = {}; }

    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(std::nullptr_t) const { return !alive(); }

private:
    ObjectId id_;
};

}  // namespace engine
