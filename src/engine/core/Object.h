#pragma once
// Every engine object that can be destroyed (scene objects, components) derives from Object and gets
// an identifier made of a slot index and a generation. Ref<T> holds such an identifier and reads empty
// once the object has been deleted, so nothing in the game keeps a raw pointer to a dead object.

#include <cstdint>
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

    // The live object behind an identifier, or nullptr once it has been deleted. Frame-loop thread only.
    [[nodiscard]] static Object* lookup(ObjectId id);
    [[nodiscard]] static bool isAlive(ObjectId id) { return lookup(id) != nullptr; }
    // Number of live objects; tests use it to prove that nothing leaks.
    [[nodiscard]] static std::size_t liveCount();

private:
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
