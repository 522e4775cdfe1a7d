#pragma once
// The player's advertising consent and the one rule every ad request follows.
//
// The consent answer is the int preference "npa": 0 never asked, 1 the player tapped OK, -1 the player
// tapped No. OK asks for non-personalised ads, so only an answer of exactly 1 puts the extra
// {"npa", "1"} on a request; No and no answer leave requests plain.
//
// Threading: the preference store belongs to the frame-loop thread, and so do these functions.

#include <cstdint>

#include "platform/ads/AdNetwork.h"

namespace engine {
class Preferences;
}

namespace AdConsent {
inline constexpr const char* kPreferenceKey = "npa";
inline constexpr std::int32_t kNotAsked = 0;
inline constexpr std::int32_t kAcceptedOk = 1;
inline constexpr std::int32_t kDeclined = -1;

// Stored and saved at once: the answer must survive a crash right after the consent window.
void storeOk(engine::Preferences& preferences);
void storeNo(engine::Preferences& preferences);
[[nodiscard]] std::int32_t stored(const engine::Preferences& preferences);
}  // namespace AdConsent

// The request for any ad format, by the consent rule above.
[[nodiscard]] platform::AdRequest CreateAdRequest(const engine::Preferences& preferences);
