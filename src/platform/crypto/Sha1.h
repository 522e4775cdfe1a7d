#pragma once
// SHA-1 (FIPS 180-4), our own, for the key derivation of the save cipher (on x86-64 processors with the
// SHA instructions it uses them). SHA-1 is broken for signatures; here it is only the PBKDF2 pseudo-random function of
// the save cipher, which must stay what stored profiles were enciphered with.
//
//   Sha1 h; h.update(bytes); h.update(more); Sha1::Digest d = h.finish();

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::crypto {

class Sha1 {
public:
    static constexpr std::size_t kDigestSize = 20;
    static constexpr std::size_t kBlockSize = 64;
    using Digest = std::array<std::uint8_t, kDigestSize>;
    // The five chaining words, and a block as its sixteen big-endian words.
    using State = std::array<std::uint32_t, 5>;
    using Words = std::array<std::uint32_t, 16>;

    Sha1() { reset(); }
    void reset();
    void update(std::span<const std::uint8_t> data);
    // The digest of everything given since the last reset; the object is reset after it.
    [[nodiscard]] Digest finish();

    [[nodiscard]] static Digest of(std::span<const std::uint8_t> data);

    // The chaining words after the whole blocks given so far; all there is when nothing is buffered.
    [[nodiscard]] const State& state() const { return state_; }
    // A digest as its five big-endian words, and back.
    [[nodiscard]] static State stateOf(const Digest& digest);
    [[nodiscard]] static Digest digestOf(const State& state);
    // One round of the compression function over a block, for callers that lay out their own padding.
    static void compress(State& state, const Words& block);
    // The same in plain C++, whatever the processor offers (compress() uses its SHA instructions if any).
    static void compressPortable(State& state, const Words& block);

private:
    void compress(const std::uint8_t* block);

    State state_{};
    std::array<std::uint8_t, kBlockSize> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace platform::crypto
