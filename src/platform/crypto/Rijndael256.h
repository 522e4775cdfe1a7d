#pragma once
// Rijndael with a 256-bit block and a 256-bit key (14 rounds), the cipher of the enciphered save.
// This is not AES-256: AES fixes the block at 128 bits, so no AES library can read or write our saves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::crypto {

inline constexpr std::size_t kRijndaelBlockBytes = 32;
inline constexpr std::size_t kRijndaelKeyBytes = 32;

using RijndaelKey = std::span<const std::uint8_t, kRijndaelKeyBytes>;
using RijndaelBlock = std::span<const std::uint8_t, kRijndaelBlockBytes>;

class Rijndael256 {
public:
    static constexpr int kRounds = 14;

    // Fastest uses the processor's AES instructions where it has them (they work on 128-bit halves; a
    // byte shuffle before each round turns their row shift into ours) and the tables otherwise.
    // Portable always uses the tables; tests run both against the same answers.
    enum class Engine { Fastest, Portable };

    explicit Rijndael256(RijndaelKey key, Engine engine = Engine::Fastest) noexcept;
    [[nodiscard]] static bool hardwareAvailable() noexcept;
    [[nodiscard]] bool usesHardware() const noexcept { return hardware_; }
    // The round keys are the key in disguise; they must not linger in freed memory.
    ~Rijndael256();
    Rijndael256(const Rijndael256&) = delete;
    Rijndael256& operator=(const Rijndael256&) = delete;

    // One block; `in` and `out` may be the same buffer.
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept;
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const noexcept;

    // CBC over whole blocks in place, without padding. `data.size()` must be a multiple of 32; `iv` is
    // advanced to the last ciphertext block so that a long text can be fed in pieces.
    // Returns false (and leaves everything untouched) when the size is not a multiple of 32.
    [[nodiscard]] bool encryptCbcBlocks(std::span<std::uint8_t> data, std::span<std::uint8_t, 32> iv) const noexcept;
    [[nodiscard]] bool decryptCbcBlocks(std::span<std::uint8_t> data, std::span<std::uint8_t, 32> iv) const noexcept;

private:
    static constexpr std::size_t kWords = std::size_t{8} * (kRounds + 1);
    std::array<std::uint32_t, kWords> encryptKeys_{};
    std::array<std::uint32_t, kWords> decryptKeys_{};
    // The same round keys as bytes in block order, for the AES instructions.
    alignas(16) std::array<std::uint8_t, 4 * kWords> encryptKeyBytes_{};
    alignas(16) std::array<std::uint8_t, 4 * kWords> decryptKeyBytes_{};
    bool hardware_ = false;
};

// CBC with PKCS #7 padding to 32-byte blocks: always 1 to 32 padding bytes, so the ciphertext is at
// least one block and a text of exactly 32*m bytes gets a whole block of padding.
[[nodiscard]] std::vector<std::uint8_t> encryptCbc(RijndaelKey key, RijndaelBlock iv,
                                                   std::span<const std::uint8_t> plaintext);

// None when the ciphertext is empty, not a whole number of blocks, or its padding is not valid PKCS #7
// (which is what a wrong key or damaged data almost always gives).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decryptCbc(RijndaelKey key, RijndaelBlock iv,
                                                                  std::span<const std::uint8_t> ciphertext);

}  // namespace platform::crypto
