#pragma once
// The desktop advertising identifier: a random UUID (version 4) made on first request and kept in the
// preference store under "advertising_id", so it stays the same for the life of the install. A stored
// value that is not a UUID (hand-edited, damaged) is replaced by a new one.
//
// The randomness comes from /dev/urandom, falling back to std::random_device; an identifier that
// follows a player around must not be guessable from a seed.
//
// Threading: requestAdvertisingId() reads and writes the preference store, so it belongs to the
// frame-loop thread; it answers before it returns.

#include <optional>
#include <string>
#include <string_view>

#include "platform/adid/AdvertisingIdProvider.h"

namespace engine {
class Preferences;
}

namespace platform {

class DesktopAdvertisingId final : public AdvertisingIdProvider {
public:
    static constexpr std::string_view kPreferenceKey = "advertising_id";

    explicit DesktopAdvertisingId(engine::Preferences& preferences);

    void requestAdvertisingId(std::function<void(const AdvertisingIdResult&)> done) override;

    // The identifier, made and stored on first use.
    [[nodiscard]] std::string advertisingId();

    // A fresh random UUID v4 in lower-case text ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", y in 8..b).
    // None when no secure random source works.
    [[nodiscard]] static std::optional<std::string> makeUuidV4();
    [[nodiscard]] static bool isUuid(std::string_view text);

private:
    engine::Preferences& preferences_;
};

}  // namespace platform
