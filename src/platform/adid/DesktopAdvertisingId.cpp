/*
 * Supplies a persistent random UUID as the advertising identifier. A request reads the preference
 * store first; only a missing or malformed value leads to makeUuidV4(), whose result is saved
 * before it is handed out. If no random source works, nothing is stored, the caller gets an empty
 * id with an error text, and the next request tries again.
 */
#include "platform/adid/DesktopAdvertisingId.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <random>

#include "engine/io/Log.h"
#include "engine/io/Preferences.h"

namespace platform {

namespace {

// A short or failed read falls through to random_device, which then overwrites all 16 bytes. False
// means that the contents must not be used.
bool fillRandom(std::array<std::uint8_t, 16>& bytes) {
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    if (urandom.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return true;
    try {
        std::random_device device;
        // Some libraries back random_device with a seeded engine and say so by reporting no entropy.
        if (device.entropy() == 0.0) {
            engine::log::warning("Advertising id: std::random_device reports no entropy; using it all the same");
        }
        // Four 32-bit words fill the array, low byte first: 0x11223344 is stored as 44 33 22 11.
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            const std::uint32_t word = device();
            for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
        return true;
    } catch (const std::exception& e) {
        engine::log::error(std::string("Advertising id: no secure random source: ") + e.what());
        return false;
    }
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

DesktopAdvertisingId::DesktopAdvertisingId(engine::Preferences& preferences) : preferences_(preferences) {}

std::optional<std::string> DesktopAdvertisingId::makeUuidV4() {
    std::array<std::uint8_t, 16> bytes{};
    if (!fillRandom(bytes)) return std::nullopt;
    // Keeps the low four random bits: 0xAB becomes 0x4B, so the third text group starts with 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Keeps the low six random bits: 0xFF becomes 0xBF and 0x00 becomes 0x80, hence a first digit
    // from 8 to b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Two digits per byte put these dashes at text positions 8, 13, 18 and 23, the ones
        // isUuid() expects.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// Checks the shape only: version and variant digits are not looked at, and upper case passes, so
// any well-formed UUID in the store is kept.
bool DesktopAdvertisingId::isUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i])) return false;
    }
    return true;
}

std::string DesktopAdvertisingId::advertisingId() {
    std::string stored = preferences_.getString(kPreferenceKey);
    if (isUuid(stored)) return stored;
    if (!stored.empty()) engine::log::warning("Advertising id: the stored value is not a UUID; making a new one");
    const auto made = makeUuidV4();
    if (!made) return {};
    preferences_.setString(kPreferenceKey, *made);
    // Saved now: a second identifier after a crash would count this install twice.
    preferences_.save();
    return *made;
}

void DesktopAdvertisingId::requestAdvertisingId(std::function<void(const AdvertisingIdResult&)> done) {
    AdvertisingIdResult result;
    result.id = advertisingId();
    // There is no separate opt-out here: tracking counts as enabled whenever an identifier exists.
    result.trackingEnabled = !result.id.empty();
    if (result.id.empty()) result.error = "no secure random source for the advertising id";
    if (done) done(result);
}

}  // namespace platform
